/*
 * Picks the front end for a run and builds it. CreateFrontEnd detects what the environment offers,
 * lets ChooseFrontEnd weigh that against the options, and only then loads the Qt module or
 * constructs the text or silent front end. Detection must come first, because the choice itself
 * looks at nothing but its arguments. A Qt front end that fails to load can still turn into the
 * text one, provided nobody asked for Qt by name. Failures travel back as a Problem together with
 * a FrontEndFailure, and the result then has no `ui`.
 */
#include "frontends/frontend.h"

#include <unistd.h>

#include <utility>

#include "frontends/display_probe.h"
#include "frontends/qt_module.h"
#include "frontends/silent/silent_front_end.h"
#include "frontends/text/text_front_end.h"
#include "resources/resources.h"

namespace varno {
namespace {

// Worded to follow a reason and "; ", hence the lower-case start.
constexpr const char* kUseSilent =
    "use --frontend silent --response FILE for an unattended installation "
    "(without --response it takes every default)";

// No front end: `problem`, of the exit status `why`.
Problem Fail(FrontEndFailure why, Problem problem, FrontEndFailure* failure) {
  // Callers may pass no `failure`: ChooseFrontEnd defaults it to null.
  if (failure) *failure = why;
  return problem;
}

}  // namespace

FrontEndEnvironment DetectFrontEndEnvironment(bool probeDisplays) {
  FrontEndEnvironment env;
  if (probeDisplays) {
    DisplayProbe probe = ProbeDisplays(DisplayEnvironmentOfProcess());
    env.display = !probe.platforms.empty();
    env.platforms = std::move(probe.platforms);
    // Kept only when no display answers: a dead DISPLAY beside a live Wayland socket is not
    // reported.
    if (!env.display) env.unreachableDisplay = std::move(probe.unreachable);
  }
  // Both ends have to be a terminal: with output piped, as in "varno | cat", this is false.
  env.terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  env.qtBuilt = !FindQtModule().empty();
  return env;
}

Problem ChooseFrontEnd(const FrontEndOptions& options, const FrontEndEnvironment& env,
                       FrontEndKind* kind, FrontEndFailure* failure) {
  using F = FrontEndFailure;
  // The one place that writes *kind, so every failing path leaves it untouched.
  auto chosen = [&](FrontEndKind k) {
    *kind = k;
    return Problem();
  };
  // An empty `kind` also compares unequal to kSilent, so a response file without --frontend is
  // refused too, rather than silently ignored.
  if (!options.responseFile.empty() && options.kind != FrontEndKind::kSilent) {
    return Fail(F::kUsage,
                Problem::InvalidInput("--response is for the silent front end: add --frontend silent"),
                failure);
  }
  // For example "no display answers (DISPLAY=:55)"; it stays empty when a display answers or none
  // was named, and the tests below rely on that.
  const std::string unreachable =
      env.unreachableDisplay.empty() ? "" : "no display answers (" + env.unreachableDisplay + ")";
  if (options.kind) {
    switch (*options.kind) {
      case FrontEndKind::kQt:
        if (!env.qtBuilt) {
          return Fail(F::kUsage,
                      Problem::NotFound(std::string("the Qt front end is not installed; ") +
                                        kUseSilent + ", or --frontend text on a terminal"),
                      failure);
        }
        // Tested before the plain lack of a display, since a named display that is dead has a
        // different exit status from one never named.
        if (!env.display && !unreachable.empty()) {
          return Fail(F::kWindowSystem, Problem::NotFound(unreachable + "; " + kUseSilent),
                      failure);
        }
        if (!env.display) {
          return Fail(F::kUsage,
                      Problem::NotFound(
                          std::string("no display for the Qt front end (DISPLAY is not set); ") +
                          kUseSilent),
                      failure);
        }
        return chosen(FrontEndKind::kQt);
      case FrontEndKind::kText:
        if (!env.terminal) {
          return Fail(F::kUsage,
                      Problem::NotFound(std::string("the text front end needs a terminal; ") +
                                        kUseSilent),
                      failure);
        }
        return chosen(FrontEndKind::kText);
      case FrontEndKind::kSilent:
        return chosen(FrontEndKind::kSilent);
    }
  }
  // Qt needs both the display and the module; with either missing the terminal is next.
  if (env.display && env.qtBuilt) return chosen(FrontEndKind::kQt);
  if (env.terminal) return chosen(FrontEndKind::kText);
  if (!unreachable.empty()) {
    return Fail(F::kWindowSystem,
                Problem::NotFound(unreachable + " and there is no terminal to ask on; " +
                                  kUseSilent),
                failure);
  }
  return Fail(F::kUsage,
              Problem::NotFound(std::string("no display and no terminal to ask on; ") + kUseSilent),
              failure);
}

namespace {

// Leaves out the actions on the controls the command line answers, and
// names each.
void GiveWayToTheCommandLine(const std::vector<FrontEndOptions::GivenControl>& given,
                             Responses& responses, std::vector<std::string>* overridden) {
  // Indexed by the action's kind, so the order has to match ResponseAction's enumeration.
  static const char* const kVerbs[] = {"type", "select", "deselect", "press"};
  for (DialogAnswer& answer : responses.dialogs) {
    std::vector<ResponseAction> kept;
    for (ResponseAction& action : answer.actions) {
      const FrontEndOptions::GivenControl* by = nullptr;
      for (const auto& g : given) {
        // No break: if a control is given twice, the last option is the one named in the message.
        if (g.dialog == answer.dialog && g.control == action.control) by = &g;
      }
      // A press is kept even on a control the command line answers, because it moves the dialog on
      // rather than filling in a value.
      if (by == nullptr || action.kind == ResponseAction::kPress) {
        kept.push_back(std::move(action));
        continue;
      }
      overridden->push_back(responses.fileName + ":" + std::to_string(action.sourceLine) + ": " +
                            kVerbs[action.kind] + " " + std::to_string(action.control) +
                            " of dialog " + std::to_string(answer.dialog) + " gives way to " +
                            by->option);
    }
    answer.actions = std::move(kept);
  }
}

}  // namespace

FrontEndResult CreateFrontEnd(const FrontEndOptions& options, int& argc, char** argv) {
  FrontEndResult result;
  // Asking for text or silent skips the probe; `display` then stays false, which those two choices
  // never look at.
  const bool needsDisplay = !options.kind || *options.kind == FrontEndKind::kQt;
  const FrontEndEnvironment env = DetectFrontEndEnvironment(needsDisplay);
  FrontEndKind kind = FrontEndKind::kSilent;
  result.problem = ChooseFrontEnd(options, env, &kind, &result.failure);
  if (!result.problem.ok()) return result;
  if (kind == FrontEndKind::kQt) {
    result.problem = LoadQtFrontEnd(argc, argv, &result.ui, env.platforms, &result.failure);
    if (!result.ui) {
      // Chosen, not asked for: the terminal serves when the windows cannot.
      if (options.kind || !env.terminal) return result;
      result.notice = result.problem.message() + "; the terminal is used instead";
      // Cleared so that the caller sees success; the reason lives on in `notice`, and the new
      // `kind` makes the switch below build the text front end.
      result.problem = Problem();
      kind = FrontEndKind::kText;
    }
  } else if (kind == FrontEndKind::kText && !options.kind && !env.unreachableDisplay.empty()) {
    result.notice = "no display answers (" + env.unreachableDisplay +
                    "); the terminal is used instead";
  }
  switch (kind) {
    case FrontEndKind::kSilent: {
      SilentFrontEnd::Options silent;
      result.failure = FrontEndFailure::kUsage;
      if (!options.responseFile.empty()) {
        Problem problem = LoadResponses(options.responseFile, &silent.responses);
        if (problem.ok()) problem = CheckResponses(silent.responses, FindDialogTemplate);
        if (!problem.ok()) {
          result.problem = problem;
          return result;
        }
        // Done after the check, so actions about to be dropped are still checked against the
        // dialogs.
        GiveWayToTheCommandLine(options.givenControls, silent.responses, &result.overridden);
      }
      silent.verbose = options.verbose;
      silent.err = options.messages;
      silent.keepPaint = false;
      result.ui = std::make_unique<SilentFrontEnd>(std::move(silent));
      break;
    }
    case FrontEndKind::kText:
      result.ui = std::make_unique<TextFrontEnd>(TextFrontEnd::Options{});
      break;
    case FrontEndKind::kQt:
      break;  // loaded above
  }
  return result;
}

}  // namespace varno
