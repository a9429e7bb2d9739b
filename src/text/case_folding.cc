#include "text/case_folding.h"

#include "text/utf8.h"

namespace varno {
namespace {

// Lower-case letters from `first` to `last`, every `stride`-th one, whose
// upper case lies `delta` away; in order, for the early stop.
struct CaseRange {
  char32_t first, last;
  int delta;
  int stride;
};

constexpr CaseRange kRanges[] = {
    {0x0061, 0x007A, -32, 1},   // a-z
    {0x00B5, 0x00B5, 743, 1},   // micro sign µ -> Greek Μ
    {0x00E0, 0x00F6, -32, 1},   // à-ö
    {0x00F8, 0x00FE, -32, 1},   // ø-þ
    {0x00FF, 0x00FF, 121, 1},   // ÿ -> Ÿ
    {0x0101, 0x012F, -1, 2},    // ā ... į
    {0x0131, 0x0131, -232, 1},  // dotless ı -> I
    {0x0133, 0x0137, -1, 2},    // ĳ ĵ ķ
    {0x013A, 0x0148, -1, 2},    // ĺ ... ň
    {0x014B, 0x0177, -1, 2},    // ŋ ... ŷ
    {0x017A, 0x017E, -1, 2},    // ź ż ž
    {0x0192, 0x0192, -1, 1},    // ƒ
    {0x03AC, 0x03AC, -38, 1},   // ά
    {0x03AD, 0x03AF, -37, 1},   // έ ή ί
    {0x03B1, 0x03C1, -32, 1},   // α-ρ
    {0x03C2, 0x03C2, -31, 1},   // final ς -> Σ
    {0x03C3, 0x03CB, -32, 1},   // σ-ϋ
    {0x03CC, 0x03CC, -64, 1},   // ό
    {0x03CD, 0x03CE, -63, 1},   // ύ ώ
    {0x0430, 0x044F, -32, 1},   // а-я
    {0x0450, 0x045F, -80, 1},   // ѐ-џ
    {0x0491, 0x0491, -1, 1},    // ґ
};

}  // namespace

char32_t UpperCase(char32_t c) {
  for (const CaseRange& r : kRanges) {
    if (c < r.first) break;
    if (c <= r.last && (c - r.first) % static_cast<char32_t>(r.stride) == 0) {
      return static_cast<char32_t>(static_cast<int>(c) + r.delta);
    }
  }
  return c;
}

std::string UpperCaseUtf8(std::string_view text) {
  // Names are mostly ASCII: their letters are changed in place in a copy,
  // and only from the first other byte on is the text read character by
  // character (a letter's upper case may take another number of bytes).
  std::string out(text);
  std::size_t at = 0;
  while (at < out.size() && static_cast<unsigned char>(out[at]) < 0x80) {
    if (out[at] >= 'a' && out[at] <= 'z') out[at] = static_cast<char>(out[at] - 'a' + 'A');
    ++at;
  }
  if (at == out.size()) return out;
  out.resize(at);
  while (at < text.size()) {
    const std::size_t start = at;
    const char byte = text[at];
    if (static_cast<unsigned char>(byte) < 0x80) {
      out += byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
      ++at;
      continue;
    }
    char32_t c;
    if (NextUtf8(text, &at, &c)) {
      AppendUtf8(out, UpperCase(c));
    } else {
      const char byte = text[start];
      out += byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
    }
  }
  return out;
}

}  // namespace varno
