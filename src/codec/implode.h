// The encoder of the imploded data format (codec/implode_codes.h), the
// counterpart of `explode`: it pulls the input through a read callback and
// hands the stream to a write callback, in bounded memory.

#ifndef VARNO_CODEC_IMPLODE_H_
#define VARNO_CODEC_IMPLODE_H_

#include <cstddef>
#include <cstdint>

#include "codec/explode.h"

namespace varno {

enum class ImplodeResult : std::uint16_t {
  kComplete = 0,           // the whole input is in the stream, end code included
  kBadDictionarySize = 1,  // dictionary size is not 1024, 2048 or 4096
  kBadLiteralCoding = 2,   // literal coding is not 0 or 1
};

// Literal codings: 0 stores each literal as 8 plain bits (any data), 1 codes
// literals with the format's fixed code for text.
inline constexpr unsigned kLiteralCodingBinary = 0;
inline constexpr unsigned kLiteralCodingAscii = 1;

// Same contracts as for `explode`: the read callback returns 0 at the end
// of the input and is not called again; the write callback takes every byte.
using ImplodeReadFn = ExplodeReadFn;
using ImplodeWriteFn = ExplodeWriteFn;

// Size of the encoder's work area: its window, match finder and parser.
// Any alignment will do.  Allocate it on the heap.
inline constexpr std::size_t kImplodeWorkAreaSize = 720 * 1024;

struct ImplodeWorkArea {
  unsigned char bytes[kImplodeWorkAreaSize];
};

// Encodes the whole input as one stream.  `workArea` points to at least
// kImplodeWorkAreaSize bytes; `context` is passed to both callbacks.
// Nothing is read or written when the arguments are refused.
ImplodeResult implode(ImplodeReadFn read, ImplodeWriteFn write, void* workArea,
                      void* context, unsigned literalCoding,
                      unsigned dictionarySize);

}  // namespace varno

#endif  // VARNO_CODEC_IMPLODE_H_
