#include "frontends/frontend.h"

#include <unistd.h>

#include <cstdlib>

#include "frontends/qt_module.h"
#include "frontends/silent/silent_front_end.h"
#include "frontends/text/text_front_end.h"
#include "resources/resources.h"

namespace varno {
namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

constexpr const char* kUseSilent =
    "use --frontend silent --response FILE for an unattended installation "
    "(without --response it takes every default)";

}  // namespace

FrontEndEnvironment DetectFrontEndEnvironment() {
  FrontEndEnvironment env;
  env.display = Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM");
  env.terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  env.qtBuilt = !FindQtModule().empty();
  return env;
}

std::optional<FrontEndKind> ChooseFrontEnd(const FrontEndOptions& options,
                                           const FrontEndEnvironment& env, std::string* error) {
  if (!options.responseFile.empty() && options.kind != FrontEndKind::kSilent) {
    *error = "--response is for the silent front end: add --frontend silent";
    return std::nullopt;
  }
  if (options.kind) {
    switch (*options.kind) {
      case FrontEndKind::kQt:
        if (!env.qtBuilt) {
          *error = std::string("the Qt front end is not installed; ") + kUseSilent +
                   ", or --frontend text on a terminal";
          return std::nullopt;
        }
        if (!env.display) {
          *error = std::string("no display for the Qt front end (DISPLAY is not set); ") +
                   kUseSilent;
          return std::nullopt;
        }
        return FrontEndKind::kQt;
      case FrontEndKind::kText:
        if (!env.terminal) {
          *error = std::string("the text front end needs a terminal; ") + kUseSilent;
          return std::nullopt;
        }
        return FrontEndKind::kText;
      case FrontEndKind::kSilent:
        return FrontEndKind::kSilent;
    }
  }
  if (env.display && env.qtBuilt) return FrontEndKind::kQt;
  if (env.terminal) return FrontEndKind::kText;
  *error = std::string("no display and no terminal to ask on; ") + kUseSilent;
  return std::nullopt;
}

std::unique_ptr<WindowSystemBase> CreateFrontEnd(const FrontEndOptions& options, int& argc,
                                                 char** argv, std::string* error) {
  std::optional<FrontEndKind> kind = ChooseFrontEnd(options, DetectFrontEndEnvironment(), error);
  if (!kind) return nullptr;
  std::unique_ptr<WindowSystemBase> ui;
  switch (*kind) {
    case FrontEndKind::kSilent: {
      SilentFrontEnd::Options silent;
      if (!options.responseFile.empty()) {
        if (!LoadResponses(options.responseFile, &silent.responses, error)) return nullptr;
        if (!CheckResponses(silent.responses, FindDialogTemplate, error)) return nullptr;
      }
      silent.verbose = options.verbose;
      silent.keepPaint = false;
      ui = std::make_unique<SilentFrontEnd>(std::move(silent));
      break;
    }
    case FrontEndKind::kText:
      ui = std::make_unique<TextFrontEnd>(TextFrontEnd::Options{});
      break;
    case FrontEndKind::kQt:
      ui = LoadQtFrontEnd(argc, argv, error);
      if (!ui) return nullptr;
      break;
  }
  if (!options.recordFile.empty() && !ui->StartRecording(options.recordFile, error)) {
    return nullptr;
  }
  return ui;
}

}  // namespace varno
