// The commands of varno-kit. Each takes the arguments after its name and
// returns the process's exit code. Before a command runs, main has answered
// -h/--help and -V/--version and refused the options that the command's
// table does not name, up to the first "--"; a command still sees that "--".

#ifndef VARNO_TOOLS_KIT_COMMANDS_H_
#define VARNO_TOOLS_KIT_COMMANDS_H_

#include <algorithm>
#include <span>
#include <string_view>

#include "kit/kit_options.h"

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

int Compress(int argc, char** argv);
int Expand(int argc, char** argv);
int Scramble(int argc, char** argv);
int Unscramble(int argc, char** argv);
int Dump(int argc, char** argv);
int Check(int argc, char** argv);
int Image(int argc, char** argv);
int BuildProduct(int argc, char** argv);
int New(int argc, char** argv);

// The option tables of the commands that have options.
std::span<const OptionName> CompressOptions();
std::span<const OptionName> DumpOptions();
std::span<const OptionName> CheckOptions();
std::span<const OptionName> ImageOptions();

}  // namespace varno::kit

#endif  // VARNO_TOOLS_KIT_COMMANDS_H_
