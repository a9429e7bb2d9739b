// The decoder of the imploded data format: `explode` pulls the stream
// through a read callback and hands the expanded bytes to a write callback.
//
// Portable C++ with no host calls and no exceptions: setup.exe (Win32,
// mingw-w64) builds this file as it is.  The format itself is described in
// codec/implode_codes.h.

#ifndef VARNO_CODEC_EXPLODE_H_
#define VARNO_CODEC_EXPLODE_H_

#include <cstddef>
#include <cstdint>

namespace varno {

// Result of `explode`.  Each code has one meaning.
enum class ExplodeResult : std::uint16_t {
  kComplete = 0,            // decoded up to the end code
  kBadDictionarySize = 1,   // second header byte is not 4, 5 or 6
  kBadLiteralCoding = 2,    // first header byte is not 0 or 1
  kBadData = 3,             // an invalid code, or a distance before the start
  kInputEnded = 4,          // the input ran out before the end code
};

// Places at most `count` bytes of input in `buffer` and returns how many it
// placed; 0 means there is no more input (end of file, error or cancel).
// Once it has returned 0 it is not called again.  A return above `count` is
// treated as `count`.
using ExplodeReadFn = std::uint16_t (*)(unsigned char* buffer,
                                        std::uint16_t& count, void* context);

// Takes exactly `count` bytes of output from `buffer`; the return value is
// not used.  Chunks arrive in stream order, 1 to 65535 bytes each.
using ExplodeWriteFn = void (*)(const unsigned char* buffer,
                                std::uint16_t& count, void* context);

// Size of the work area the caller hands to `explode`: the traditional
// 12574 bytes.  Any alignment will do; the decoder keeps all of its state
// there (its code tables are constant data) and needs nothing else.
inline constexpr std::size_t kExplodeWorkAreaSize = 12574;

// A ready-made work area for callers that want a type (stack or new).
struct ExplodeWorkArea {
  unsigned char bytes[kExplodeWorkAreaSize];
};

// Decodes one imploded stream.  `workArea` points to at least
// kExplodeWorkAreaSize bytes, owned by the caller for the duration of the
// call; their contents on entry do not matter.  `context` is passed to both
// callbacks unchanged.  Bytes after the end code are never requested beyond
// the decoder's input buffer and are ignored.
ExplodeResult explode(ExplodeReadFn read, ExplodeWriteFn write,
                      void* workArea, void* context);

}  // namespace varno

#endif  // VARNO_CODEC_EXPLODE_H_
