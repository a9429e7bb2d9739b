// Splitting the text of the program that a completed installation starts
// into its executable and its parameters. The executable ends at the first
// ".exe" (lower case only); at most two words after it are passed on.

#ifndef VARNO_SHELL_PROGRAM_SPLIT_H_
#define VARNO_SHELL_PROGRAM_SPLIT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace varno {

// The program text is handled in 256 bytes, each part split from it in 512.
constexpr std::size_t kProgramTextBytes = 256;
constexpr std::size_t kProgramPartBytes = 512;

// The text up to and including the first ".exe". A text without ".exe" is
// taken whole: a program of the host need not end in ".exe".
std::string SplitProgramExe(std::string_view program);

// After the first ".exe" that some space follows: from the character after
// that space, the first word, the one character after it and the second
// word. Empty when no ".exe" is followed by a space.
std::string SplitProgramParameters(std::string_view program);

}  // namespace varno

#endif  // VARNO_SHELL_PROGRAM_SPLIT_H_
