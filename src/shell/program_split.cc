/*
 * Cuts a command text at ".exe" by plain searching, without regard to quotes. For "APP.exe -a -b
 * -c" the executable is "APP.exe" and the parameters are "-a -b".
 */
#include "shell/program_split.h"

#include "session/message_text.h"

namespace varno {

namespace {
constexpr std::string_view kExe = ".exe";
}

std::string SplitProgramExe(std::string_view program) {
  std::size_t at = program.find(kExe);
  if (at == std::string_view::npos) return CutToBuffer(program, kProgramPartBytes);
  return CutToBuffer(program.substr(0, at + kExe.size()), kProgramPartBytes);
}

std::string SplitProgramParameters(std::string_view program) {
  for (std::size_t at = program.find(kExe); at != std::string_view::npos;
       at = program.find(kExe, at + 1)) {
    // The space need not follow ".exe" directly: "a.exe.bak x" gives the parameters "x".
    std::size_t space = program.find(' ', at + kExe.size());
    if (space == std::string_view::npos) continue;
    std::string_view rest = program.substr(space + 1);
    std::size_t firstEnd = rest.find(' ');
    if (firstEnd == std::string_view::npos) return CutToBuffer(rest, kProgramPartBytes);
    std::size_t secondEnd = rest.find(' ', firstEnd + 1);
    // When the second word is the last one, secondEnd is npos and substr takes the whole rest.
    return CutToBuffer(rest.substr(0, secondEnd), kProgramPartBytes);
  }
  return std::string();
}

}  // namespace varno
