// The whole reads and writes carry on across the short steps a host may
// take, stop at a limit before holding more, and say why they stopped.

#include "host/host_io.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "host/forwarding_host.h"
#include "host/posix_host.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

// Moves at most `step` bytes a call, as a nearly full disk or a slow
// medium may.
class TrickleHost : public ForwardingHost {
 public:
  using ForwardingHost::ForwardingHost;
  // Only the request is shortened; the count in done comes from the wrapped host, so callers see a
  // true short read.
  HostError Read(int handle, void* buffer, std::size_t count, std::size_t* done) override {
    return ForwardingHost::Read(handle, buffer, std::min(count, step), done);
  }
  HostError Write(int handle, const void* buffer, std::size_t count, std::size_t* done) override {
    // Success with nothing stored: a caller that simply retried until all was written would loop
    // forever.
    if (step == 0) {
      *done = 0;
      return HostError::kNone;
    }
    return ForwardingHost::Write(handle, buffer, std::min(count, step), done);
  }
  // 7 does not divide the 200000 bytes of the test file, so 28571 full steps are followed by one
  // of 3 bytes.
  std::size_t step = 7;
};

class HostIoTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: dir_ must come before posix_, whose drive map uses it,
  // and posix_ before host_, which wraps it.
  HostIoTest() : posix_(Drives()), host_(posix_) {}
  DriveMap Drives() {
    DriveMap map;
    map.Set(3, dir_ / "c");
    dir_.Write("c/KEEP", "");
    return map;
  }
  testing::TempDirectory dir_;
  PosixHost posix_;
  TrickleHost host_;
};

TEST_F(HostIoTest, WritesAndReadsAWholeFileInShortSteps) {
  std::string content;
  // 13 is odd, so the pattern repeats only every 256 bytes, and a 7-byte step lost or stored twice
  // shows up in the comparison.
  for (int i = 0; i < 200000; ++i) content += static_cast<char>(i * 13);
  int handle = -1;
  ASSERT_EQ(host_.Open("C:\\DATA", OpenMode::kCreateOrReplace, &handle), HostError::kNone);
  EXPECT_EQ(WriteAll(host_, handle, content.data(), content.size()), HostError::kNone);
  host_.Close(handle);

  // The limit is inclusive: a file of exactly that size is read, one byte more is refused. Zero is
  // a real limit, not a way to say "no limit".
  const struct {
    std::size_t limit;
    HostError expected;
  } cases[] = {
      {content.size(), HostError::kNone},
      {kAnyFileSize, HostError::kNone},
      {content.size() - 1, HostError::kNotEnoughMemory},
      {0, HostError::kNotEnoughMemory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    std::string read = "earlier";
    EXPECT_EQ(ReadWholeFile(host_, "C:\\DATA", c.limit, &read), c.expected);
    // A refused read leaves the caller's string as it was.
    EXPECT_EQ(read, c.expected == HostError::kNone ? content : "earlier");
  }
  std::string read;
  EXPECT_EQ(ReadWholeFile(host_, "C:\\MISSING", kAnyFileSize, &read), HostError::kFileNotFound);
}

TEST_F(HostIoTest, AWriteThatStoresNothingIsAFullDisk) {
  int handle = -1;
  ASSERT_EQ(host_.Open("C:\\FULL", OpenMode::kCreateOrReplace, &handle), HostError::kNone);
  // Set only after the file is open, so the writes alone are starved.
  host_.step = 0;
  EXPECT_EQ(WriteAll(host_, handle, "abc", 3), HostError::kDiskFull);
  // With no bytes to store, a lack of progress is not an error.
  EXPECT_EQ(WriteAll(host_, handle, "", 0), HostError::kNone);
  host_.Close(handle);
}

}  // namespace
}  // namespace varno
