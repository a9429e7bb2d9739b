/*
 * Builds a text by putting one value into a template at its first placeholder, then cuts the
 * result to the size of a fixed buffer.
 */
#include "session/message_text.h"

namespace varno {

std::string CutToBuffer(std::string_view text, std::size_t bufferBytes) {
  if (bufferBytes == 0) return std::string();
  // One byte is kept for the terminator: 80 bytes hold 79 characters.
  return std::string(text.substr(0, bufferBytes - 1));
}

std::string PutInArgument(std::string_view text, const char* argument,
                          std::size_t bufferBytes) {
  // The search comes before the insertion, so a '%' inside the argument stays as it is.
  std::size_t at = text.find('%');
  if (argument == nullptr || at == std::string_view::npos) return CutToBuffer(text, bufferBytes);
  std::string out(text.substr(0, at));
  out += argument;
  out += text.substr(at + 1);
  return CutToBuffer(out, bufferBytes);
}

std::string FormatName(std::string_view format, std::string_view value, std::size_t bufferBytes) {
  std::size_t at = format.find("%s");
  if (at == std::string_view::npos) return CutToBuffer(format, bufferBytes);
  std::string out(format.substr(0, at));
  out += value;
  out += format.substr(at + 2);
  return CutToBuffer(out, bufferBytes);
}

}  // namespace varno
