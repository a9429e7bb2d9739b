// The output of a long expansion, written on a thread of its own: the
// decoder fills one block while the blocks before it are written (and,
// when the installation is recorded, hashed) beside it, so that the
// decoder never waits for the file system. The blocks are the ring the
// decoder's output is gathered in, handed over, not copied. The two
// threads meet only every few blocks: a writer that ran out of work is
// woken once half the blocks are full, and a filler that ran out of free
// blocks once half are free again. A filler that waits for a slow file
// system is served meanwhile (Serve), as a copy serves its window.

#ifndef VARNO_TRANSFER_WRITE_BEHIND_H_
#define VARNO_TRANSFER_WRITE_BEHIND_H_

#include <condition_variable>
#include <chrono>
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

  // Starts writing through `writer`, which it then holds, in blocks of
  // `blockSize` bytes. Null, `writer` left with the caller, when no thread
  // can be started or the blocks cannot be had.
  static std::unique_ptr<WriteBehind> Start(std::unique_ptr<DetachedWriter>& writer,
                                            std::size_t blockSize);

  // Stops the thread; blocks handed over and not yet written are dropped.
  // The writer is destroyed, which gives the file back to its host.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // What a waiting filler calls every kServeEvery; false ends the wait
  // (the copy was cancelled).
  using Serve = std::function<bool()>;
  static constexpr std::chrono::milliseconds kServeEvery{20};

  // The block to fill next, blockSize bytes, waiting while every block is
  // still to be written; null once a write has failed or `serve` said to
  // stop waiting.
  char* Block(const Serve& serve);
  // Hands over the block Block gave, holding its first `count` bytes.
  void Hand(std::size_t count);
  // Waits until every block handed over is written, then stops the thread
  // and gives the file back: true when everything was written, false when
  // a write failed (error() says why) or `serve` said to stop waiting
  // (the thread then stops when this is destroyed, once a write under way
  // returns).
  bool Finish(const Serve& serve);
  // The first write's error, or kNone; to be asked once Finish returned.
  HostError error() const { return error_; }

 private:
  WriteBehind(std::unique_ptr<DetachedWriter> writer, std::unique_ptr<char[]> blocks,
              std::size_t blockSize);
  void Work();
  void Stop();
  // Waits, serving the caller, until `ready` holds or a write has failed;
  // false when `serve` said to stop. The lock is held.
  bool WaitServed(std::unique_lock<std::mutex>& lock, const Serve& serve,
                  const std::function<bool()>& ready);

  std::unique_ptr<DetachedWriter> writer_;
  const std::unique_ptr<char[]> blocks_;
  const std::size_t blockSize_;
  std::size_t sizes_[kBlocks] = {};
  std::size_t filling_ = 0;  // the block the filler holds or takes next
  std::size_t writing_ = 0;  // the block the writer writes or takes next

  std::mutex mutex_;
  std::condition_variable writerWakes_, fillerWakes_;
  std::size_t full_ = 0;        // handed over and not yet written
  bool writerAsleep_ = false;   // the writer waits for work
  bool fillerAsleep_ = false;   // the filler waits for a free block, or for the end
  bool finishing_ = false;      // no more blocks are coming
  bool stopping_ = false;       // the writer is to stop at once
  HostError error_ = HostError::kNone;
  std::thread thread_;
};

}  // namespace varno

#endif  // VARNO_TRANSFER_WRITE_BEHIND_H_
