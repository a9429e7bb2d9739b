#include "frontends/frontend.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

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

int ParseFrontEndOption(int argc, char** argv, int i, FrontEndOptions* options,
                        std::string* error) {
  std::string_view arg = argv[i];
  auto value = [&](std::string_view name, std::string* out) -> int {
    if (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
        arg[name.size()] == '=') {
      *out = std::string(arg.substr(name.size() + 1));
      return 1;
    }
    if (i + 1 >= argc) {
      *error = std::string(name) + " needs a value";
      return -1;
    }
    *out = argv[i + 1];
    return 2;
  };
  auto named = [&](std::string_view name) {
    return arg == name || (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
                           arg[name.size()] == '=');
  };
  if (arg == "--verbose") {
    options->verbose = true;
    return 1;
  }
  if (named("--frontend")) {
    std::string name;
    int used = value("--frontend", &name);
    if (used < 0) return used;
    if (name == "qt") options->kind = FrontEndKind::kQt;
    else if (name == "text") options->kind = FrontEndKind::kText;
    else if (name == "silent") options->kind = FrontEndKind::kSilent;
    else {
      *error = "unknown front end '" + name + "' (expected qt, text or silent)";
      return -1;
    }
    return used;
  }
  if (named("--response")) return value("--response", &options->responseFile);
  if (named("--record")) return value("--record", &options->recordFile);
  return 0;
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

const char* FrontEndHelp() {
  return "  --frontend qt|text|silent  how to ask: windows (the default with a display),\n"
         "                             the terminal (the default in a terminal), or not at\n"
         "                             all (unattended)\n"
         "  --response FILE            the silent front end's answers; without it every\n"
         "                             dialog takes its default, a default installation\n"
         "  --record FILE              write the answers given to a response file, for\n"
         "                             replaying with --frontend silent --response FILE\n"
         "  --verbose                  the silent front end prints every dialog it answers\n";
}

}  // namespace varno
