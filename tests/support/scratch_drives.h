// A scratch machine for one test: drives C: and D: are fresh directories,
// and the user's home and XDG directories lie beside them (see
// ScopedUserDirectories), all removed and restored when the test ends.

#ifndef VARNO_TESTS_SUPPORT_SCRATCH_DRIVES_H_
#define VARNO_TESTS_SUPPORT_SCRATCH_DRIVES_H_

#include <string>

#include "host/drive_map.h"
#include "support/temp_directory.h"
#include "support/user_directories.h"

namespace varno::testing {

class ScratchDrives {
 public:
  ScratchDrives() : user_(root_.path()) {
    root_.Subdirectory("drive_c");
    root_.Subdirectory("drive_d");
  }

  const TempDirectory& root() const { return root_; }
  const ScopedUserDirectories& user() const { return user_; }
  std::string DriveC() const { return root_ / "drive_c"; }
  std::string DriveD() const { return root_ / "drive_d"; }
  // C: and D: mapped to their directories.
  DriveMap Drives() const {
    DriveMap map;
    map.Set(3, DriveC());
    map.Set(4, DriveD());
    return map;
  }

 private:
  TempDirectory root_;
  ScopedUserDirectories user_;
};

}  // namespace varno::testing

#endif  // VARNO_TESTS_SUPPORT_SCRATCH_DRIVES_H_
