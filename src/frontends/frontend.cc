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

constexpr const char* kUseSilent =
    "use --frontend silent --response FILE for an unattended installation "
    "(without --response it takes every default)";

std::optional<FrontEndKind> Fail(FrontEndFailure why, std::string text, std::string* error,
                                 FrontEndFailure* failure) {
  *error = std::move(text);
  if (failure) *failure = why;
  return std::nullopt;
}

}  // namespace

FrontEndEnvironment DetectFrontEndEnvironment(bool probeDisplays) {
  FrontEndEnvironment env;
  if (probeDisplays) {
    DisplayProbe probe = ProbeDisplays(DisplayEnvironmentOfProcess());
    env.display = !probe.platforms.empty();
    env.platforms = std::move(probe.platforms);
    if (!env.display) env.unreachableDisplay = std::move(probe.unreachable);
  }
  env.terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  env.qtBuilt = !FindQtModule().empty();
  return env;
}

std::optional<FrontEndKind> ChooseFrontEnd(const FrontEndOptions& options,
                                           const FrontEndEnvironment& env, std::string* error,
                                           FrontEndFailure* failure) {
  using F = FrontEndFailure;
  if (!options.responseFile.empty() && options.kind != FrontEndKind::kSilent) {
    return Fail(F::kUsage, "--response is for the silent front end: add --frontend silent", error,
                failure);
  }
  const std::string unreachable =
      env.unreachableDisplay.empty() ? "" : "no display answers (" + env.unreachableDisplay + ")";
  if (options.kind) {
    switch (*options.kind) {
      case FrontEndKind::kQt:
        if (!env.qtBuilt) {
          return Fail(F::kUsage,
                      std::string("the Qt front end is not installed; ") + kUseSilent +
                          ", or --frontend text on a terminal",
                      error, failure);
        }
        if (!env.display && !unreachable.empty()) {
          return Fail(F::kWindowSystem, unreachable + "; " + kUseSilent, error, failure);
        }
        if (!env.display) {
          return Fail(F::kUsage,
                      std::string("no display for the Qt front end (DISPLAY is not set); ") +
                          kUseSilent,
                      error, failure);
        }
        return FrontEndKind::kQt;
      case FrontEndKind::kText:
        if (!env.terminal) {
          return Fail(F::kUsage, std::string("the text front end needs a terminal; ") + kUseSilent,
                      error, failure);
        }
        return FrontEndKind::kText;
      case FrontEndKind::kSilent:
        return FrontEndKind::kSilent;
    }
  }
  if (env.display && env.qtBuilt) return FrontEndKind::kQt;
  if (env.terminal) return FrontEndKind::kText;
  if (!unreachable.empty()) {
    return Fail(F::kWindowSystem,
                unreachable + " and there is no terminal to ask on; " + kUseSilent, error,
                failure);
  }
  return Fail(F::kUsage, std::string("no display and no terminal to ask on; ") + kUseSilent, error,
              failure);
}

namespace {

// Leaves out the actions on the controls the command line answers, and
// names each.
void GiveWayToTheCommandLine(const std::vector<FrontEndOptions::GivenControl>& given,
                             Responses& responses, std::vector<std::string>* overridden) {
  static const char* const kVerbs[] = {"type", "select", "deselect", "press"};
  for (DialogAnswer& answer : responses.dialogs) {
    std::vector<ResponseAction> kept;
    for (ResponseAction& action : answer.actions) {
      const FrontEndOptions::GivenControl* by = nullptr;
      for (const auto& g : given) {
        if (g.dialog == answer.dialog && g.control == action.control) by = &g;
      }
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
  const bool needsDisplay = !options.kind || *options.kind == FrontEndKind::kQt;
  const FrontEndEnvironment env = DetectFrontEndEnvironment(needsDisplay);
  std::optional<FrontEndKind> kind = ChooseFrontEnd(options, env, &result.error, &result.failure);
  if (!kind) return result;
  if (*kind == FrontEndKind::kQt) {
    result.ui = LoadQtFrontEnd(argc, argv, &result.error, env.platforms, &result.failure);
    if (!result.ui) {
      // Chosen, not asked for: the terminal serves when the windows cannot.
      if (options.kind || !env.terminal) return result;
      result.notice = result.error + "; the terminal is used instead";
      result.error.clear();
      kind = FrontEndKind::kText;
    }
  } else if (*kind == FrontEndKind::kText && !options.kind && !env.unreachableDisplay.empty()) {
    result.notice = "no display answers (" + env.unreachableDisplay +
                    "); the terminal is used instead";
  }
  switch (*kind) {
    case FrontEndKind::kSilent: {
      SilentFrontEnd::Options silent;
      result.failure = FrontEndFailure::kUsage;
      if (!options.responseFile.empty()) {
        Problem problem = LoadResponses(options.responseFile, &silent.responses);
        if (problem.ok()) problem = CheckResponses(silent.responses, FindDialogTemplate);
        if (!problem.ok()) {
          result.error = problem.message();
          return result;
        }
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
  if (!options.recordFile.empty()) {
    if (Problem started = result.ui->StartRecording(options.recordFile); !started.ok()) {
      result.error = started.message();
      result.ui.reset();
      result.failure = FrontEndFailure::kUsage;
    }
  }
  return result;
}

}  // namespace varno
