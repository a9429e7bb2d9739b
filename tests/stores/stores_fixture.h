// What the store tests share: a user whose home and XDG directories are
// scratch directories (nothing of the real user's is touched), and the real
// host with drives C: and D: mapped to scratch directories beside them.

#ifndef VARNO_TESTS_STORES_STORES_FIXTURE_H_
#define VARNO_TESTS_STORES_STORES_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>

#include "host/drive_map.h"
#include "host/posix_host.h"
#include "support/temp_directory.h"
#include "support/user_directories.h"

namespace varno::testing {

class StoresTest : public ::testing::Test {
 protected:
  StoresTest() : user_(root_.path()), host_(MakeDrives()) {}

  std::string DriveD() const { return root_ / "drive_d"; }
  const std::string& Home() const { return user_.home(); }

  TempDirectory root_;
  ScopedUserDirectories user_;
  PosixHost host_;

 private:
  DriveMap MakeDrives() const {
    DriveMap map;
    map.Set(3, root_.Subdirectory("drive_c"));
    map.Set(4, root_.Subdirectory("drive_d"));
    return map;
  }
};

}  // namespace varno::testing

#endif  // VARNO_TESTS_STORES_STORES_FIXTURE_H_
