#include "text/utf8.h"

namespace varno {

// *at must be below text.size(), as the lead byte is read unchecked; on failure *character keeps
// its old value.
bool NextUtf8(std::string_view text, std::size_t* at, char32_t* character) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const std::size_t start = *at;
  const unsigned char lead = byte(start);
  *at = start + 1;
  if (lead < 0x80) {
    *character = lead;
    return true;
  }
  // The sequence length and the smallest value it may carry (shorter forms
  // are over-long and refused).
  std::size_t length;
  char32_t value, least;
  // C0 and C1 could only begin over-long forms, F5 and above only values past U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return false;
  }
  if (text.size() - start < length) return false;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(start + i);
    if ((next & 0xC0) != 0x80) return false;
    // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
    value = value << 6 | (next & 0x3F);
  }
  // Some lead bytes allow bad values: E0 80 80 gives 0, ED A0 80 the surrogate 0xD800.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  *at = start + length;
  *character = value;
  return true;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // U+00E9 becomes C3 A9.
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char byte : bytes) AppendUtf8(out, static_cast<unsigned char>(byte));
  return out;
}

bool IsUtf8(std::string_view text) {
  std::size_t at = 0;
  char32_t c;
  while (at < text.size()) {
    if (!NextUtf8(text, &at, &c)) return false;
  }
  return true;
}

std::size_t Utf8Length(std::string_view text) {
  std::size_t at = 0, count = 0;
  char32_t c;
  while (at < text.size()) {
    NextUtf8(text, &at, &c);
    ++count;
  }
  return count;
}

std::string_view Utf8Prefix(std::string_view text, std::size_t characters) {
  std::size_t at = 0;
  char32_t c;
  for (std::size_t i = 0; i < characters && at < text.size(); ++i) NextUtf8(text, &at, &c);
  // The view shares the memory of `text`, which must outlive it.
  return text.substr(0, at);
}

}  // namespace varno
