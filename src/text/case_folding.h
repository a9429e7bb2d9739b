// Upper case, for comparing names without regard to case: the letters of
// ASCII and of every code page a script may be written in (Latin-1 and
// Latin Extended-A, Greek, Cyrillic), by the Unicode simple case mapping.
// Letters without a single upper-case letter of their own (ß) stay as
// they are.

#ifndef VARNO_TEXT_CASE_FOLDING_H_
#define VARNO_TEXT_CASE_FOLDING_H_

#include <string>
#include <string_view>

namespace varno {

// The upper-case letter of `c`, or `c`.
char32_t UpperCase(char32_t c);

// The text with every letter upper-cased; bytes that are no UTF-8 are kept
// as they are (ASCII letters among them upper-cased).
std::string UpperCaseUtf8(std::string_view text);

}  // namespace varno

#endif  // VARNO_TEXT_CASE_FOLDING_H_
