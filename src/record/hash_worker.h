// Hashing a large file's bytes on a thread of its own while the copy goes
// on, so that taking its digest costs about the time the copy takes anyway
// rather than adding to it. Small files are hashed where they are written:
// handing them over would cost more than hashing them.
//
// The thread starts with a file's first bytes and waits for the rest while
// the file is written; Finish ends it once nothing is waiting, so no thread
// is left over between files or when the installation starts its program.

#ifndef VARNO_RECORD_HASH_WORKER_H_
#define VARNO_RECORD_HASH_WORKER_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "record/sha256.h"

namespace varno {

class HashWorker {
 public:
  HashWorker() = default;
  ~HashWorker();
  HashWorker(const HashWorker&) = delete;
  HashWorker& operator=(const HashWorker&) = delete;

  // A buffer for Post, one that was posted and hashed before when there is
  // one: a large file's bytes then cost no new memory for each piece.
  std::vector<char> TakeBuffer();
  // Adds `bytes` to `digest` after what was posted for it before. Waits
  // while too much is waiting already. `digest` must stay where it is
  // until Finish.
  void Post(Sha256* digest, std::vector<char> bytes);
  // Returns once everything posted for `digest` is in it.
  void Finish(Sha256* digest);

 private:
  struct Job {
    Sha256* digest;
    std::vector<char> bytes;
  };
  void Run();
  bool Pending(Sha256* digest) const;             // the lock held
  void Stop(std::unique_lock<std::mutex>& lock);  // the lock held; joins the thread

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  std::vector<std::vector<char>> spare_;  // hashed buffers, for TakeBuffer
  std::size_t queuedBytes_ = 0;
  Sha256* busy_ = nullptr;  // what the thread is hashing now
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace varno

#endif  // VARNO_RECORD_HASH_WORKER_H_
