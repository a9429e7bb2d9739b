// Runs our decoder on byte vectors, with the input handed over in chunks of
// a chosen size so that tests can exercise the decoder's refills.

#ifndef VARNO_TESTS_CODEC_CODEC_IO_H_
#define VARNO_TESTS_CODEC_CODEC_IO_H_

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "codec/explode.h"
#include "codec/implode.h"

namespace varno::codec_io {

using Bytes = std::vector<unsigned char>;

// Serves as the context of both callbacks: the codec hands the pointer back on each call, so one
// Pipe holds the state of a single run. `in` is borrowed and must outlive that run.
struct Pipe {
  const Bytes* in = nullptr;
  std::size_t pos = 0;
  std::size_t chunk = 0;  // most bytes per read; 0 = as many as asked
  Bytes out;
  // Counts the calls that come after a read has returned 0; that first empty read sets `ended`
  // last, so it is not counted itself.
  std::size_t reads_after_end = 0;
  bool ended = false;
};

inline std::uint16_t ReadPipe(unsigned char* buffer, std::uint16_t& count, void* context) {
  Pipe* p = static_cast<Pipe*>(context);
  if (p->ended) ++p->reads_after_end;
  std::size_t n = std::min<std::size_t>(count, p->in->size() - p->pos);
  // With 10 bytes left, requests of 2048 and chunk 7, the reads return 7, then 3, then 0.
  if (p->chunk != 0) n = std::min(n, p->chunk);
  // An empty vector may give a null data(), which memcpy must not get even for 0 bytes.
  if (n > 0) std::memcpy(buffer, p->in->data() + p->pos, n);
  p->pos += n;
  if (n == 0) p->ended = true;
  return static_cast<std::uint16_t>(n);
}

inline void WritePipe(const unsigned char* buffer, std::uint16_t& count, void* context) {
  Pipe* p = static_cast<Pipe*>(context);
  p->out.insert(p->out.end(), buffer, buffer + count);
}

// `out` is replaced whatever the result, so after a failure it holds what was written before the
// decoder stopped.
inline ExplodeResult Explode(const Bytes& stream, Bytes* out, std::size_t chunk = 0) {
  Pipe pipe;
  pipe.in = &stream;
  pipe.chunk = chunk;
  auto work = std::make_unique<ExplodeWorkArea>();
  const ExplodeResult r = explode(ReadPipe, WritePipe, work.get(), &pipe);
  *out = std::move(pipe.out);
  return r;
}

inline ImplodeResult Implode(const Bytes& data, unsigned coding, unsigned dictionary_size,
                             Bytes* stream, std::size_t chunk = 0) {
  Pipe pipe;
  pipe.in = &data;
  pipe.chunk = chunk;
  auto work = std::make_unique<ImplodeWorkArea>();
  const ImplodeResult r =
      implode(ReadPipe, WritePipe, work.get(), &pipe, coding, dictionary_size);
  *stream = std::move(pipe.out);
  return r;
}

inline Bytes Implode(const Bytes& data, unsigned coding, unsigned dictionary_size) {
  Bytes stream;
  Implode(data, coding, dictionary_size, &stream);
  return stream;
}

}  // namespace varno::codec_io

#endif  // VARNO_TESTS_CODEC_CODEC_IO_H_
