// What an installation does, as it does it, for the installation record:
// the phases and the host note each change they make to the machine, and a
// log (the record's writer, or none) keeps it. Paths of the drives are the
// system's paths, in the script's code page; desktop paths are the host's.

#ifndef VARNO_SCRIPT_INSTALL_LOG_H_
#define VARNO_SCRIPT_INSTALL_LOG_H_

#include <cstdint>
#include <string>

#include "text/problem.h"

namespace varno {

struct InstallEvent {
  enum class Kind {
    kDestination,     // the destination the user accepted (`path`)
    kDirectory,       // a directory that the installation created
    kFile,            // a file written whole: `size`, `modified`, its digest
    kProfileCreated,  // a profile file that did not exist
    kProfileEntry,    // `group`, `key`, `value` added to the profile `path`
    kDesktopFile,     // a desktop entry, menu or icon file written (host path)
    kDesktopFolder,   // a folder on the desktop that the installation created (host path)
    kProgram,         // the program started at the end, with `parameters`
  };
  Kind kind = Kind::kFile;
  std::string path;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // seconds since the epoch
  // The digest of a file's bytes, lower-case hex: XXH3-128 for the files
  // this version writes; SHA-256 only in records written before it, which
  // an uninstallation still checks by it. One of the two is set.
  std::string xxh3;
  std::string sha256;
  std::string group, key, value;
  bool lineExisted = false;  // a profile entry: its key stood there with no value
  bool groupAdded = false;   // a profile entry: its group header was added with it,
  bool separatorAdded = false;  // after a blank line added before it
  std::string parameters;
};

class InstallLog {
 public:
  virtual ~InstallLog() = default;
  virtual void Note(const InstallEvent& event) = 0;
  // Whether the log can keep what the run does from the destination on;
  // a Problem with a sentence for the user when it cannot, and the run
  // stops.
  virtual Problem Ready() { return Problem(); }
};

}  // namespace varno

#endif  // VARNO_SCRIPT_INSTALL_LOG_H_
