// printf-style formatting into a std::string, for the short messages that
// carry a number or two (a damaged image's field, a size beyond a limit).
// The text is cut at 199 bytes: a message never needs more.

#ifndef VARNO_TEXT_PRINTF_H_
#define VARNO_TEXT_PRINTF_H_

#include <cstdio>
#include <string>

namespace varno {

template <typename... Args>
std::string Printf(const char* format, Args... args) {
  char text[200];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace varno

#endif  // VARNO_TEXT_PRINTF_H_
