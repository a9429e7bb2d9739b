// The places a product's disks lie in, as varno-kit check and build see
// them: a directory, or a floppy or CD image read in place. Files are
// looked for through the host layer as the installer looks for them
// (names without regard to case, in the script's code page, never through
// a link out of the disk), and a compressed file is expanded, into
// nothing, to learn its installed size.

#ifndef VARNO_TOOLS_KIT_KIT_DISKS_H_
#define VARNO_TOOLS_KIT_KIT_DISKS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/posix_host.h"
#include "script/script_reader.h"
#include "text/code_page.h"
#include "text/problem.h"

namespace varno::kit {

// The script's name on the first disk, found in any case.
inline constexpr std::string_view kScriptName = "VEVEDA2.INF";

// What one file on a disk is.
struct DiskFile {
  bool found = false;
  std::uint64_t size = 0;      // as stored
  bool compressed = false;     // begins with the compressed-file signature
  bool expanded = false;       // compressed, and its stream expands whole
  std::uint64_t installedSize = 0;  // the expanded size, or the stored one
  std::string damage;          // why a compressed file does not expand
};

class DiskPlace {
 public:
  // Opens the directory or image at `path` into *place. When it is not
  // there, is neither, or is an image its reader refuses, *place is null
  // and the Problem says why.
  static Problem Open(const std::string& path, const CodePage& codePage,
                      std::unique_ptr<DiskPlace>* place);

  const std::string& given() const { return given_; }
  bool image() const { return image_; }

  // The file at `relative` (backslashes between names) below the disk.
  DiskFile Examine(const std::string& relative);
  bool Holds(const std::string& relative) { return host_.IsFile(Path(relative)); }
  // The whole file, when it is there and holds at most `limit` bytes; its
  // last-write time (seconds since the epoch) in *modified.
  bool Read(const std::string& relative, std::size_t limit, std::string* content, std::int64_t* modified);
  // Opens the file for reading as a script; false when it is not there.
  bool OpenScript(const std::string& relative, class DiskScript* script);

 private:
  DiskPlace(std::string given, std::string root, bool image, const CodePage& codePage);
  std::string Path(const std::string& relative) const { return root_ + "\\" + relative; }

  std::string given_;  // as the user gave it
  std::string root_;   // absolute
  bool image_ = false;
  PosixHost host_{DriveMap()};
  friend class DiskScript;
};

// A script read from a disk through the host, for the script reader.
class DiskScript : public ScriptByteSource {
 public:
  ~DiskScript() override { Close(); }
  // Closes the file, which must be done before its disk goes.
  void Close();
  int Read(void* buffer, int count) override;
  long SeekToStart(long offset) override;

 private:
  friend class DiskPlace;
  Host* host_ = nullptr;
  int handle_ = -1;
};

// Whether `path` names a directory or a file that looks like a disk image.
bool IsDirectory(const std::string& path);
bool LooksLikeDiskImage(const std::string& path);

}  // namespace varno::kit

#endif  // VARNO_TOOLS_KIT_KIT_DISKS_H_
