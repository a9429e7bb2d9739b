// The texts of the installer's boxes are built in fixed buffers: a message
// text holds 400 bytes, a caption 80, the exit question 200 (terminator
// included). These helpers build a text and cut it at its buffer, so that a
// long argument shortens the text instead of running past its end.

#ifndef VARNO_SESSION_MESSAGE_TEXT_H_
#define VARNO_SESSION_MESSAGE_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace varno {

constexpr std::size_t kMessageTextBytes = 400;
constexpr std::size_t kCaptionBytes = 80;
constexpr std::size_t kExitQuestionBytes = 200;

// `text` cut to what a buffer of `bufferBytes` holds with its terminator.
std::string CutToBuffer(std::string_view text, std::size_t bufferBytes);

// Replaces the first '%' of `text` by the whole `argument`; later '%' stay.
// Without an argument the text is unchanged. Cut at `bufferBytes`.
std::string PutInArgument(std::string_view text, const char* argument,
                          std::size_t bufferBytes);

// Replaces the first "%s" of `format` by `value`. Cut at `bufferBytes`.
std::string FormatName(std::string_view format, std::string_view value, std::size_t bufferBytes);

}  // namespace varno

#endif  // VARNO_SESSION_MESSAGE_TEXT_H_
