/*
 * Gives fixed answers without reading any file, search path or parameter text: nothing is
 * recognised, found or started, and the argument vector holds the host path alone.
 */
#include "platform/program_start.h"

namespace varno {

std::vector<std::string> SplitParameterWords(std::string_view) { return {}; }
bool IsWindowsExecutable(const std::string&) { return false; }
std::string FindOnPath(std::string_view, const char*) { return {}; }
std::vector<std::string> ProgramArguments(const std::string& hostPath, std::string_view, bool,
                                          const std::string&) {
  return {hostPath};
}
bool StartDetached(const std::vector<std::string>&) { return false; }

}  // namespace varno
