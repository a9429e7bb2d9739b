// The command line of varno. Every argument that begins with '-' (but "-"
// itself) is an option, wherever it stands, until "--" ends the options; an
// option we do not know is a usage error, never a name. The arguments that
// remain follow the installer's own rule: exactly two name the source
// directory (the second; the first is not used), any other number leaves it
// empty.

#ifndef VARNO_SHELL_COMMAND_LINE_H_
#define VARNO_SHELL_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/problem.h"

namespace varno {

// The source directory fits the installer's buffers up to this length.
constexpr std::size_t kMaxSourceDirectory = 130;

struct CommandLine {
  std::string frontend;  // "qt", "text", "silent" or empty (choose)
  std::string responseFile;
  std::string recordFile;
  bool verbose = false;
  bool help = false;
  bool version = false;
  std::vector<std::pair<char, std::string>> drives;  // --drive L=DIR, in order
  int codePage = 0;  // --codepage N; 0: the default
  bool list = false;          // --list [NAME]
  std::string listName;       // its NAME, empty for all
  bool json = false;          // --json: --list as one JSON document
  std::string uninstallName;  // --uninstall NAME; empty: install
  bool yes = false;           // --yes: uninstall without asking
  std::optional<std::string> destination;  // --destination PATH
  std::optional<std::string> components;   // --components LIST
  bool noExec = false;                     // --no-exec
  bool dryRun = false;                     // --dry-run
  std::string logFile;                     // --log FILE ("-": standard error)
  bool progress = false;                   // --progress
  bool quiet = false;                      // --quiet
  std::string sourceDirectory;  // empty: none named
};

// Parses argv[1..argc-1] into *out. A usage error (an unknown option, long
// or short, a missing value, a bad --drive, a --codepage that is no
// number) is invalid input.
Problem ParseCommandLine(int argc, const char* const* argv, CommandLine* out);

// The source directory the run uses: the one named, a relative one taken
// from `workingDirectory`; empty when none is named. Invalid input when it
// is longer than the installer's buffers hold.
Problem ResolveSourceDirectory(const CommandLine& line, std::string_view workingDirectory,
                               std::string* source);

// The text of --help.
std::string UsageText();

}  // namespace varno

#endif  // VARNO_SHELL_COMMAND_LINE_H_
