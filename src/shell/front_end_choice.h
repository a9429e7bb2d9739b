// Which front end a run uses: the one asked for with --frontend, else the
// GUI when a display is there and the GUI is built, else the text front end
// on a terminal. Without either the user is told to run unattended.

#ifndef VARNO_SHELL_FRONT_END_CHOICE_H_
#define VARNO_SHELL_FRONT_END_CHOICE_H_

#include <string>

namespace varno {

struct CommandLine;

enum class FrontEndKind { kQt, kText, kSilent };

struct FrontEndFacts {
  bool qtBuilt = false;
  bool display = false;   // DISPLAY or WAYLAND_DISPLAY is set
  bool terminal = false;  // standard input and output are terminals
};

// The front end to use, or false with `error` set: none fits, or an option
// is given to a front end that has no use for it.
bool ChooseFrontEnd(const CommandLine& line, const FrontEndFacts& facts, FrontEndKind* kind,
                    std::string* error);

}  // namespace varno

#endif  // VARNO_SHELL_FRONT_END_CHOICE_H_
