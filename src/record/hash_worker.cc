#include "record/hash_worker.h"

namespace varno {
namespace {

// What may wait for the thread: enough to keep it busy, little memory.
constexpr std::size_t kMaxQueuedBytes = 4u << 20;
// Buffers kept for reuse while a file is written: as many as the queue can
// hold of the copy's quarter-megabyte pieces.
constexpr std::size_t kMaxSpareBuffers = 24;

}  // namespace

HashWorker::~HashWorker() {
  std::unique_lock lock(mutex_);
  // What was never finished is no longer wanted.
  queuedBytes_ = 0;
  queue_.clear();
  if (thread_.joinable()) Stop(lock);
}

std::vector<char> HashWorker::TakeBuffer() {
  std::lock_guard lock(mutex_);
  if (spare_.empty()) return {};
  std::vector<char> buffer = std::move(spare_.back());
  spare_.pop_back();
  return buffer;
}

void HashWorker::Post(Sha256* digest, std::vector<char> bytes) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queuedBytes_ < kMaxQueuedBytes || queue_.empty(); });
  queuedBytes_ += bytes.size();
  queue_.push_back(Job{digest, std::move(bytes)});
  if (!thread_.joinable()) {
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
  }
  changed_.notify_all();
}

bool HashWorker::Pending(Sha256* digest) const {
  if (busy_ == digest) return true;
  for (const Job& job : queue_) {
    if (job.digest == digest) return true;
  }
  return false;
}

void HashWorker::Finish(Sha256* digest) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !Pending(digest); });
  // The thread waits for more of a file while it is written; once nothing
  // is left, it ends, and the spare buffers go with it.
  if (queue_.empty() && busy_ == nullptr && thread_.joinable()) {
    Stop(lock);
    spare_.clear();
  }
}

void HashWorker::Stop(std::unique_lock<std::mutex>& lock) {
  stopping_ = true;
  changed_.notify_all();
  lock.unlock();
  thread_.join();
  lock.lock();
}

void HashWorker::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) break;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    queuedBytes_ -= job.bytes.size();
    busy_ = job.digest;
    changed_.notify_all();
    lock.unlock();
    job.digest->Update(job.bytes.data(), job.bytes.size());
    lock.lock();
    // Enough spares for what may be queued, and no more.
    if (spare_.size() < kMaxSpareBuffers) spare_.push_back(std::move(job.bytes));
    busy_ = nullptr;
    changed_.notify_all();
  }
}

}  // namespace varno
