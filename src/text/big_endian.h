// Big-endian fields, as PNG stores its numbers and SHA-256 reads its
// message words: the counterpart of text/little_endian.h. The caller has
// checked that the bytes are there; these only assemble them.

#ifndef VARNO_TEXT_BIG_ENDIAN_H_
#define VARNO_TEXT_BIG_ENDIAN_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace varno {

inline std::uint32_t Be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The field at byte `at` of `bytes`.
inline std::uint32_t Be32(std::string_view bytes, std::size_t at) {
  return Be32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at);
}

// Appends the four bytes of `v`, most significant first.
inline void AppendBe32(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

}  // namespace varno

#endif  // VARNO_TEXT_BIG_ENDIAN_H_
