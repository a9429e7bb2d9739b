// Little-endian fields, as the disk and icon formats the installer reads
// store their numbers (FAT, ISO 9660, Windows and OS/2 icons). The caller
// has checked that the bytes are there; these only assemble them.

#ifndef VARNO_TEXT_LITTLE_ENDIAN_H_
#define VARNO_TEXT_LITTLE_ENDIAN_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace varno {

inline std::uint32_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}
inline std::uint32_t Le32(const std::uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// The field at byte `at` of `bytes`.
inline std::uint32_t Le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return Le16(bytes.data() + at);
}
inline std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return Le32(bytes.data() + at);
}
inline std::uint32_t Le16(std::string_view bytes, std::size_t at) {
  return Le16(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at);
}
inline std::uint32_t Le32(std::string_view bytes, std::size_t at) {
  return Le32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at);
}

inline void PutLe16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLe32(std::uint8_t* p, std::uint32_t v) {
  PutLe16(p, v);
  PutLe16(p + 2, v >> 16);
}

}  // namespace varno

#endif  // VARNO_TEXT_LITTLE_ENDIAN_H_
