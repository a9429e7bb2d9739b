// Small helpers on bytes read as ASCII: comparing names the way the
// installer's own keys, profile groups and setup strings are compared
// (only a to z fold), and a short stable hash for names made from text.

#ifndef VARNO_TEXT_ASCII_H_
#define VARNO_TEXT_ASCII_H_

#include <cstdint>
#include <string_view>

namespace varno {

inline char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the two are equal when a to z are taken for A to Z.
inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// The 32-bit FNV-1a hash of the bytes: the same bytes always give the same
// value, on every machine (names made from it must not change).
inline std::uint32_t Fnv1a(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  for (char c : bytes) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace varno

#endif  // VARNO_TEXT_ASCII_H_
