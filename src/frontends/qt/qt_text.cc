#include "frontends/qt/qt_text.h"

namespace varno {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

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
  return FromUtf8(marked);
}

}  // namespace varno
