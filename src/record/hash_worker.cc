#include "record/hash_worker.h"

namespace varno {
namespace {

// What may wait for the thread: enough to keep it busy, little memory.
constexpr std::size_t kMaxQueuedBytes = 4u << 20;

}  // namespace

HashWorker::~HashWorker() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !running_; });
  lock.unlock();
  if (thread_.joinable()) thread_.join();
}

void HashWorker::Post(Sha256* digest, std::vector<char> bytes) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queuedBytes_ < kMaxQueuedBytes || queue_.empty(); });
  queuedBytes_ += bytes.size();
  queue_.push_back(Job{digest, std::move(bytes)});
  if (!running_) {
    // The thread that ran before has ended (or there was none).
    if (thread_.joinable()) thread_.join();
    running_ = true;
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
  if (!running_ && thread_.joinable()) {
    lock.unlock();
    thread_.join();
  }
}

void HashWorker::Run() {
  std::unique_lock lock(mutex_);
  while (!queue_.empty()) {
    Job job = std::move(queue_.front());
    queue_.pop_front();
    queuedBytes_ -= job.bytes.size();
    busy_ = job.digest;
    changed_.notify_all();
    lock.unlock();
    job.digest->Update(job.bytes.data(), job.bytes.size());
    lock.lock();
    busy_ = nullptr;
    changed_.notify_all();
  }
  running_ = false;
  changed_.notify_all();
}

}  // namespace varno
