// The commands of varno-kit. Each takes the arguments after its name and
// returns the process's exit code. Before a command runs, main has answered
// -h/--help and -V/--version and refused short options, up to the first
// "--"; a command still sees that "--".

#ifndef VARNO_TOOLS_KIT_COMMANDS_H_
#define VARNO_TOOLS_KIT_COMMANDS_H_

#include <algorithm>
#include <string>
#include <string_view>

namespace varno::kit {

// For a command with no options of its own: takes the first "--" out of its
// arguments (it says only that the names after it may begin with '-') and
// returns how many remain.
inline int WithoutEndOfOptions(int argc, char** argv) {
  char** end = argv + argc;
  char** mark = std::find_if(argv, end, [](const char* a) { return std::string_view(a) == "--"; });
  if (mark == end) return argc;
  std::rotate(mark, mark + 1, end);
  return argc - 1;
}

// A usage error of a command: "varno-kit COMMAND: PROBLEM", the command's
// usage line and where to read more, on standard error. Returns 2, the
// status of every usage error.
int UsageError(std::string_view command, std::string_view problem);

// What a usage error says of an argument a command's options do not take:
// an option that needs a value and has none, or an argument too many.
inline std::string UnexpectedArgument(std::string_view arg) {
  if (arg.starts_with("--")) return std::string(arg) + " needs a value, or is no option here";
  return "one name too many: '" + std::string(arg) + "'";
}

int Compress(int argc, char** argv);
int Expand(int argc, char** argv);
int Scramble(int argc, char** argv);
int Unscramble(int argc, char** argv);
int Dump(int argc, char** argv);
int Check(int argc, char** argv);
int Image(int argc, char** argv);
int BuildProduct(int argc, char** argv);
int New(int argc, char** argv);

}  // namespace varno::kit

#endif  // VARNO_TOOLS_KIT_COMMANDS_H_
