// The installer's string table: every text it shows but three fixed
// start-up texts.

#include "resources/resources.h"

namespace varno {
namespace {

// Maps numeric ids to the installer's fixed texts through one constant table and a linear search.
// FindString reports an unknown id as null, and StringOrEmpty wraps it for callers that want a
// usable string in every case.
struct StringEntry {
  std::uint16_t id;
  const char* text;
};

// The ids have gaps, so they are searched for and not used as indexes. Placeholders such as %s, %
// and %c are stored as they stand and nothing here fills them in; whoever formats a text must
// match their kind and order. Adjacent literals are joined without a space, so each broken line
// carries its own trailing blank.
constexpr StringEntry kStrings[] = {
    {1, "Installation"},
    {12, "Installation Complete!"},
    {13, "Install interrupt"},
    {18, "Are you sure you want to exit the Installation?"},
    {19, "Install is unable to create the sub-directory '%'.  Please choose a different "
         "directory, or check your hard disk."},
    {21, "Install is unable to create the parent directory '%'.  Please choose a different "
         "directory, or check your hard disk."},
    {22, "Please enter a valid directory name, with drive letter and full path.  Example: C:\\QV"},
    {24, "An error occurred while copying files to your hard disk. Please correct the problem."},
    {28, "Size of installation files exceed the available disk space. Continue ?"},
    {30, "Install files for %s into the following directory, which it will create on your hard "
         "disk. "},
    {31, "If you want to install the files into a different directory and/or drive, type the "
         "name of the directory in the space below. Click Continue to begin the installation."},
    {36, "Sub-directory '%' must have read and write access"},
    {50, "%s Installation"},
    {51, "Bad INF file"},
    {53, "'%' not found"},
    {55, "Install is unable to write the profile file '%'."},
    {60, "Please verify that the %s is in drive %c.  Click OK to continue, or Cancel to change "
         "disk location."},
    {118, "Are you sure you want to exit the %s Installation?"},
    // Taking an installation back (varno --uninstall).
    {900, "Uninstall"},
    {901, "Remove %s from %?  This takes away what its installation made: %s.  What was "
          "changed since stays."},
    {902, "%s was removed."},
    {903, "%s was removed, but for what was changed since or could not be taken away:"},
    {904, "Are you sure you want to stop removing %s?"},
    {905, "The removal of %s was stopped.  What was not taken away:"},
    {1000, "Error !"},
    {1001, "Warning !"},
    {3004, "Can't open file: %."},
    {3007, "Can't allocate memory for decompression."},
    {3008, "File corrupted, fail to decompress."},
    {4000, "Install is unable to read file from your disk.  Please correct the problem and press "
           "RETRY to resume or CANCEL to abort."},
};

}  // namespace

const char* FindString(std::uint16_t id) {
  for (const StringEntry& s : kStrings) {
    // The first match wins, so a repeated id would hide the later row.
    if (s.id == id) return s.text;
  }
  return nullptr;
}

// For id 2, which has no row, FindString gives null and this gives "". Use FindString where a
// missing text must be told from an empty one.
const char* StringOrEmpty(std::uint16_t id) {
  const char* text = FindString(id);
  return text != nullptr ? text : "";
}

}  // namespace varno
