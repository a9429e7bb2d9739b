// Checking ahead of a removal: the files it comes to next are opened, read
// and their digests taken on a few threads of their own (detached_file.h)
// while the removal goes on, one change after another in the record's
// order, on the caller's thread. Everything the removal does stays there:
// it takes each file's answer in turn, sees that the file is still as it
// was when it was read, and deletes it or keeps it. A file that was not
// checked ahead, could not be, or has changed since is checked by the
// caller itself, as it would be without this.
//
// Whatever the record holds, at most kWindow files are found or open, and
// as many wait to be closed; each thread reads through a buffer of its own
// of kBufferBytes. A small file that no thread has started on when its
// turn comes is checked on the caller's thread, rather than waited for.

#ifndef VARNO_RECORD_CHECK_AHEAD_H_
#define VARNO_RECORD_CHECK_AHEAD_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/detached_file.h"
#include "host/host.h"
#include "record/install_record.h"

namespace varno {

class CheckAhead {
 public:
  static constexpr std::size_t kWindow = 64;
  static constexpr std::size_t kBufferBytes = 1 << 16;

  // The threads worth starting here: one fewer than the processors this
  // process may run on, at most 4 (0: check on the caller's thread).
  static int ThreadsWorthStarting();

  enum class Answer {
    kUnknown,  // not known here: the caller checks the file itself
    kSame,     // the recorded size and digest
    kChanged,  // another size or another digest
  };
  struct Checked {
    Answer answer = Answer::kUnknown;
    std::uint64_t bytes = 0;  // read to see it, not yet passed to `serve`
    std::unique_ptr<DetachedFile> file;  // open, unless the answer is kUnknown
  };
  using Serve = std::function<bool(std::size_t bytes)>;
  using Wanted = std::function<bool(const RecordedEvent&)>;

  // The removal goes through `events` (`count` of them, which outlive this)
  // from the last to the first, and checks those `wanted` says; `host`
  // finds them, on the caller's thread.
  CheckAhead(const RecordedEvent* events, std::size_t count, Wanted wanted, Host& host,
             int threads);
  ~CheckAhead();  // stops, and waits for the threads
  CheckAhead(const CheckAhead&) = delete;
  CheckAhead& operator=(const CheckAhead&) = delete;

  // The answer for events[index], the next one the removal comes to: found
  // and handed to the threads first if it was not yet, with those after it
  // as far as the window reaches. While it is being read, `serve` (if any)
  // is called now and then with the bytes read since its last call; when
  // it says false, every check stops and *stopped is set.
  Checked Take(std::size_t index, const Serve& serve, bool* stopped);
  // Gives back a file taken, to be closed on one of the threads: closing
  // a file just deleted frees what it held, work kept off the caller's
  // thread.
  void Release(std::unique_ptr<DetachedFile> file);

 private:
  struct Slot {
    std::size_t index = 0;
    std::unique_ptr<DetachedFile> file;
    Answer answer = Answer::kUnknown;
    std::atomic<bool> done{false};  // set by the thread that checked it
    std::atomic<std::uint64_t> bytes{0};
  };

  // Finds further files and queues them, when the window has room enough
  // to be worth waking the threads for.
  void Fill();
  // Waits until a thread has checked `slot`, serving the caller meanwhile:
  // false when `serve` said to stop.
  bool AwaitChecked(Slot& slot, const Serve& serve, std::uint64_t* served);
  // Hands the files released so far to the threads, once there are enough
  // of them to be worth the lock.
  void HandOverReleased();
  // Checks `slot` on the caller's thread, when no thread has started on it.
  void HelpWith(Slot& slot);
  // Moves files from released_ to closing_ (the lock held).
  void MoveReleased();
  void Work();
  void Check(Slot& slot, std::vector<char>& buffer);
  void Stop();

  const RecordedEvent* events_;
  Wanted wanted_;
  Host& host_;
  std::size_t cursor_;  // the events below it are not looked at yet
  bool cannot_ = false;  // the host finds no files to read elsewhere

  std::mutex mutex_;
  std::condition_variable work_;      // for the threads: a file to check or close
  std::condition_variable answered_;  // for the caller: a check is done
  std::vector<Slot> ring_;
  // Sequence numbers of the files queued: [taken_, queued_) are in the
  // ring, [started_, queued_) wait for a thread. taken_ is the caller's.
  std::uint64_t taken_ = 0, started_ = 0, queued_ = 0;
  std::vector<std::unique_ptr<DetachedFile>> closing_;   // for the threads
  std::vector<std::unique_ptr<DetachedFile>> released_;  // the caller's, not yet handed over
  int sleeping_ = 0;
  // The caller waits for a check: the thread that ends one wakes it.
  std::atomic<bool> callerWaiting_{false};
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
  std::vector<char> buffer_;  // the caller's, when it checks a file itself
};

}  // namespace varno

#endif  // VARNO_RECORD_CHECK_AHEAD_H_
