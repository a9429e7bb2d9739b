#include "record/check_ahead.h"

#ifdef __linux__
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>

#include "host/processors.h"
#include "record/digest_as_recorded.h"

namespace varno {
namespace {

// How often the caller is served while it waits for a file being read.
constexpr std::chrono::milliseconds kServeEvery{20};

// Makes the process's table of descriptors hold `count` of them. Growing
// the table of a process with several threads makes the kernel wait for a
// grace period of every processor (many milliseconds, each time it
// grows); grown here, before the readers start, it need not grow while
// they hold their files.
void MakeRoomForDescriptors(int count) {
#ifdef __linux__
  const int any = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (any < 0) return;
  const int highest = ::fcntl(any, F_DUPFD_CLOEXEC, count - 1);
  if (highest >= 0) ::close(highest);
  ::close(any);
#else
  (void)count;
#endif
}

}  // namespace

int CheckAhead::ThreadsWorthStarting() {
  return std::clamp(ProcessorsToRunOn() - 1, 0, 4);
}

CheckAhead::CheckAhead(const RecordedEvent* events, std::size_t count, Wanted wanted, Host& host,
                       int threads)
    : events_(events), wanted_(std::move(wanted)), host_(host), cursor_(count), ring_(kWindow) {
  closing_.reserve(kWindow);
  released_.reserve(kWindow);
  // The files found and open, and those waiting to be closed (three
  // windows' worth at most), beside the host's own.
  MakeRoomForDescriptors(static_cast<int>(8 * kWindow));
  try {
    for (int i = 0; i < threads; ++i)
      threads_.push_back(StartWorker([this] { Work(); }, i));
  } catch (const std::system_error&) {
    // Fewer threads, or none: what is not checked here, the caller checks.
  }
  if (threads_.empty()) cannot_ = true;
}

CheckAhead::~CheckAhead() {
  Stop();
  for (std::thread& thread : threads_) thread.join();
}

void CheckAhead::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stop_ = true;
  work_.notify_all();
}

void CheckAhead::Fill() {
  const std::size_t free = kWindow - static_cast<std::size_t>(queued_ - taken_);
  // Half the window at a time: the threads are woken once for many files.
  if (cannot_ || cursor_ == 0 || free < kWindow / 2) return;
  // Finding files asks the host, on this thread; the slots filled become
  // the threads' once queued_ says so. Those past queued_ are no thread's:
  // the caller has taken them back.
  std::uint64_t queued = queued_;
  std::size_t added = 0;
  while (added < free && cursor_ > 0) {
    const std::size_t index = --cursor_;
    if (!wanted_(events_[index])) continue;
    std::unique_ptr<DetachedFile> file;
    const HostError error = host_.FindToRead(events_[index].event.path, &file);
    if (error == HostError::kInvalidParameter) {
      cannot_ = true;  // this host reads on its own thread only
      break;
    }
    if (error != HostError::kNone) continue;  // the caller sees why
    Slot& slot = ring_[queued % kWindow];
    slot.index = index;
    slot.file = std::move(file);
    slot.answer = Answer::kUnknown;
    slot.done.store(false, std::memory_order_relaxed);
    slot.bytes.store(0, std::memory_order_relaxed);
    ++queued;
    ++added;
  }
  if (added == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  queued_ = queued;
  // The files released meanwhile go to the threads with the new ones.
  MoveReleased();
  if (sleeping_ > 0) work_.notify_all();
}

bool CheckAhead::AwaitChecked(Slot& slot, const Serve& serve, std::uint64_t* served) {
  if (slot.done.load(std::memory_order_acquire)) return true;
  std::unique_lock<std::mutex> lock(mutex_);
  // Said before looking again: the thread that sets `done` after this look
  // sees it, and wakes this one under the lock.
  callerWaiting_.store(true);
  while (!slot.done.load()) {
    answered_.wait_for(lock, kServeEvery);
    if (slot.done.load() || !serve) continue;
    const std::uint64_t read = slot.bytes.load(std::memory_order_relaxed);
    lock.unlock();
    const bool goOn = serve(static_cast<std::size_t>(read - *served));
    lock.lock();
    *served = read;
    if (!goOn) {
      callerWaiting_.store(false);
      stop_ = true;
      work_.notify_all();
      return false;
    }
  }
  callerWaiting_.store(false);
  return true;
}

CheckAhead::Checked CheckAhead::Take(std::size_t index, const Serve& serve, bool* stopped) {
  Checked checked;
  // The events the removal passed without a check (it refused them, or
  // went on after a stop) are dropped.
  std::uint64_t ignored = 0;
  while (taken_ < queued_ && ring_[taken_ % kWindow].index > index) {
    Slot& slot = ring_[taken_ % kWindow];
    if (!AwaitChecked(slot, nullptr, &ignored)) return checked;
    released_.push_back(std::move(slot.file));
    ++taken_;
  }
  Fill();
  HandOverReleased();
  if (taken_ == queued_ || ring_[taken_ % kWindow].index != index) return checked;
  Slot& slot = ring_[taken_ % kWindow];
  HelpWith(slot);
  std::uint64_t served = 0;
  if (!AwaitChecked(slot, serve, &served)) {
    *stopped = true;
    return checked;
  }
  checked.answer = slot.answer;
  checked.bytes = slot.bytes.load(std::memory_order_relaxed) - served;
  checked.file = std::move(slot.file);
  ++taken_;
  return checked;
}

void CheckAhead::HelpWith(Slot& slot) {
  // A small file no thread has started on is read here rather than waited
  // for (a large one is left to the threads, so that the caller is served
  // while it is read).
  if (slot.done.load(std::memory_order_acquire) ||
      events_[slot.index].event.size > kBufferBytes)
    return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (started_ != taken_) return;  // a thread has it
    ++started_;
  }
  if (buffer_.empty()) buffer_.resize(kBufferBytes);
  Check(slot, buffer_);
  slot.done.store(true, std::memory_order_release);
}

void CheckAhead::Release(std::unique_ptr<DetachedFile> file) {
  // Past a window's worth waiting to be closed, it is closed here.
  if (file && !threads_.empty() && released_.size() < kWindow)
    released_.push_back(std::move(file));
}

void CheckAhead::HandOverReleased() {
  // Fill hands them over while it finds files; past the last, here.
  if (cursor_ > 0 || released_.size() < kWindow / 4) return;
  std::lock_guard<std::mutex> lock(mutex_);
  MoveReleased();
  if (sleeping_ > 0) work_.notify_one();
}

void CheckAhead::MoveReleased() {
  if (stop_) return;  // closed here, with released_
  while (!released_.empty() && closing_.size() < kWindow) {
    closing_.push_back(std::move(released_.back()));
    released_.pop_back();
  }
}

void CheckAhead::Work() {
#ifdef __linux__
  ::pthread_setname_np(::pthread_self(), "varno-check");  // as tools show it
#endif
  // A few files claimed at a time, and closed at a time: the lock is taken
  // once for them.
  constexpr std::size_t kClaimed = 4;
  constexpr std::size_t kClosed = 8;
  std::vector<char> buffer(kBufferBytes);
  std::vector<std::unique_ptr<DetachedFile>> closing;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (!closing_.empty()) {
      const std::size_t n = std::min(kClosed, closing_.size());
      for (std::size_t i = 0; i < n; ++i) {
        closing.push_back(std::move(closing_.back()));
        closing_.pop_back();
      }
      lock.unlock();
      closing.clear();
      lock.lock();
      continue;
    }
    if (stop_) return;
    if (started_ < queued_) {
      const std::uint64_t first = started_;
      const std::uint64_t end = std::min<std::uint64_t>(queued_, first + kClaimed);
      started_ = end;
      lock.unlock();
      for (std::uint64_t seq = first; seq < end; ++seq) {
        Slot& slot = ring_[seq % kWindow];
        Check(slot, buffer);
        slot.done.store(true);
        if (callerWaiting_.load()) {
          std::lock_guard<std::mutex> relock(mutex_);
          answered_.notify_one();
        }
      }
      lock.lock();
      continue;
    }
    ++sleeping_;
    work_.wait(lock);
    --sleeping_;
  }
}

void CheckAhead::Check(Slot& slot, std::vector<char>& buffer) {
  const InstallEvent& e = events_[slot.index].event;
  slot.answer = Answer::kUnknown;
  std::uint64_t size = 0;
  // Whatever goes wrong here, the caller meets it again and says it.
  if (slot.file->Open(&size) != HostError::kNone) {
    slot.file.reset();
    return;
  }
  // A file of another size than recorded is changed, and is not read.
  if (size != e.size) {
    slot.answer = Answer::kChanged;
    return;
  }
  try {
    DigestAsRecorded digest(e);
    const bool whole = e.size <= buffer.size();  // hashed in one call
    std::uint64_t read = 0;
    std::size_t held = 0;
    while (read < e.size) {
      if (stop_.load(std::memory_order_relaxed)) return;
      if (held == buffer.size()) {
        digest.Update(buffer.data(), held);
        held = 0;
      }
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size() - held, e.size - read));
      std::size_t got = 0;
      if (slot.file->Read(buffer.data() + held, want, &got) != HostError::kNone) return;
      if (got == 0) break;
      held += got;
      read += got;
      slot.bytes.fetch_add(got, std::memory_order_relaxed);
    }
    bool same = read == e.size;
    if (same && whole) {
      same = digest.MatchesWhole(buffer.data(), held);
    } else if (same) {
      digest.Update(buffer.data(), held);
      same = digest.Matches();
    }
    slot.answer = same ? Answer::kSame : Answer::kChanged;
  } catch (const std::bad_alloc&) {
    slot.answer = Answer::kUnknown;  // the caller tries it itself
  }
}

}  // namespace varno
