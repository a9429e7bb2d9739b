// Starting the program that an installation names to run at its end:
// detached from the installer (its own session, no wait), Windows programs
// through wine when it is there.

#ifndef VARNO_HOST_PROGRAM_START_H_
#define VARNO_HOST_PROGRAM_START_H_

#include <string>
#include <string_view>
#include <vector>

namespace varno {

// The words of a parameter text: runs of characters between blanks and
// tabs. A double-quoted run may hold blanks (the quotes are dropped).
std::vector<std::string> SplitParameterWords(std::string_view parameters);

// Whether a file begins with "MZ", the mark of a DOS or Windows executable.
bool IsWindowsExecutable(const std::string& hostPath);

// The full path of a program found on PATH, or empty.
std::string FindOnPath(std::string_view program, const char* pathVariable);

// The argument vector that starts `hostPath` with `parameters`: a Windows
// executable goes through `winePath` when that is not empty.
std::vector<std::string> ProgramArguments(const std::string& hostPath,
                                          std::string_view parameters, bool windowsExecutable,
                                          const std::string& winePath);

// Starts argv[0] (looked up on PATH when it holds no '/') in a session of
// its own, in `workingDirectory` (the installer's when that cannot be
// entered), its standard input from /dev/null, and returns without waiting.
// Returns false when not even the detached process could be made; whether
// the program itself starts is not known here.
bool StartDetached(const std::vector<std::string>& argv, const std::string& workingDirectory);

}  // namespace varno

#endif  // VARNO_HOST_PROGRAM_START_H_
