// UTF-8, the text of the host and of every front end: decoding one
// character at a time, encoding, counting and cutting by characters.
// Bytes that are no UTF-8 are never dropped silently: the decoder says so,
// and callers decide (CodePage::FromUtf8 substitutes them).

#ifndef VARNO_TEXT_UTF8_H_
#define VARNO_TEXT_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace varno {

// Decodes the character at text[*at] and moves *at past it. False for a
// byte that starts no well-formed character (a stray continuation byte, a
// truncated or over-long sequence, a surrogate, a value past U+10FFFF);
// *at then moves past that one byte.
bool NextUtf8(std::string_view text, std::size_t* at, char32_t* character);

// Appends the UTF-8 form of a character (U+0000 to U+10FFFF, no surrogate).
void AppendUtf8(std::string& out, char32_t character);

// The UTF-8 form of 8-bit text read as Latin-1: each byte is the code
// point of the same value, so that no byte is lost whatever the text is.
std::string Latin1ToUtf8(std::string_view bytes);

// Whether the whole text is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// The number of characters, a byte that is no UTF-8 counting as one.
std::size_t Utf8Length(std::string_view text);

// The first `characters` characters of the text (all of it when shorter),
// never cutting a character in two.
std::string_view Utf8Prefix(std::string_view text, std::size_t characters);

}  // namespace varno

#endif  // VARNO_TEXT_UTF8_H_
