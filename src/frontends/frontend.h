// Choosing and creating the front end: qt (windows on a display), text (a
// terminal) or silent (unattended, from a response file). The choice is made
// before any toolkit object exists, because a Qt program without a display
// aborts as soon as its application object is created. The program's
// command line (shell/command_line.h) fills the options.

#ifndef VARNO_FRONTENDS_FRONTEND_H_
#define VARNO_FRONTENDS_FRONTEND_H_

#include <memory>
#include <optional>
#include <string>

#include "window/window_system_base.h"

namespace varno {

enum class FrontEndKind { kQt, kText, kSilent };

struct FrontEndOptions {
  std::optional<FrontEndKind> kind;  // none: chosen from the environment
  std::string responseFile;
  std::string recordFile;
  bool verbose = false;
};

// What the choice depends on.
struct FrontEndEnvironment {
  bool display = false;   // DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM set
  bool terminal = false;  // standard input and output are a terminal
  bool qtBuilt = false;   // the Qt front end's module is installed
};
FrontEndEnvironment DetectFrontEndEnvironment();

// The front end to run: the one asked for, or qt with a display when built,
// text on a terminal. None (with *error saying to use --frontend silent
// --response FILE) when nothing fits, or when the one asked for cannot run.
std::optional<FrontEndKind> ChooseFrontEnd(const FrontEndOptions& options,
                                           const FrontEndEnvironment& environment,
                                           std::string* error);

// Creates the chosen front end with its options applied (response file
// loaded and checked against the dialogs, recording started). Null with
// *error on failure. `argc` and `argv` go to the toolkit (Qt may take its
// own options out of them).
std::unique_ptr<WindowSystemBase> CreateFrontEnd(const FrontEndOptions& options, int& argc,
                                                 char** argv, std::string* error);

}  // namespace varno

#endif  // VARNO_FRONTENDS_FRONTEND_H_
