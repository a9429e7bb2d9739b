// Choosing and creating the front end: qt (windows on a display), text (a
// terminal) or silent (unattended, from a response file). The choice is made
// before any toolkit object exists, because a Qt program without a display
// aborts as soon as its application object is created: a display that is
// named is first tried without the toolkit (frontends/display_probe.h), and
// one that does not answer, or that the toolkit cannot set up, leaves the
// terminal to ask on. The program's command line (shell/command_line.h)
// fills the options.

#ifndef VARNO_FRONTENDS_FRONTEND_H_
#define VARNO_FRONTENDS_FRONTEND_H_

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "text/problem.h"
#include "window/window_system_base.h"

namespace varno {

enum class FrontEndKind { kQt, kText, kSilent };

struct FrontEndOptions {
  std::optional<FrontEndKind> kind;  // none: chosen from the environment
  std::string responseFile;
  bool verbose = false;
  // A control of a dialog that the command line answers (`option` names
  // it): the command line wins, so what the response file types into it
  // or selects in it is left out.
  struct GivenControl {
    std::uint16_t dialog = 0, control = 0;
    std::string option;
  };
  std::vector<GivenControl> givenControls;
  // Where the silent front end prints its boxes and notes; null: standard
  // error.
  std::ostream* messages = nullptr;
};

// What the choice depends on.
struct FrontEndEnvironment {
  bool display = false;   // a display answers, or QT_QPA_PLATFORM names a platform
  bool terminal = false;  // standard input and output are a terminal
  bool qtBuilt = false;   // the Qt front end's module is installed
  // The displays named that do not answer ("DISPLAY=:55"), when none does.
  std::string unreachableDisplay;
  // The Qt platforms to try (DisplayProbe::platforms).
  std::string platforms;
};
// `probeDisplays` false leaves the displays untried (a front end that needs
// none was asked for).
FrontEndEnvironment DetectFrontEndEnvironment(bool probeDisplays = true);

// Why no front end could be made. Each has its exit status.
enum class FrontEndFailure {
  kUsage,         // the options ask for what cannot run here (status 2)
  kWindowSystem,  // a display is named, but it does not answer or cannot be
                  // set up, and there is no terminal to ask on instead (1)
};

// Chooses the front end to run into *kind: the one asked for, or qt with a
// display when built, text on a terminal. When nothing fits, or the one
// asked for cannot run, *kind is left as it was, the Problem says to use
// --frontend silent --response FILE, and *failure says which exit status
// it is.
Problem ChooseFrontEnd(const FrontEndOptions& options, const FrontEndEnvironment& environment,
                       FrontEndKind* kind, FrontEndFailure* failure = nullptr);

struct FrontEndResult {
  std::unique_ptr<WindowSystemBase> ui;  // null on failure
  FrontEndFailure failure = FrontEndFailure::kUsage;
  Problem problem;     // why there is none
  std::string notice;  // what the user is told of the choice: the display
                       // that was given up for the terminal
  // The response file's answers that gave way to the command line's
  // ("FILE:LINE: type 100 of dialog 200 gives way to --destination").
  std::vector<std::string> overridden;
};

// Creates the chosen front end with its options applied (response file
// loaded and checked against the dialogs; a recording is the caller's, who
// opens its file: see WindowSystemBase::StartRecording). `argc` and
// `argv` go to the toolkit. When the Qt front end was chosen by itself and
// its display cannot be set up, the terminal is used if there is one.
FrontEndResult CreateFrontEnd(const FrontEndOptions& options, int& argc, char** argv);

}  // namespace varno

#endif  // VARNO_FRONTENDS_FRONTEND_H_
