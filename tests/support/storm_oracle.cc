/*
 * Runs a C library's implode and explode over byte vectors in memory. The library pulls input and
 * pushes output through two callbacks, which reach the vectors through the param pointer handed
 * back to them. Each call makes its own Pipe and zeroed work area, so these wrappers keep no state
 * between calls.
 */
#include "support/storm_oracle.h"

#include <algorithm>
#include <cstring>

extern "C" {
unsigned int implode(unsigned int (*read_buf)(char* buf, unsigned int* size, void* param),
                     void (*write_buf)(char* buf, unsigned int* size, void* param),
                     char* work_buf, void* param, unsigned int* type,
                     unsigned int* dsize);
unsigned int explode(unsigned int (*read_buf)(char* buf, unsigned int* size, void* param),
                     void (*write_buf)(char* buf, unsigned int* size, void* param),
                     char* work_buf, void* param);
}

namespace varno::storm {
namespace {

// Larger than either of the library's work areas on 64-bit hosts.
constexpr std::size_t kWorkArea = 64 * 1024;

struct Pipe {
  const Bytes* in;
  std::size_t pos;
  Bytes* out;
};

// Gives at most what is left, then 0 at the end of the input: with 5 bytes left and 4096 asked
// for, it returns 5, then 0.
unsigned int Read(char* buf, unsigned int* size, void* param) {
  Pipe* p = static_cast<Pipe*>(param);
  const std::size_t n = std::min<std::size_t>(*size, p->in->size() - p->pos);
  if (n > 0) std::memcpy(buf, p->in->data() + p->pos, n);
  p->pos += n;
  return static_cast<unsigned int>(n);
}

void Write(char* buf, unsigned int* size, void* param) {
  Pipe* p = static_cast<Pipe*>(param);
  p->out->insert(p->out->end(), buf, buf + *size);
}

}  // namespace

Bytes Implode(const Bytes& data, unsigned coding, unsigned dictionary_size) {
  Bytes out;
  Pipe pipe{&data, 0, &out};
  std::vector<char> work(kWorkArea);
  ::implode(Read, Write, work.data(), &pipe, &coding, &dictionary_size);
  return out;
}

// `out` must not be `stream` itself, since it is cleared before the input is read.
unsigned Explode(const Bytes& stream, Bytes* out) {
  out->clear();
  Pipe pipe{&stream, 0, out};
  std::vector<char> work(kWorkArea);
  return ::explode(Read, Write, work.data(), &pipe);
}

}  // namespace varno::storm
