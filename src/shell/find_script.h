// Finding and loading the installation script, VEVEDA2.INF in the source
// directory (the current directory when there is none).

#ifndef VARNO_SHELL_FIND_SCRIPT_H_
#define VARNO_SHELL_FIND_SCRIPT_H_

#include <string>
#include <string_view>

namespace varno {

class ScriptModel;
struct Session;

inline constexpr std::string_view kScriptFileName = "VEVEDA2.INF";

// Ends a directory with a separator before a name is appended: '\', or '/'
// for a host path (which may already end in either). An empty text stays
// empty.
void EnsureDirectorySeparator(std::string& directory);

// Loads the script from `source` and makes it the session's script. On
// failure the user has been told why ("'%' not found" or "Bad INF file")
// and the result is null. Also starts the run with a clean copy state.
ScriptModel* FindAndLoadScript(Session& session, std::string_view source);

}  // namespace varno

#endif  // VARNO_SHELL_FIND_SCRIPT_H_
