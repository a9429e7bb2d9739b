// varno: installs a product from its distribution directory. The command
// line is read here, the front end and the host are set up, and the run
// itself is RunInstaller's.

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "frontends/silent/silent_front_end.h"
#ifdef VARNO_HAVE_TEXT
#include "frontends/text/text_front_end.h"
#endif
#include "platform/drive_map.h"
#include "platform/posix_host.h"
#include "platform/window_response.h"
#include "platform/window_system_base.h"
#include "shell/command_line.h"
#include "shell/front_end_choice.h"
#include "shell/program.h"
#include "shell/session.h"

#ifndef VARNO_VERSION
#define VARNO_VERSION "unknown"
#endif

namespace varno {
namespace {

constexpr int kUsageError = 2;
constexpr int kStartupFailure = 1;

int UsageError(const std::string& what) {
  std::cerr << "varno: " << what << "\nTry 'varno --help'.\n";
  return kUsageError;
}

std::string WorkingDirectory() {
  std::string buffer(4096, '\0');
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return "/";
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

std::unique_ptr<WindowSystemBase> MakeFrontEnd(FrontEndKind kind, const CommandLine& line,
                                               std::string* error) {
  switch (kind) {
    case FrontEndKind::kSilent: {
      SilentFrontEnd::Options options;
      options.verbose = line.verbose;
      if (!line.responseFile.empty() &&
          !LoadResponses(line.responseFile, &options.responses, error)) {
        return nullptr;
      }
      return std::make_unique<SilentFrontEnd>(std::move(options));
    }
    case FrontEndKind::kText:
#ifdef VARNO_HAVE_TEXT
      return std::make_unique<TextFrontEnd>(TextFrontEnd::Options{});
#else
      break;
#endif
    case FrontEndKind::kQt:
      break;
  }
  *error = "this front end is not available in this build";
  return nullptr;
}

int Main(int argc, char** argv) {
  CommandLine line;
  std::string error;
  if (!ParseCommandLine(argc, argv, &line, &error)) return UsageError(error);
  if (line.help) {
    std::cout << UsageText();
    return 0;
  }
  if (line.version) {
    std::cout << "varno " << VARNO_VERSION << "\n";
    return 0;
  }

  std::string cwd = WorkingDirectory();
  DriveMap drives = DriveMap::WithDefaultDriveC();
  for (const auto& [letter, directory] : line.drives) {
    std::string problem = ApplyDriveOption(std::string(1, letter) + "=" + directory, cwd, drives);
    if (!problem.empty()) return UsageError(problem);
  }
  std::string source;
  if (!line.sourceDirectory.empty()) {
    source = UserPathFromCommandLine(line.sourceDirectory, cwd);
    if (source.size() > kMaxSourceDirectory) {
      return UsageError("the source directory '" + source + "' is longer than " +
                        std::to_string(kMaxSourceDirectory) + " characters");
    }
  }

  FrontEndFacts facts;
#ifdef VARNO_HAVE_QT
  facts.qtBuilt = true;
#endif
  facts.display = Set("DISPLAY") || Set("WAYLAND_DISPLAY");
  facts.terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  FrontEndKind kind;
  if (!ChooseFrontEnd(line, facts, &kind, &error)) return UsageError(error);

  std::unique_ptr<WindowSystemBase> ui = MakeFrontEnd(kind, line, &error);
  if (!ui) {
    std::cerr << "varno: " << error << "\n";
    return kUsageError;
  }
  if (!line.recordFile.empty() && !ui->StartRecording(line.recordFile, &error)) {
    std::cerr << "varno: " << error << "\n";
    return kStartupFailure;
  }

  PosixHost host(std::move(drives));
  Session session(*ui, host);
  SetSourceDirectory(session, source);
  int installed = RunInstaller(session);

  if (kind == FrontEndKind::kSilent) {
    for (const std::string& unused : static_cast<SilentFrontEnd&>(*ui).UnusedAnswers()) {
      std::cerr << "varno: warning: " << unused << "\n";
    }
  }
  return installed;
}

}  // namespace
}  // namespace varno

int main(int argc, char** argv) { return varno::Main(argc, argv); }
