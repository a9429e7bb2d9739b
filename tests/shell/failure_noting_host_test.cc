// The host that remembers why a change failed: a write that failed on
// another thread is remembered once its writer is given back, with the
// file's name, as one that failed through Write is.

#include "shell/failure_noting_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "host/detached_writer.h"
#include "host/forwarding_host.h"
#include "support/memory_host.h"

namespace varno {
namespace {

// Files whose detached writers find the disk full.
class FullDiskHost : public ForwardingHost {
 public:
  using ForwardingHost::ForwardingHost;
  HostError DetachWriting(int, std::unique_ptr<DetachedWriter>* writer) override {
    struct Full final : DetachedWriter {
      HostError Write(const void*, std::size_t) override { return HostError::kDiskFull; }
    };
    *writer = std::make_unique<Full>();
    return HostError::kNone;
  }
};

TEST(FailureNotingHostTest, AFailedDetachedWriteIsNotedWhenItsWriterIsGivenBack) {
  testing::MemoryHost memory;
  memory.AddDrive('C');
  FullDiskHost full(memory);
  FailureNotingHost host(full);
  int handle = -1;
  ASSERT_EQ(host.Open("C:\\BIG.DAT", OpenMode::kCreateOrReplace, &handle), HostError::kNone);
  std::unique_ptr<DetachedWriter> writer;
  ASSERT_EQ(host.DetachWriting(handle, &writer), HostError::kNone);
  HostError error = HostError::kNone;
  std::thread([&] { error = writer->Write("abc", 3); }).join();
  EXPECT_EQ(error, HostError::kDiskFull);
  // Nothing is noted from the writing thread.
  EXPECT_EQ(host.TakeLastFailure(), "");
  writer.reset();
  EXPECT_EQ(host.TakeLastFailure(), "write C:\\BIG.DAT: disk full");
  host.Close(handle);
}

}  // namespace
}  // namespace varno
