// The output of a long expansion, written on a thread of its own: the
// decoder fills one block while the blocks before it are written (and,
// when the installation is recorded, hashed) beside it, so that the
// decoder never waits for the file system. The blocks are the ring the
// decoder's output is gathered in, handed over, not copied. The two
// threads meet only every few blocks: a writer that ran out of work is
// woken once half the blocks are full, and a filler that ran out of free
// blocks once half are free again. A filler that waits for a slow file
// system is served meanwhile (Serve), as a copy serves its window.
//
// One thread serves a whole copy, file after file (WriteBehindKeeper):
// starting a thread for each file would cost more than a file of a few
// megabytes gains.

#ifndef VARNO_TRANSFER_WRITE_BEHIND_H_
#define VARNO_TRANSFER_WRITE_BEHIND_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "host/detached_writer.h"

namespace varno {

class WriteBehind {
 public:
  // The blocks in the ring.
  static constexpr std::size_t kBlocks = 8;

  // Whether a thread beside this one can gain anything: not on a single
  // processor.
  static bool WorthStarting();

  // Starts the thread, with blocks of `blockSize` bytes; null when the
  // thread or the blocks cannot be had.
  static std::unique_ptr<WriteBehind> Start(std::size_t blockSize);

  // Stops the thread once a write under way returns; blocks not yet
  // written are dropped, and a file still held is given back.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // What a waiting filler calls every kServeEvery; false ends the wait
  // (the copy was cancelled).
  using Serve = std::function<bool()>;
  static constexpr std::chrono::milliseconds kServeEvery{20};

  // Takes a file: the blocks handed over from now on are written through
  // `writer`, until Finish or Drop gives it back (destroys it).
  void Begin(std::unique_ptr<DetachedWriter> writer);
  // The block to fill next, blockSize bytes, waiting while every block is
  // still to be written; null once a write has failed or `serve` said to
  // stop waiting.
  char* Block(const Serve& serve);
  // Hands over the block Block gave, holding its first `count` bytes.
  void Hand(std::size_t count);
  // Waits until every block handed over is written, then gives the file
  // back: true when everything was written; false when a write failed
  // (*error, when given, says why) or `serve` said to stop waiting, and
  // the rest was dropped as by Drop.
  bool Finish(const Serve& serve, HostError* error = nullptr);
  // Drops the blocks not yet written and gives the file back, once a
  // write under way returns: for an expansion that failed or was
  // cancelled.
  void Drop();

 private:
  WriteBehind(std::unique_ptr<char[]> blocks, std::size_t blockSize);
  void Work();
  // Waits, serving the caller, until `ready` holds or a write has failed;
  // false when `serve` said to stop. The lock is held.
  bool WaitServed(std::unique_lock<std::mutex>& lock, const Serve& serve,
                  const std::function<bool()>& ready);
  // Gives the file back once no write is under way (the lock is held),
  // and makes the ring empty for the next.
  void Release(std::unique_lock<std::mutex>& lock);

  const std::unique_ptr<char[]> blocks_;
  const std::size_t blockSize_;

  std::mutex mutex_;
  std::condition_variable writerWakes_, fillerWakes_;
  std::unique_ptr<DetachedWriter> writer_;  // the file being written, if any
  std::size_t sizes_[kBlocks] = {};
  std::size_t filling_ = 0;     // the block the filler holds or takes next
  std::size_t writing_ = 0;     // the block the writer writes or takes next
  std::size_t full_ = 0;        // handed over and not yet written
  bool writerAsleep_ = false;   // the writer waits for work
  bool fillerAsleep_ = false;   // the filler waits for a free block, or for the end
  bool inWrite_ = false;        // the writer is in a write, outside the lock
  bool releasing_ = false;      // the filler waits for that write, to give the file back
  bool finishing_ = false;      // no more blocks are coming for this file
  bool stopping_ = false;       // the thread is to end
  HostError error_ = HostError::kNone;  // of this file's first failed write
  std::thread thread_;
};

// A copy's writing thread, kept from one file to the next: started when
// the first file long enough asks for it, or never where it gains nothing
// or cannot be had.
class WriteBehindKeeper {
 public:
  explicit WriteBehindKeeper(std::size_t blockSize) : blockSize_(blockSize) {}
  // The thread, or null: write inline.
  WriteBehind* Get();

 private:
  std::size_t blockSize_;
  bool tried_ = false;
  std::unique_ptr<WriteBehind> behind_;
};

}  // namespace varno

#endif  // VARNO_TRANSFER_WRITE_BEHIND_H_
