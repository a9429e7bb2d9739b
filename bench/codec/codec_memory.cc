// Peak resident size while a long stream is encoded and decoded: both run
// at once (the encoder on a second thread, feeding the decoder through a
// 64 KiB pipe), and neither may grow with the stream's length.
//
//   codec_memory [MIB]     (default 1024: a 1 GiB stream)
//
// Prints the baseline resident size, the peak, and the difference, and
// checks that the decoded bytes equal the generated ones.

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>

#include "codec/explode.h"
#include "codec/implode.h"
#include "support/codec_corpus.h"

namespace {

// Resident size (VmRSS) or its high-water mark (VmHWM), in KiB.
long StatusKib(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key) + 1, nullptr, 10);
  }
  return -1;
}

// Text generated in 64 KiB pieces, each from its own seed: nothing as
// large as the stream is ever held.
class Source {
 public:
  explicit Source(unsigned long long total) : left_(total) {}
  std::uint16_t Read(unsigned char* buffer, std::uint16_t count) {
    if (left_ == 0) return 0;
    if (pos_ == piece_.size()) {
      piece_ = varno::codec_corpus::Text(65536, seed_++);
      pos_ = 0;
    }
    std::size_t n = std::min<std::size_t>(count, piece_.size() - pos_);
    if (n > left_) n = static_cast<std::size_t>(left_);
    std::memcpy(buffer, piece_.data() + pos_, n);
    pos_ += n;
    left_ -= n;
    hash_.Add(buffer, n);
    return static_cast<std::uint16_t>(n);
  }
  struct Hash {
    std::uint64_t h = 1469598103934665603ull;
    void Add(const unsigned char* p, std::size_t n) {
      for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
  } hash_;

 private:
  unsigned long long left_;
  std::vector<unsigned char> piece_;
  std::size_t pos_ = 0;
  unsigned seed_ = 1;
};

// A bounded pipe between the encoder's writes and the decoder's reads.
class Pipe {
 public:
  void Write(const unsigned char* data, std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (n > 0) {
      cv_.wait(lock, [&] { return size_ < kSize; });
      const std::size_t k = std::min(n, kSize - size_);
      for (std::size_t i = 0; i < k; ++i) buffer_[(head_ + size_ + i) % kSize] = data[i];
      size_ += k;
      data += k;
      n -= k;
      cv_.notify_all();
    }
  }
  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    cv_.notify_all();
  }
  std::uint16_t Read(unsigned char* out, std::uint16_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [&] { return size_ > 0 || closed_; });
    const std::size_t k = std::min<std::size_t>(count, size_);
    for (std::size_t i = 0; i < k; ++i) out[i] = buffer_[(head_ + i) % kSize];
    head_ = (head_ + k) % kSize;
    size_ -= k;
    cv_.notify_all();
    return static_cast<std::uint16_t>(k);
  }

 private:
  static constexpr std::size_t kSize = 64 * 1024;
  unsigned char buffer_[kSize];
  std::size_t head_ = 0, size_ = 0;
  bool closed_ = false;
  std::mutex mutex_;
  std::condition_variable cv_;
};

struct Sink {
  Source::Hash hash;
  unsigned long long bytes = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const unsigned long long mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  const unsigned long long total = mib << 20;
  auto source = std::make_unique<Source>(total);
  auto pipe = std::make_unique<Pipe>();
  Sink sink;
  unsigned long long packed = 0;

  const long baseline = StatusKib("VmRSS:");

  std::thread encoder([&] {
    auto work = std::make_unique<varno::ImplodeWorkArea>();
    struct Ctx {
      Source* source;
      Pipe* pipe;
      unsigned long long* packed;
    } ctx{source.get(), pipe.get(), &packed};
    varno::implode(
        [](unsigned char* b, std::uint16_t& n, void* c) {
          return static_cast<Ctx*>(c)->source->Read(b, n);
        },
        [](const unsigned char* b, std::uint16_t& n, void* c) {
          static_cast<Ctx*>(c)->pipe->Write(b, n);
          *static_cast<Ctx*>(c)->packed += n;
        },
        work.get(), &ctx, varno::kLiteralCodingAscii, 4096);
    pipe->Close();
  });

  auto work = std::make_unique<varno::ExplodeWorkArea>();
  struct Ctx {
    Pipe* pipe;
    Sink* sink;
  } ctx{pipe.get(), &sink};
  const varno::ExplodeResult r = varno::explode(
      [](unsigned char* b, std::uint16_t& n, void* c) { return static_cast<Ctx*>(c)->pipe->Read(b, n); },
      [](const unsigned char* b, std::uint16_t& n, void* c) {
        static_cast<Ctx*>(c)->sink->hash.Add(b, n);
        static_cast<Ctx*>(c)->sink->bytes += n;
      },
      work.get(), &ctx);
  encoder.join();

  const long peak = StatusKib("VmHWM:");
  const bool same = r == varno::ExplodeResult::kComplete && sink.bytes == total &&
                    sink.hash.h == source->hash_.h;
  std::printf("stream: %llu bytes, imploded to %llu, round trip %s\n", total, packed,
              same ? "exact" : "WRONG");
  std::printf("resident: baseline %ld KiB, peak %ld KiB, growth %ld KiB (goal < 4096)\n",
              baseline, peak, peak - baseline);
  return same ? 0 : 1;
}
