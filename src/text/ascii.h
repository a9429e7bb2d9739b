// Small helpers on bytes read as ASCII: comparing names the way the
// installer's own keys, profile groups and setup strings are compared
// (only a to z fold), digits and blanks whatever the locale says, and the
// readable part, hexadecimal and short stable hash of names made from
// text.

#ifndef VARNO_TEXT_ASCII_H_
#define VARNO_TEXT_ASCII_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace varno {

inline char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// 0 to 9 only, whatever the locale says.
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// A blank, as profiles and setup strings separate their words: a space or a
// tab.
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The text without blanks at either end.
inline std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Whether the two are equal when a to z are taken for A to Z.
inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// A readable file-name part made from text: its ASCII letters and digits
// in lower case, each run of anything else as one '-', stopping once it
// is `most` long, with no '-' at its end. Names made from it must not
// change.
inline std::string ReadableSlug(std::string_view text, std::size_t most) {
  std::string readable;
  for (char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter || IsAsciiDigit(c)) {
      readable += AsciiLower(c);
    } else if (!readable.empty() && readable.back() != '-') {
      readable += '-';
    }
    if (readable.size() >= most) break;
  }
  while (!readable.empty() && readable.back() == '-') readable.pop_back();
  return readable;
}

// The bytes as lower-case hexadecimal, two digits a byte, in their order.
inline std::string LowerHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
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
