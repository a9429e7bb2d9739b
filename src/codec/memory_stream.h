// The codec's input from and output into memory: for whoever has the whole
// file in hand (the kit's small files, tests).

#ifndef VARNO_CODEC_MEMORY_STREAM_H_
#define VARNO_CODEC_MEMORY_STREAM_H_

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "codec/compressed_stream.h"

namespace varno {

// Reads `bytes`, which outlive it.
class BytesReader : public StreamReader {
 public:
  explicit BytesReader(std::string_view bytes) : bytes_(bytes) {}
  long Read(unsigned char* buffer, std::size_t count) override {
    const std::size_t n = std::min(count, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<long>(n);
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// Keeps what it is given in `bytes`.
class BytesWriter : public StreamWriter {
 public:
  bool Write(const unsigned char* data, std::size_t count) override {
    bytes.append(reinterpret_cast<const char*>(data), count);
    return true;
  }
  std::string bytes;
};

}  // namespace varno

#endif  // VARNO_CODEC_MEMORY_STREAM_H_
