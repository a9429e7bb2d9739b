// Texts between the window model and Qt: the model's texts are UTF-8 (the
// window layer converts the script's code page).

#ifndef VARNO_FRONTENDS_QT_QT_TEXT_H_
#define VARNO_FRONTENDS_QT_QT_TEXT_H_

#include <string>
#include <string_view>

#include <QString>

namespace varno {

QString FromUtf8(std::string_view text);
std::string ToUtf8(const QString& text);

// A push button's text for Qt: "~" marks the mnemonic letter, which Qt
// marks with "&"; a literal "&" is doubled so that it stays one.
QString ButtonLabel(std::string_view text);

}  // namespace varno

#endif  // VARNO_FRONTENDS_QT_QT_TEXT_H_
