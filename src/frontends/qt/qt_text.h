// Texts between the installer and Qt. The installer's texts are 8-bit
// strings; on this host they are UTF-8 when they are valid UTF-8, and
// otherwise taken byte for byte as Latin-1 (a script written in an old code
// page still shows every character as something).

#ifndef VARNO_FRONTENDS_QT_QT_TEXT_H_
#define VARNO_FRONTENDS_QT_QT_TEXT_H_

#include <string>
#include <string_view>

#include <QString>

namespace varno {

QString FromBytes(std::string_view text);
std::string ToBytes(const QString& text);

// A push button's text for Qt: "~" marks the mnemonic letter, which Qt
// marks with "&"; a literal "&" is doubled so that it stays one.
QString ButtonLabel(std::string_view text);

}  // namespace varno

#endif  // VARNO_FRONTENDS_QT_QT_TEXT_H_
