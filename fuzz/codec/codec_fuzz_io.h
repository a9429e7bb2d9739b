// Memory-backed callbacks for the codec's fuzz targets.

#ifndef VARNO_FUZZ_CODEC_CODEC_FUZZ_IO_H_
#define VARNO_FUZZ_CODEC_CODEC_FUZZ_IO_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace varno::fuzz {

// Borrows the input, which must outlive the Pipe, and owns the output. Read keeps pos at or below
// size, so the subtraction there cannot wrap.
struct Pipe {
  Pipe(const std::uint8_t* d, std::size_t n) : data(d), size(n) {}
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;
  std::size_t chunk = 0;  // most bytes per read; 0 = as many as asked
  std::vector<unsigned char> out;
};

// Returns the smallest of what is left, count and a nonzero chunk; 10 bytes with chunk 4 arrive as
// 4, 4, 2, then 0 for the end.
inline std::uint16_t Read(unsigned char* buffer, std::uint16_t& count, void* context) {
  Pipe* p = static_cast<Pipe*>(context);
  std::size_t n = p->size - p->pos;
  if (n > count) n = count;
  if (p->chunk != 0 && n > p->chunk) n = p->chunk;
  // An empty input may come with a null pointer, which memcpy must not be given.
  if (n > 0) std::memcpy(buffer, p->data + p->pos, n);
  p->pos += n;
  return static_cast<std::uint16_t>(n);
}

inline void Write(const unsigned char* buffer, std::uint16_t& count, void* context) {
  Pipe* p = static_cast<Pipe*>(context);
  p->out.insert(p->out.end(), buffer, buffer + count);
}

}  // namespace varno::fuzz

#endif  // VARNO_FUZZ_CODEC_CODEC_FUZZ_IO_H_
