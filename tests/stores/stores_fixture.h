// What the store tests share: the real host over scratch drives C: and D:,
// with the user's home and XDG directories beside them (nothing of the real
// user's is touched).

#ifndef VARNO_TESTS_STORES_STORES_FIXTURE_H_
#define VARNO_TESTS_STORES_STORES_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>

#include "host/posix_host.h"
#include "support/scratch_drives.h"

namespace varno::testing {

class StoresTest : public ::testing::Test {
 protected:
  StoresTest() : host_(scratch_.Drives()) {}

  std::string DriveD() const { return scratch_.DriveD(); }
  const std::string& Home() const { return scratch_.user().home(); }

  ScratchDrives scratch_;
  PosixHost host_;
};

}  // namespace varno::testing

#endif  // VARNO_TESTS_STORES_STORES_FIXTURE_H_
