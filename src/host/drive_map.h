// Which host directory (or disk image) each drive letter stands for. The
// user sets mappings with --drive L=DIR or L=IMAGE; C: defaults to
// $XDG_DATA_HOME/varno/drive_c (~/.local/share/varno/drive_c when
// XDG_DATA_HOME is unset), which is created when first needed. A letter
// without a mapping names no drive.

#ifndef VARNO_HOST_DRIVE_MAP_H_
#define VARNO_HOST_DRIVE_MAP_H_

#include <array>
#include <string>
#include <string_view>

#include "text/problem.h"

namespace varno {

class DriveMap {
 public:
  // No drive at all.
  DriveMap() = default;
  // C: mapped to its default directory, as the environment gives it.
  static DriveMap WithDefaultDriveC();

  // Maps a drive (1 = A ... 26 = Z) to a host directory; `createWhenNeeded`
  // makes the host create the directory (and its parents) on first use.
  void Set(int drive, std::string hostDirectory, bool createWhenNeeded = false);
  // Maps a drive to a disk image (a FAT12/16 or ISO 9660 image file), read
  // only.
  void SetImage(int drive, std::string hostImage);
  void Remove(int drive);

  // The host directory of a drive, or nullptr when it has none.
  const std::string* Find(int drive) const;
  bool CreateWhenNeeded(int drive) const;
  bool IsImage(int drive) const;

 private:
  struct Entry {
    std::string directory;
    bool mapped = false;
    bool createWhenNeeded = false;
    bool image = false;
  };
  std::array<Entry, 26> entries_;
};

// The default directory of drive C: from XDG_DATA_HOME and HOME (either may
// be null). A relative XDG_DATA_HOME is ignored, as the XDG base directory
// rules say. Empty when neither gives an absolute directory.
std::string DefaultDriveCDirectory(const char* xdgDataHome, const char* home);

// Reads the value of a --drive option, "L=DIR" (the letter in either case,
// DIR an existing host directory or a disk image; a relative one is taken
// from `workingDirectory`). On success sets the mapping; otherwise returns
// what is wrong, for the user (invalid input, a place that is not there, or
// an image its reader refuses), and changes nothing.
Problem ApplyDriveOption(std::string_view value, std::string_view workingDirectory, DriveMap& map);

// A path the user typed on the command line, made usable by the host: a
// drive path ("A:", "c:\dir") or a host path stays as it is; any other
// text names a directory relative to `workingDirectory` and becomes a host
// path there.
std::string UserPathFromCommandLine(std::string_view text, std::string_view workingDirectory);

}  // namespace varno

#endif  // VARNO_HOST_DRIVE_MAP_H_
