#include "host/fault_injection_host.h"

#include <gtest/gtest.h>

#include "host/file_utils.h"
#include "host/posix_host.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

using testing::ReadHostFile;
using testing::TempDirectory;

// A small piece of work of the kind the copy does: write a temporary file,
// apply a record to it and rename it over its target. Returns 1 on success.
int CopyLikeWork(Host& host) {
  int handle = FileOpen(host, "A:\\TMP", kOpenCreateOrReplace);
  if (handle < 0) return 0;
  bool ok = FileWrite(host, handle, "data", 4) == 4;
  FileStatus3 info;
  ok = ok && FileQueryInfo(host, handle, &info) == 0;
  ok = ok && FileSetInfo(host, handle, info) == 0;
  ok = FileClose(host, handle) == 0 && ok;
  ok = ok && host.Rename("A:\\TMP", "A:\\TARGET") == HostError::kNone;
  if (!ok) host.Delete("A:\\TMP");
  return ok ? 1 : 0;
}

class FaultInjectionHostTest : public ::testing::Test {
 protected:
  FaultInjectionHostTest() : posix_(MakeDrives()), faulty_(posix_) {}
  DriveMap MakeDrives() {
    DriveMap map;
    map.Set(1, dir_.path());
    return map;
  }
  TempDirectory dir_;
  PosixHost posix_;
  FaultInjectionHost faulty_;
};

TEST_F(FaultInjectionHostTest, ForwardsEverythingWhenNoFaultIsSet) {
  EXPECT_EQ(CopyLikeWork(faulty_), 1);
  EXPECT_EQ(ReadHostFile(dir_ / "TARGET"), "data");
  EXPECT_EQ(faulty_.operationCount(), 6);  // open, write, query, set, close, rename
  EXPECT_EQ(faulty_.failedOperations(), "");
}

TEST_F(FaultInjectionHostTest, EachOperationFailsInTurnWithEachError) {
  EXPECT_EQ(CopyLikeWork(faulty_), 1);
  const int operations = faulty_.operationCount();
  for (HostError error : {HostError::kDiskFull, HostError::kGeneralFailure,
                          HostError::kAccessDenied}) {
    for (int n = 1; n <= operations; ++n) {
      SCOPED_TRACE(std::string(HostErrorName(error)) + ", operation " + std::to_string(n));
      dir_.Write("TARGET", "old");
      faulty_.ResetCount();
      faulty_.FailOperation(n, error);
      EXPECT_EQ(CopyLikeWork(faulty_), 0);
      EXPECT_NE(faulty_.failedOperations(), "");
      // A failure leaves the old target whole and no temporary file behind
      // (the rename is the last step, so nothing of the new data shows).
      EXPECT_EQ(ReadHostFile(dir_ / "TARGET"), "old");
      EXPECT_FALSE(posix_.IsFile("A:\\TMP"));
    }
  }
}

TEST_F(FaultInjectionHostTest, FailedCloseStillClosesAndStickyFaultsPersist) {
  int handle = FileOpen(faulty_, "A:\\F", kOpenCreateOrReplace);
  ASSERT_GE(handle, 0);
  faulty_.ResetCount();
  faulty_.FailOperation(1, HostError::kGeneralFailure);
  EXPECT_EQ(FileClose(faulty_, handle), -1);
  EXPECT_EQ(posix_.Close(handle), HostError::kInvalidHandle);  // already closed
  EXPECT_EQ(faulty_.failedOperations(), "Close(#" + std::to_string(handle) + ")\n");

  faulty_.ResetCount();
  faulty_.FailOperation(2, HostError::kDiskFull, /*sticky=*/true);
  handle = FileOpen(faulty_, "A:\\F", kOpenCreateOrReplace);
  ASSERT_GE(handle, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(FileWrite(faulty_, handle, "x", 1), -1);
  faulty_.ClearFault();
  EXPECT_EQ(FileWrite(faulty_, handle, "x", 1), 1);
  EXPECT_EQ(FileClose(faulty_, handle), 0);
  EXPECT_EQ(ReadHostFile(dir_ / "F"), "x");
}

}  // namespace
}  // namespace varno
