// Writing behind the decoder: every block handed over reaches the file in
// order, a failed write stops the filling instead of losing bytes
// silently, a filler waiting for a stuck file system is served and can
// give up, and an expansion or a plain copy written this way installs the
// same file, leaves nothing after a failure or a cancel, and never hangs.

#include "transfer/write_behind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/forwarding_host.h"
#include "host/posix_host.h"
#include "support/compressed_file.h"
#include "support/host_files.h"
#include "support/temp_directory.h"
#include "transfer/copy_observer.h"
#include "transfer/copy_state.h"
#include "transfer/file_copy.h"

namespace varno {
namespace {

using testing::ReadHostFile;
using testing::TempDirectory;

// Keeps what it is given; fails the write that would pass `failAfter`
// bytes, having kept none of it; sleeps a little each write when slow, so
// that the filler finds the ring full.
class StringWriter final : public DetachedWriter {
 public:
  struct Seen {
    std::string bytes;
    int writesAfterFailure = 0;
    bool destroyed = false;
  };
  StringWriter(Seen& seen, std::size_t failAfter, bool slow)
      : seen_(seen), failAfter_(failAfter), slow_(slow) {}
  ~StringWriter() override { seen_.destroyed = true; }

  HostError Write(const void* buffer, std::size_t count) override {
    if (slow_) std::this_thread::sleep_for(std::chrono::microseconds(300));
    if (failed_) ++seen_.writesAfterFailure;
    if (seen_.bytes.size() + count > failAfter_) {
      failed_ = true;
      return HostError::kDiskFull;
    }
    seen_.bytes.append(static_cast<const char*>(buffer), count);
    return HostError::kNone;
  }

 private:
  Seen& seen_;
  std::size_t failAfter_;
  bool slow_;
  bool failed_ = false;
};

constexpr std::size_t kBlockSize = 1000;
constexpr std::size_t kNever = ~std::size_t{0};

// Fills `blocks` blocks (the last one short) with bytes that tell their
// place, as far as the ring takes them: the bytes handed over.
std::string Fill(WriteBehind& behind, std::size_t blocks) {
  std::string handed;
  for (std::size_t i = 0; i < blocks; ++i) {
    char* block = behind.Block(nullptr);
    if (block == nullptr) break;
    const std::size_t size = i + 1 == blocks ? kBlockSize / 3 : kBlockSize;
    for (std::size_t j = 0; j < size; ++j) block[j] = static_cast<char>(i * 31 + j);
    handed.append(block, size);
    behind.Hand(size);
  }
  return handed;
}

TEST(WriteBehindTest, WritesEveryBlockInOrder) {
  // One thread for file after file, as a copy keeps it.
  auto behind = WriteBehind::Start(kBlockSize);
  ASSERT_TRUE(behind);
  for (bool slow : {false, true}) {
    for (std::size_t blocks : {std::size_t{0}, std::size_t{1}, WriteBehind::kBlocks - 1,
                               WriteBehind::kBlocks, 5 * WriteBehind::kBlocks + 3}) {
      SCOPED_TRACE(std::to_string(blocks) + (slow ? " blocks, slow writer" : " blocks"));
      StringWriter::Seen seen;
      behind->Begin(std::make_unique<StringWriter>(seen, kNever, slow));
      const std::string handed = Fill(*behind, blocks);
      HostError error = HostError::kGeneralFailure;
      EXPECT_TRUE(behind->Finish(nullptr, &error));
      EXPECT_EQ(error, HostError::kNone);
      // Finished, the writer is given back before anything else happens.
      EXPECT_TRUE(seen.destroyed);
      EXPECT_EQ(seen.bytes, handed);
    }
  }
}

TEST(WriteBehindTest, AFailedWriteStopsTheFillingAndIsReported) {
  for (bool slow : {false, true}) {
    SCOPED_TRACE(slow ? "slow writer" : "fast writer");
    StringWriter::Seen seen;
    auto behind = WriteBehind::Start(kBlockSize);
    ASSERT_TRUE(behind);
    behind->Begin(std::make_unique<StringWriter>(seen, 2 * kBlockSize, slow));
    // Far more than the ring holds: the filler must be told, not left
    // waiting for blocks that never come free.
    Fill(*behind, 100 * WriteBehind::kBlocks);
    HostError error = HostError::kNone;
    EXPECT_FALSE(behind->Finish(nullptr, &error));
    EXPECT_EQ(error, HostError::kDiskFull);
    EXPECT_EQ(seen.bytes.size(), 2 * kBlockSize);
    EXPECT_EQ(seen.writesAfterFailure, 0);
    // The next file is written whole: a failure is its file's alone.
    StringWriter::Seen next;
    behind->Begin(std::make_unique<StringWriter>(next, kNever, slow));
    const std::string handed = Fill(*behind, 3);
    EXPECT_TRUE(behind->Finish(nullptr));
    EXPECT_EQ(next.bytes, handed);
  }
}

// A file system that does not answer: each write waits until the test
// opens the gate, then counts what it was given.
class StuckWriter final : public DetachedWriter {
 public:
  explicit StuckWriter(std::atomic<bool>& open, std::size_t* written = nullptr,
                       bool* destroyed = nullptr)
      : open_(open), written_(written), destroyed_(destroyed) {}
  ~StuckWriter() override {
    if (destroyed_ != nullptr) *destroyed_ = true;
  }
  HostError Write(const void*, std::size_t count) override {
    while (!open_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (written_ != nullptr) *written_ += count;
    return HostError::kNone;
  }

 private:
  std::atomic<bool>& open_;
  std::size_t* written_;
  bool* destroyed_;
};

TEST(WriteBehindTest, ADroppedFileIsGivenBackWithoutItsUnwrittenBlocks) {
  for (bool thenStop : {false, true}) {
    SCOPED_TRACE(thenStop ? "the thread stopped" : "the file dropped");
    std::atomic<bool> open{false};
    std::size_t written = 0;
    bool destroyed = false;
    auto behind = WriteBehind::Start(kBlockSize);
    ASSERT_TRUE(behind);
    behind->Begin(std::make_unique<StuckWriter>(open, &written, &destroyed));
    Fill(*behind, WriteBehind::kBlocks);
    // Dropping waits for the write under way, if there is one, and for no
    // other: the gate opens a little later.
    std::thread opener([&open] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      open = true;
    });
    if (thenStop) {
      behind.reset();
    } else {
      behind->Drop();
    }
    opener.join();
    EXPECT_TRUE(destroyed);
    EXPECT_LE(written, kBlockSize);
  }
}

TEST(WriteBehindTest, AFillerWaitingForAStuckFileSystemIsServedAndMayGiveUp) {
  for (bool finishing : {false, true}) {
    SCOPED_TRACE(finishing ? "waiting to finish" : "waiting for a block");
    std::atomic<bool> open{false};
    auto behind = WriteBehind::Start(kBlockSize);
    ASSERT_TRUE(behind);
    behind->Begin(std::make_unique<StuckWriter>(open));
    Fill(*behind, finishing ? 2 : WriteBehind::kBlocks);
    std::atomic<int> served{0};
    auto serve = [&] { return ++served < 3; };  // the user cancels at the third
    if (finishing) {
      // Given up, Finish waits for the write under way: the gate opens
      // once the user has cancelled.
      std::thread opener([&] {
        while (served < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        open = true;
      });
      EXPECT_FALSE(behind->Finish(serve));
      opener.join();
    } else {
      EXPECT_EQ(behind->Block(serve), nullptr);
      open = true;  // a stuck write still holds the thread when it is dropped
      behind->Drop();
    }
    EXPECT_EQ(served, 3);
  }
}

// --- Copies written behind, through a real file system.

// A host that lets the writing go to another thread, as the installer's
// hosts do, counting how often, and copies nothing in the kernel, as the
// recording host does; its detached writers can be made to fail once they
// have written `failAfter` bytes.
class DetachingHost : public ForwardingHost {
 public:
  DetachingHost(Host& target, std::size_t failAfter)
      : ForwardingHost(target), failAfter_(failAfter) {}
  HostError CopyRange(int, int, std::size_t, std::size_t*) override {
    return HostError::kInvalidParameter;
  }
  HostError DetachWriting(int handle, std::unique_ptr<DetachedWriter>* writer) override {
    std::unique_ptr<DetachedWriter> inner;
    const HostError e = target().DetachWriting(handle, &inner);
    if (e != HostError::kNone) return e;
    ++detached;
    *writer = std::make_unique<FailingWriter>(std::move(inner), failAfter_);
    return e;
  }
  int detached = 0;

 private:
  class FailingWriter final : public DetachedWriter {
   public:
    FailingWriter(std::unique_ptr<DetachedWriter> inner, std::size_t failAfter)
        : inner_(std::move(inner)), left_(failAfter) {}
    HostError Write(const void* buffer, std::size_t count) override {
      if (count > left_) return HostError::kDiskFull;
      left_ -= count;
      return inner_->Write(buffer, count);
    }

   private:
    std::unique_ptr<DetachedWriter> inner_;
    std::size_t left_;
  };
  std::size_t failAfter_;
};

// Cancels the copy once `bytes` are reported done (never when 0).
class CancellingObserver : public CopyObserver {
 public:
  CancellingObserver(CopyState& state, std::size_t bytes) : state_(state), left_(bytes) {}
  void BytesDone(std::size_t bytes) override {
    if (left_ == 0) return;
    left_ -= std::min(left_, bytes);
    if (left_ == 0) state_.cancelled = true;
  }
  void CopyFailed(CopyFailure) override { ++failures; }
  int failures = 0;

 private:
  CopyState& state_;
  std::size_t left_;
};

TEST(WriteBehindTest, ACopyWrittenBehindInstallsTheSameFileOrNothing) {
  if (!WriteBehind::WorthStarting()) GTEST_SKIP() << "one processor: nothing is written behind";
  // Text-like bytes, many blocks of output from a small input.
  std::string plain;
  for (int n = 0; plain.size() < 40 * kTransferBufferSize + 123; ++n)
    plain += std::to_string(n) + " birds counted at the window\n";
  const std::string packed = testing::CompressedFile(plain);
  struct Case {
    const char* what;
    std::size_t failAfter;
    std::size_t cancelAfter;  // bytes done; 0: never
    bool installed;
  } cases[] = {
      {"written whole", kNever, 0, true},
      {"a write fails behind", 10 * kTransferBufferSize, 0, false},
      {"cancelled while blocks are written behind", kNever, 20 * kTransferBufferSize, false},
  };
  auto check = [&](bool compressed, const Case& c) {
    SCOPED_TRACE(std::string(compressed ? "expansion, " : "plain copy, ") + c.what);
    TempDirectory dir;
    testing::WriteHostFile(dir / "disk/FILE.DA$", compressed ? packed : plain);
    std::filesystem::create_directories(dir / "c");
    DriveMap drives;
    drives.Set(1, dir / "disk");
    drives.Set(3, dir / "c");
    PosixHost posix(drives);
    DetachingHost host(posix, c.failAfter);
    CopyState state;
    CancellingObserver observer(state, c.cancelAfter);

    int source = -1;
    ASSERT_EQ(host.Open("A:\\FILE.DA$", OpenMode::kReadOnly, &source), HostError::kNone);
    WriteBehindKeeper writing(kTransferBufferSize);
    EXPECT_EQ(CopyOrExpandFile(host, state, "C:", source, "C:\\FILE.DAT", nullptr, observer,
                               &writing),
              c.installed ? 1 : 0);
    host.Close(source);
    EXPECT_EQ(host.detached, 1);
    if (c.installed) {
      EXPECT_EQ(ReadHostFile(dir / "c/FILE.DAT"), plain);
    } else {
      // No file, no temporary; and a failed write is not damage.
      EXPECT_TRUE(std::filesystem::is_empty(dir / "c"));
      EXPECT_EQ(observer.failures, 0);
    }
  };
  for (bool compressed : {true, false}) {
    for (const Case& c : cases) check(compressed, c);
  }
}

}  // namespace
}  // namespace varno
