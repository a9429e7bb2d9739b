/*
 * Writes a file's blocks on a second thread while the caller fills the next ones, through a ring
 * guarded by one mutex. For each file the caller runs Begin, then Block and Hand in turn, then
 * Finish or Drop; Work writes the handed blocks in order. Each side sleeps on its own condition
 * variable, normally until half the ring is ready for it, which saves thread switches. A write
 * error stays in error_ until the next Begin.
 */
#include "transfer/write_behind.h"

#ifdef __linux__
#include <pthread.h>
#endif

#include <new>
#include <system_error>
#include <utility>

#include "host/processors.h"

namespace varno {
namespace {

// A writer out of work sleeps until this many blocks wait; a filler out of
// free blocks until this many are free.
constexpr std::size_t kHalf = WriteBehind::kBlocks / 2;

}  // namespace

bool WriteBehind::WorthStarting() { return ProcessorsToRunOn() > 1; }

std::unique_ptr<WriteBehind> WriteBehind::Start(std::size_t blockSize) {
  std::unique_ptr<char[]> blocks(new (std::nothrow) char[kBlocks * blockSize]);
  if (!blocks) return nullptr;
  std::unique_ptr<WriteBehind> behind(new WriteBehind(std::move(blocks), blockSize));
  try {
    // The thread holds a bare pointer, valid because the destructor joins it. If starting throws,
    // thread_ is not joinable and the join is skipped.
    behind->thread_ = StartWorker([self = behind.get()] { self->Work(); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return behind;
}

WriteBehind::WriteBehind(std::unique_ptr<char[]> blocks, std::size_t blockSize)
    : blocks_(std::move(blocks)), blockSize_(blockSize) {}

WriteBehind::~WriteBehind() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, so that the writer cannot test its condition, miss the flag and sleep
    // through the notification.
    stopping_ = true;
  }
  writerWakes_.notify_one();
  if (thread_.joinable()) thread_.join();
  writer_.reset();
}

void WriteBehind::Begin(std::unique_ptr<DetachedWriter> writer) {
  std::lock_guard<std::mutex> lock(mutex_);
  writer_ = std::move(writer);
  filling_ = writing_ = full_ = 0;
  finishing_ = false;
  error_ = HostError::kNone;
}

// Waits for `ready`, a write error or a refusal from `serve`. An error alone still returns true,
// so callers check error_ themselves. `serve` runs unlocked, which lets the writer go on.
bool WriteBehind::WaitServed(std::unique_lock<std::mutex>& lock, const Serve& serve,
                             const std::function<bool()>& ready) {
  fillerAsleep_ = true;
  bool goOn = true;
  while (goOn && error_ == HostError::kNone && !ready()) {
    if (fillerWakes_.wait_for(lock, kServeEvery) == std::cv_status::timeout && serve) {
      lock.unlock();
      goOn = serve();
      lock.lock();
    }
  }
  fillerAsleep_ = false;
  return goOn;
}

// Waits only when every block is full, then until half are free. The block returned is not among
// the full ones, so the caller fills it without the lock. Null means a write error or a cancel.
char* WriteBehind::Block(const Serve& serve) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (full_ == kBlocks &&
      !WaitServed(lock, serve, [this] { return kBlocks - full_ >= kHalf; }))
    return nullptr;
  if (error_ != HostError::kNone) return nullptr;
  return blocks_.get() + filling_ * blockSize_;
}

void WriteBehind::Hand(std::size_t count) {
  bool wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sizes_[filling_] = count;
    filling_ = (filling_ + 1) % kBlocks;
    ++full_;
    wake = writerAsleep_ && full_ >= kHalf;
  }
  if (wake) writerWakes_.notify_one();
}

bool WriteBehind::Finish(const Serve& serve, HostError* error) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Lowers the writer's threshold from half the ring to one block; otherwise a short remainder
  // would leave it asleep.
  finishing_ = true;
  if (writerAsleep_ && full_ > 0) writerWakes_.notify_one();
  const bool waited = WaitServed(lock, serve, [this] { return full_ == 0; });
  const HostError e = error_;
  if (error != nullptr) *error = e;
  Release(lock);
  return waited && e == HostError::kNone;
}

void WriteBehind::Drop() {
  std::unique_lock<std::mutex> lock(mutex_);
  Release(lock);
}

void WriteBehind::Release(std::unique_lock<std::mutex>& lock) {
  // Nothing more is taken for this file; a write under way cannot be
  // stopped, and is waited for.
  full_ = 0;
  // releasing_ makes Work wake this thread after the write under way, whatever the ring holds.
  fillerAsleep_ = releasing_ = true;
  fillerWakes_.wait(lock, [this] { return !inWrite_; });
  fillerAsleep_ = releasing_ = false;
  filling_ = writing_ = 0;
  finishing_ = false;
  std::unique_ptr<DetachedWriter> done = std::move(writer_);
  lock.unlock();
  done.reset();  // on this thread: the host's
  lock.lock();
}

void WriteBehind::Work() {
#ifdef __linux__
  ::pthread_setname_np(::pthread_self(), "varno-write");  // as tools show it
#endif
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stopping_) return;
    const bool writable = writer_ && error_ == HostError::kNone;
    if (full_ == 0 || !writable) {
      writerAsleep_ = true;
      writerWakes_.wait(lock, [this] {
        return stopping_ || (writer_ && error_ == HostError::kNone &&
                             (full_ >= kHalf || (finishing_ && full_ > 0)));
      });
      writerAsleep_ = false;
      continue;
    }
    const std::size_t index = writing_;
    DetachedWriter* writer = writer_.get();
    inWrite_ = true;
    // The block being written stays counted in full_, so Block cannot give it out meanwhile;
    // Release, which zeroes the count, waits for inWrite_ instead.
    lock.unlock();
    const HostError error = writer->Write(blocks_.get() + index * blockSize_, sizes_[index]);
    lock.lock();
    inWrite_ = false;
    // A file given up meanwhile (full_ made 0) is not counted down.
    if (full_ > 0) {
      writing_ = (writing_ + 1) % kBlocks;
      --full_;
    }
    // After a failure nothing more is written for the file: the filler
    // learns of it at its next block, or at the end.
    if (error != HostError::kNone) error_ = error;
    const bool wake =
        fillerAsleep_ && (releasing_ || error_ != HostError::kNone ||
                          (finishing_ ? full_ == 0 : kBlocks - full_ >= kHalf));
    if (wake) {
      lock.unlock();
      fillerWakes_.notify_one();
      lock.lock();
    }
  }
}

WriteBehind* WriteBehindKeeper::Get() {
  // A start that failed is not tried again for later files; they get null and are written by the
  // caller.
  if (!tried_) {
    tried_ = true;
    if (WriteBehind::WorthStarting()) behind_ = WriteBehind::Start(blockSize_);
  }
  return behind_.get();
}

}  // namespace varno
