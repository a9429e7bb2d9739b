#include "frontends/qt/qt_text.h"

namespace varno {
namespace {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    int follow = 0;
    unsigned min = 0;
    unsigned code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      follow = 1, min = 0x80, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      follow = 2, min = 0x800, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      follow = 3, min = 0x10000, code = c & 0x07;
    } else {
      return false;
    }
    if (i + follow >= text.size()) return false;
    for (int k = 1; k <= follow; ++k) {
      const auto f = static_cast<unsigned char>(text[i + k]);
      if ((f & 0xC0) != 0x80) return false;
      code = (code << 6) | (f & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += follow + 1;
  }
  return true;
}

}  // namespace

QString FromBytes(std::string_view text) {
  const auto size = static_cast<qsizetype>(text.size());
  if (IsUtf8(text)) return QString::fromUtf8(text.data(), size);
  return QString::fromLatin1(text.data(), size);
}

std::string ToBytes(const QString& text) { return text.toUtf8().toStdString(); }

QString ButtonLabel(std::string_view text) {
  // Both marks are ASCII, so the bytes can be rewritten before decoding.
  std::string marked;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '~' && i + 1 < text.size()) {
      marked += '&';
    } else if (text[i] == '&') {
      marked += "&&";
    } else {
      marked += text[i];
    }
  }
  return FromBytes(marked);
}

}  // namespace varno
