// The copy of one file from a slow medium: the copy steps by the speed it
// sees, so on a medium that delivers less than a progress block in the
// pacer's step time, the window is served (CopyObserver::Serve) after every
// block read, for a plain file and for an expansion, and the file arrives
// whole. The test counts bytes, not time: the medium's reads take at least
// their nominal time, so a loaded machine only makes the steps smaller.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/fault_injection_host.h"
#include "host/posix_host.h"
#include "support/compressed_file.h"
#include "support/host_files.h"
#include "support/temp_directory.h"
#include "transfer/copy_observer.h"
#include "transfer/copy_state.h"
#include "transfer/file_copy.h"
#include "transfer/transfer_pacer.h"

namespace varno {
namespace {

using testing::ReadHostFile;
using testing::TempDirectory;

// A medium that delivers `bytesPerSecond`: every read sleeps for the time
// its bytes take, and nothing goes through the kernel's own copy. It counts
// the bytes read since the window was last served.
class SlowHost : public FaultInjectionHost {
 public:
  SlowHost(Host& target, double bytesPerSecond)
      : FaultInjectionHost(target), bytesPerSecond_(bytesPerSecond) {}
  HostError ReadAt(int handle, std::uint64_t offset, void* buffer, std::size_t count,
                   std::size_t* done) override {
    HostError e = FaultInjectionHost::ReadAt(handle, offset, buffer, count, done);
    if (e == HostError::kNone) Delivered(*done);
    return e;
  }
  HostError Read(int handle, void* buffer, std::size_t count, std::size_t* done) override {
    HostError e = FaultInjectionHost::Read(handle, buffer, count, done);
    if (e == HostError::kNone) Delivered(*done);
    return e;
  }
  HostError CopyRange(int, int, std::size_t, std::size_t*) override {
    return HostError::kInvalidParameter;
  }

  // The bytes read since the last call.
  std::size_t TakeUnserved() { return std::exchange(unserved_, 0); }

 private:
  void Delivered(std::size_t bytes) {
    usleep(static_cast<useconds_t>(static_cast<double>(bytes) * 1e6 / bytesPerSecond_));
    unserved_ += bytes;
  }
  double bytesPerSecond_;
  std::size_t unserved_ = 0;
};

// Notes the most the medium delivered between two servings of the window,
// and how many bytes were reported.
class ServingObserver : public CopyObserver {
 public:
  explicit ServingObserver(SlowHost& medium) : medium_(medium) {}
  void BytesDone(std::size_t bytes) override { bytes_ += bytes; }
  void Serve() override { mostUnserved_ = std::max(mostUnserved_, medium_.TakeUnserved()); }
  std::size_t mostUnserved() { return std::max(mostUnserved_, medium_.TakeUnserved()); }
  std::size_t bytes() const { return bytes_; }

 private:
  SlowHost& medium_;
  std::size_t mostUnserved_ = 0;
  std::size_t bytes_ = 0;
};

TEST(PacingTest, TheWindowIsServedOftenWhileASlowMediumIsRead) {
  // 400 KB/s: one progress block takes a little more than the pacer's step
  // time to arrive, so no step grows past one block.
  constexpr double kSpeed = 400e3;
  static_assert(kCopyBufferSize / kSpeed * 1000 > TransferPacer::kStepTarget.count());
  const std::string plain = testing::Noise(256 * 1024, 1);
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "expansion" : "plain copy");
    TempDirectory dir;
    dir.Write("disk/FILE.DAT", compressed ? testing::CompressedFile(plain) : plain);
    dir.Write("c/KEEP", "");
    DriveMap drives;
    drives.Set(1, dir / "disk");
    drives.Set(3, dir / "c");
    PosixHost posix(drives);
    SlowHost host(posix, kSpeed);
    const CopyState state;

    int source = -1;
    ASSERT_EQ(host.Open("A:\\FILE.DAT", OpenMode::kReadOnly, &source), HostError::kNone);
    ServingObserver observer(host);
    EXPECT_EQ(CopyOrExpandFile(host, state, "C:", source, "C:\\FILE.DAT", nullptr, observer), 1);
    host.Close(source);
    EXPECT_EQ(ReadHostFile(dir / "c/FILE.DAT"), plain);
    EXPECT_EQ(observer.bytes(), plain.size());
    // An expansion reads its first block twice before the window is first
    // served: once to tell it from a plain file, once as its first step.
    EXPECT_LE(observer.mostUnserved(), (compressed ? 2 : 1) * kCopyBufferSize);
  }
}

}  // namespace
}  // namespace varno
