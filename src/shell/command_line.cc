#include "shell/command_line.h"

#include <cctype>
#include <optional>
#include <string_view>

#include "host/drive_map.h"

namespace varno {

namespace {

// "--name value" or "--name=value".
std::optional<std::string> TakeValue(std::string_view arg, std::string_view name, int argc,
                                     const char* const* argv, int* i, std::string* error) {
  if (arg.size() > name.size() && arg[name.size()] == '=') {
    return std::string(arg.substr(name.size() + 1));
  }
  if (*i + 1 >= argc) {
    *error = std::string(name) + " needs a value";
    return std::nullopt;
  }
  ++*i;
  return std::string(argv[*i]);
}

bool IsOption(std::string_view arg, std::string_view name) {
  return arg == name || (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
                         arg[name.size()] == '=');
}

}  // namespace

bool ParseCommandLine(int argc, const char* const* argv, CommandLine* out, std::string* error) {
  *out = CommandLine();
  std::vector<std::string> positional;
  std::optional<std::string> source;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // "-" alone is a name, as it is to most programs.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      positional.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      out->help = true;
    } else if (arg == "-V" || arg == "--version") {
      out->version = true;
    } else if (arg == "--verbose") {
      out->verbose = true;
    } else if (IsOption(arg, "--frontend")) {
      auto v = TakeValue(arg, "--frontend", argc, argv, &i, error);
      if (!v) return false;
      if (*v != "qt" && *v != "text" && *v != "silent") {
        *error = "--frontend must be qt, text or silent, not '" + *v + "'";
        return false;
      }
      out->frontend = *v;
    } else if (IsOption(arg, "--response")) {
      auto v = TakeValue(arg, "--response", argc, argv, &i, error);
      if (!v) return false;
      out->responseFile = *v;
    } else if (IsOption(arg, "--record")) {
      auto v = TakeValue(arg, "--record", argc, argv, &i, error);
      if (!v) return false;
      out->recordFile = *v;
    } else if (IsOption(arg, "--source")) {
      auto v = TakeValue(arg, "--source", argc, argv, &i, error);
      if (!v) return false;
      source = *v;
    } else if (IsOption(arg, "--list")) {
      out->list = true;
      // The name is optional: the next argument when it is no option.
      if (arg.size() > 6) {
        out->listName = std::string(arg.substr(7));
      } else if (i + 1 < argc && argv[i + 1][0] != '-') {
        out->listName = argv[++i];
      }
    } else if (IsOption(arg, "--uninstall")) {
      auto v = TakeValue(arg, "--uninstall", argc, argv, &i, error);
      if (!v) return false;
      if (v->empty()) {
        *error = "--uninstall needs the name of an installed product";
        return false;
      }
      out->uninstallName = *v;
    } else if (IsOption(arg, "--destination")) {
      auto v = TakeValue(arg, "--destination", argc, argv, &i, error);
      if (!v) return false;
      out->destination = *v;
    } else if (IsOption(arg, "--components")) {
      auto v = TakeValue(arg, "--components", argc, argv, &i, error);
      if (!v) return false;
      out->components = *v;
    } else if (arg == "--no-exec") {
      out->noExec = true;
    } else if (arg == "--dry-run") {
      out->dryRun = true;
    } else if (IsOption(arg, "--log")) {
      auto v = TakeValue(arg, "--log", argc, argv, &i, error);
      if (!v) return false;
      if (v->empty()) {
        *error = "--log needs a file name, or - for standard error";
        return false;
      }
      out->logFile = *v;
    } else if (arg == "--progress") {
      out->progress = true;
    } else if (arg == "--quiet") {
      out->quiet = true;
    } else if (arg == "--json") {
      out->json = true;
    } else if (arg == "--yes") {
      out->yes = true;
    } else if (IsOption(arg, "--codepage")) {
      auto v = TakeValue(arg, "--codepage", argc, argv, &i, error);
      if (!v) return false;
      if (v->empty() || v->size() > 5 ||
          v->find_first_not_of("0123456789") != std::string::npos) {
        *error = "--codepage takes the number of a code page (for example 850), not '" + *v + "'";
        return false;
      }
      out->codePage = std::stoi(*v);
    } else if (IsOption(arg, "--drive")) {
      auto v = TakeValue(arg, "--drive", argc, argv, &i, error);
      if (!v) return false;
      if (v->size() < 3 || !std::isalpha(static_cast<unsigned char>((*v)[0])) || (*v)[1] != '=') {
        *error = "--drive takes L=DIR (a drive letter, '=', a directory), not '" + *v + "'";
        return false;
      }
      out->drives.emplace_back(static_cast<char>(std::toupper(static_cast<unsigned char>((*v)[0]))),
                               v->substr(2));
    } else {
      *error = "unknown option '" + std::string(arg) + "'";
      return false;
    }
  }
  if (out->progress && out->quiet) {
    *error = "--progress and --quiet do not go together";
    return false;
  }
  // What answers an installation means nothing to the record commands.
  if (out->list || !out->uninstallName.empty()) {
    const std::pair<bool, const char*> installOnly[] = {
        {out->destination.has_value(), "--destination"},
        {out->components.has_value(), "--components"},
        {out->noExec, "--no-exec"},
        {out->progress, "--progress"},
        {out->quiet, "--quiet"},
        {out->list && !out->logFile.empty(), "--log"}};
    for (const auto& [given, name] : installOnly) {
      if (given) {
        *error = std::string(name) + " goes with an installation, not with " +
                 (out->list ? "--list" : "--uninstall");
        return false;
      }
    }
  }
  if (out->json && !out->list) {
    *error = "--json goes with --list";
    return false;
  }
  // "--list --json NAME": the name may follow the options that follow --list.
  if (out->list && out->listName.empty() && positional.size() == 1) {
    out->listName = positional[0];
    positional.clear();
  }
  if (source) {
    out->sourceDirectory = *source;
  } else if (positional.size() == 2) {
    out->sourceDirectory = positional[1];
  }
  return true;
}

bool ResolveSourceDirectory(const CommandLine& line, std::string_view workingDirectory,
                            std::string* source, std::string* error) {
  // A command line that names no source leaves it empty: the script is
  // looked for in the current directory (the host's start directory), and
  // each file at its disk record's path.
  if (line.sourceDirectory.empty()) {
    source->clear();
    return true;
  }
  std::string resolved = UserPathFromCommandLine(line.sourceDirectory, workingDirectory);
  if (resolved.size() > kMaxSourceDirectory) {
    *error = "the source directory '" + resolved + "' is longer than " +
             std::to_string(kMaxSourceDirectory) + " characters";
    return false;
  }
  *source = std::move(resolved);
  return true;
}

std::string UsageText() {
  return R"(Usage: varno [options] [ARG SOURCE]
       varno [options] --source SOURCE

Installs a product from its distribution directory SOURCE (a drive, a host
directory or a disk image), which holds the installation script VEVEDA2.INF.
With exactly two arguments the second is
SOURCE (the first is not used). With any other number the script is looked
for in the current directory, and each file at its disk record's path.

Options:
  --source SOURCE     the source directory (instead of the two arguments)
  --frontend KIND     qt, text or silent (default: qt on a display that
                      answers, else text on a terminal)
  --response FILE     with --frontend silent: the answers to give; without it
                      every dialog takes its default (a default installation)
  --record FILE       write what the user did as a response file, to replay
                      with --frontend silent --response FILE
  --drive L=DIR       drive L: is the host directory DIR, or the FAT or ISO
                      9660 image DIR, read-only (repeatable; L again: its
                      next disk; C: defaults to $XDG_DATA_HOME/varno/drive_c);
                      with --uninstall, where the record's drive L: is now
  --codepage N        the code page the script and its disks are written in:
                      437, 850, 852, 857, 860, 861, 863, 865, 866 or 1252
                      (default 850)
  --destination PATH  the destination (C:\TALLYBRD) for its dialog; one it
                      refuses ends the run (status 2)
  --components LIST   the components to install: all, none, or line numbers
                      and names as the components dialog shows them, joined
                      by commas ("1,Examples")
  --no-exec           start no program at the end of the installation
  --dry-run           print what the installation would do; change nothing
  --log FILE          append a line for each event to FILE (- for standard
                      error), also of --uninstall
  --progress          silent: show the progress on standard error as plain
                      lines also when it is no terminal
  --quiet             silent: show no progress on a terminal
  --verbose           silent: print every dialog answered
  --list [NAME]       list the recorded installations, or show what the
                      installation NAME made (a product name, or its
                      destination such as C:\TALLYBRD)
  --json              --list as one JSON document (its keys are in varno(1))
  --uninstall NAME    take back the installation NAME: the files, folders,
                      desktop entries and profile entries it made, but for
                      what was changed since
  --yes               --uninstall without asking (needed with --frontend
                      silent unless a response file answers box 901)
  -h, --help          this text
  -V, --version       the version
  --                  the end of the options: what follows are names, even
                      those that begin with '-'

Exit status:
  1  the installation completed
  0  the installation did not complete (no script, left by the user, failed,
     or the window system or the main window could not be set up)
  2  a usage error on the command line (also a --destination or
     --components that the dialog refuses)
With --uninstall: 0 everything was removed, 1 something was kept, refused
or could not be removed (or nothing was: the answer was no, NAME is not
installed, a drive folder of its record is gone, or another run holds its
record), 2 a usage error
or a NAME that means several installations. With --list: 0, or 1 when NAME
is not recorded. Output that cannot be written (a full disk, a closed
descriptor) makes the status of --help, --version, --list and --uninstall
1; an installation says so and keeps its status.

Installations are recorded in $XDG_STATE_HOME/varno/installed/ (by default
~/.local/state/varno/installed/).
)";
}

}  // namespace varno
