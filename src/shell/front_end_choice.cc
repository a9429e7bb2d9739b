/*
 * Picks the front end from the options and the facts the caller gathered, then refuses options
 * that do not suit the pick.
 */
#include "shell/front_end_choice.h"

#include "shell/command_line.h"

namespace varno {

bool ChooseFrontEnd(const CommandLine& line, const FrontEndFacts& facts, FrontEndKind* kind,
                    std::string* error) {
  if (line.frontend == "qt") {
    // An explicit "qt" is checked only for being built in, not for a display.
    if (!facts.qtBuilt) {
      *error = "this varno was built without the Qt front end; use --frontend text or silent";
      return false;
    }
    *kind = FrontEndKind::kQt;
  } else if (line.frontend == "text") {
    *kind = FrontEndKind::kText;
  } else if (line.frontend == "silent") {
    *kind = FrontEndKind::kSilent;
  } else if (!line.responseFile.empty()) {
    // A response file only means something unattended.
    *kind = FrontEndKind::kSilent;
  } else if (facts.qtBuilt && facts.display) {
    *kind = FrontEndKind::kQt;
  } else if (facts.terminal) {
    *kind = FrontEndKind::kText;
  } else {
    *error =
        "no display and no terminal to ask on; to install unattended use "
        "--frontend silent --response FILE (or --frontend silent alone for the defaults)";
    return false;
  }
  // Reached only with an explicit qt or text, since a response file alone has already chosen
  // silent.
  if (*kind != FrontEndKind::kSilent && !line.responseFile.empty()) {
    *error = "--response is for the silent front end (--frontend silent)";
    return false;
  }
  // This also refuses --response with --record and no --frontend, because the response file made
  // the run silent.
  if (*kind == FrontEndKind::kSilent && !line.recordFile.empty()) {
    *error = "--record is for the text and qt front ends; the silent one has no user to record";
    return false;
  }
  return true;
}

}  // namespace varno
