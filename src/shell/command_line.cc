/*
 * Turns argv into a CommandLine by way of a table of options, then works out the source directory
 * and supplies the help text. ParseCommandLine looks an argument up with FindOption, fetches a
 * value in the manner the entry's Takes asks for, and hands it to the entry's apply function,
 * which checks and stores it. Arguments that are no options are gathered apart and judged after
 * the loop, since their meaning depends on how many there are and on --list and --source.
 * ResolveSourceDirectory works on the finished CommandLine, so it comes after a successful parse.
 * The first Problem ends the parse.
 */
#include "shell/command_line.h"

#include <cctype>
#include <optional>
#include <string_view>

#include "host/drive_map.h"

namespace varno {

namespace {

// What the parse gathers beyond the command line itself.
struct Parse {
  // Refers to the caller's CommandLine, so what apply stores is there at once, even if a later
  // argument is refused.
  CommandLine& line;
  // Kept apart from line.sourceDirectory until the names have been counted. Being optional, it
  // tells an empty --source from none at all.
  std::optional<std::string> source;  // --source, which goes before ARG SOURCE
};

// How an option takes its value.
enum class Takes {
  kNothing,        // "--name" exactly
  kValue,          // "--name VALUE" or "--name=VALUE"
  kOptionalValue,  // "--name=VALUE", or "--name" and the next argument if it is no option
};

// One option: its names, how it takes its value, and what it sets. `apply`
// gets the value (null when none was given) and returns invalid input when
// it refuses it.
struct Option {
  const char* name;
  const char* shortName;  // or null
  Takes takes;
  // For kValue the parse refuses a missing value before it calls apply, so those entries
  // dereference the pointer unchecked. A kOptionalValue entry has to test it for null first.
  Problem (*apply)(Parse& parse, const std::string* value);
};

Problem Refuse(std::string text) { return Problem::InvalidInput(std::move(text)); }

// The lambdas capture nothing, so they convert to plain function pointers and the table can be
// constexpr. A new option needs an entry here, a place to store its value and a line in UsageText;
// if it makes sense for an installation alone, it needs a row in CheckOptionsGoTogether too.
constexpr Option kOptions[] = {
    {"--help", "-h", Takes::kNothing,
     [](Parse& p, const std::string*) { p.line.help = true; return Problem(); }},
    {"--version", "-V", Takes::kNothing,
     [](Parse& p, const std::string*) { p.line.version = true; return Problem(); }},
    {"--verbose", nullptr, Takes::kNothing,
     [](Parse& p, const std::string*) { p.line.verbose = true; return Problem(); }},
    {"--frontend", nullptr, Takes::kValue,
     [](Parse& p, const std::string* value) {
       const std::string& v = *value;
       // The comparison is exact, so "QT" is refused. An empty value is refused as well, which
       // keeps an empty frontend free to mean that none was chosen.
       if (v != "qt" && v != "text" && v != "silent")
         return Refuse("--frontend must be qt, text or silent, not '" + v + "'");
       p.line.frontend = v;
       return Problem();
     }},
    {"--response", nullptr, Takes::kValue,
     [](Parse& p, const std::string* value) {
       const std::string& v = *value;
       p.line.responseFile = v;
       return Problem();
     }},
    {"--record", nullptr, Takes::kValue,
     [](Parse& p, const std::string* value) {
       const std::string& v = *value;
       p.line.recordFile = v;
       return Problem();
     }},
    {"--source", nullptr, Takes::kValue,
     [](Parse& p, const std::string* value) {
       const std::string& v = *value;
       p.source = v;
       return Problem();
     }},
    {"--list", nullptr, Takes::kOptionalValue,
     [](Parse& p, const std::string* value) {
       p.line.list = true;
       // Without a value listName stays as it was, so that a name further along can still be
       // filled in after the loop.
       if (value != nullptr) p.line.listName = *value;
       return Problem();
     }},
    {"--uninstall", nullptr, Takes::kValue,
     [](Parse& p, const std::string* value) {
       const std::string& v = *value;
       // An empty uninstallName means an installation, so an empty name let through here would
       // start one instead of taking one back.
       if (v.empty()) return Refuse("--uninstall needs the name of an installed product");
       p.line.uninstallName = v;
       return Problem();
     }},
    {"--destination", nullptr, Takes::kValue,
     [](Parse& p, const std::string* value) {
       const std::string& v = *value;
       // The field is optional, so an empty --destination= still counts as given when
       // CheckOptionsGoTogether asks has_value().
       p.line.destination = v;
       return Problem();
     }},
    {"--components", nullptr, Takes::kValue,
     [](Parse& p, const std::string* value) {
       const std::string& v = *value;
       // Stored as typed: the list is neither split nor checked during the parse.
       p.line.components = v;
       return Problem();
     }},
    {"--no-exec", nullptr, Takes::kNothing,
     [](Parse& p, const std::string*) { p.line.noExec = true; return Problem(); }},
    {"--dry-run", nullptr, Takes::kNothing,
     [](Parse& p, const std::string*) { p.line.dryRun = true; return Problem(); }},
    {"--log", nullptr, Takes::kValue,
     [](Parse& p, const std::string* value) {
       const std::string& v = *value;
       // An empty logFile stands for no --log at all, so an empty name could not be told from a
       // missing option.
       if (v.empty()) return Refuse("--log needs a file name, or - for standard error");
       p.line.logFile = v;
       return Problem();
     }},
    {"--progress", nullptr, Takes::kNothing,
     [](Parse& p, const std::string*) { p.line.progress = true; return Problem(); }},
    {"--quiet", nullptr, Takes::kNothing,
     [](Parse& p, const std::string*) { p.line.quiet = true; return Problem(); }},
    {"--json", nullptr, Takes::kNothing,
     [](Parse& p, const std::string*) { p.line.json = true; return Problem(); }},
    {"--yes", nullptr, Takes::kNothing,
     [](Parse& p, const std::string*) { p.line.yes = true; return Problem(); }},
    {"--codepage", nullptr, Takes::kValue,
     [](Parse& p, const std::string* value) {
       const std::string& v = *value;
       // Five digits at most keep std::stoi within int (99999 is the largest), and digits alone
       // leave it nothing to throw on. "850" passes; "cp850", "+850" and "123456" are refused.
       // Whether the number is one of the code pages in the help text is not checked here.
       if (v.empty() || v.size() > 5 || v.find_first_not_of("0123456789") != std::string::npos)
         return Refuse("--codepage takes the number of a code page (for example 850), not '" + v +
                       "'");
       p.line.codePage = std::stoi(v);
       return Problem();
     }},
    {"--drive", nullptr, Takes::kValue,
     [](Parse& p, const std::string* value) {
       const std::string& v = *value;
       // The size test comes first so that v[0] and v[1] exist, and it also demands at least one
       // character of directory. "c=/srv/disk1" becomes 'C' and "/srv/disk1"; "C=" fails on its
       // length, "C:/srv" on its second character. The casts to unsigned char are needed because
       // isalpha and toupper are undefined for negative char values.
       if (v.size() < 3 || !std::isalpha(static_cast<unsigned char>(v[0])) || v[1] != '=')
         return Refuse("--drive takes L=DIR (a drive letter, '=', a directory), not '" + v + "'");
       // Appended, not replaced: a letter given twice keeps both entries in the order typed, which
       // the next-disk rule in the help text depends on.
       p.line.drives.emplace_back(static_cast<char>(std::toupper(static_cast<unsigned char>(v[0]))),
                                  v.substr(2));
       return Problem();
     }},
};

// The option that `arg` names, and whether it carries its value after '='.
const Option* FindOption(std::string_view arg, bool* withValue) {
  // The first match wins. Names must match in full and in the same case: there are no
  // abbreviations, and short options can be neither joined ("-hV") nor given a value with '='.
  for (const Option& option : kOptions) {
    const std::string_view name = option.name;
    if (arg == name || (option.shortName != nullptr && arg == option.shortName)) {
      *withValue = false;
      return &option;
    }
    // The character right after the name must be '=', or "--listing" would pass for --list; the
    // size test keeps that index inside the argument. Options that take nothing are not tried this
    // way, so "--quiet=1" finds no entry and is reported as unknown.
    if (option.takes != Takes::kNothing && arg.size() > name.size() &&
        arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
      *withValue = true;
      return &option;
    }
  }
  return nullptr;
}

// The options that only make sense together, or apart.
Problem CheckOptionsGoTogether(const CommandLine& line) {
  if (line.progress && line.quiet)
    return Refuse("--progress and --quiet do not go together");
  // What answers an installation means nothing to the record commands.
  if (line.list || !line.uninstallName.empty()) {
    // The first row that was given is the one named in the message, so "--list --quiet --no-exec"
    // complains about --no-exec. The --log row applies to --list alone, because --uninstall may
    // write a log.
    const std::pair<bool, const char*> installOnly[] = {
        {line.destination.has_value(), "--destination"},
        {line.components.has_value(), "--components"},
        {line.noExec, "--no-exec"},
        // A trial of an uninstallation would take the files away all the same.
        {line.dryRun, "--dry-run"},
        {line.progress, "--progress"},
        {line.quiet, "--quiet"},
        {line.list && !line.logFile.empty(), "--log"}};
    for (const auto& [given, name] : installOnly) {
      if (given) {
        return Refuse(std::string(name) + " goes with an installation, not with " +
                                 (line.list ? "--list" : "--uninstall"));
      }
    }
  }
  // Stands outside the block above because it has to catch --json in a plain installation as well
  // as with --uninstall.
  if (line.json && !line.list) return Refuse("--json goes with --list");
  return Problem();
}

}  // namespace

// Resets *out first, so nothing from an earlier parse remains, and skips argv[0]. After an error
// *out may be partly filled and is no usable result.
Problem ParseCommandLine(int argc, const char* const* argv, CommandLine* out) {
  *out = CommandLine();
  Parse parse{*out, std::nullopt};
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // "-" alone is a name, as it is to most programs.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      // An empty argument lands here too and counts as a name, so it can serve as the unused first
      // of the two.
      positional.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      // Only the first "--" is dropped. A second one finds optionsEnded set and is taken as a
      // name.
      optionsEnded = true;
      continue;
    }
    bool withValue = false;
    const Option* option = FindOption(arg, &withValue);
    if (option == nullptr) return Refuse("unknown option '" + std::string(arg) + "'");
    std::optional<std::string> value;
    if (withValue) {
      // Skips the name and the '='. For "--drive=C=/srv" that is 7 + 1 characters, which leaves
      // "C=/srv". "--log=" leaves an empty string, which counts as a value given, so it is up to
      // apply to refuse it.
      value = std::string(arg.substr(std::string_view(option->name).size() + 1));
    } else if (option->takes == Takes::kValue) {
      if (i + 1 >= argc) return Refuse(std::string(option->name) + " needs a value");
      // Takes the next argument whatever it looks like: "--log -" depends on this, and "--response
      // --quiet" names a file called --quiet. Stepping i keeps the loop from reading the value
      // again as an argument of its own.
      value = argv[++i];
    } else if (option->takes == Takes::kOptionalValue && i + 1 < argc && argv[i + 1][0] != '-') {
      // Reached only when the next argument does not begin with '-', so in "--list --json" the
      // second option is left for the loop. A name that does begin with '-' has to be written
      // "--list=-NAME".
      value = argv[++i];
    }
    if (Problem applied = option->apply(parse, value ? &*value : nullptr); !applied.ok()) {
      return applied;
    }
  }
  CommandLine& line = parse.line;
  // Checked after the loop so that the order of the options on the command line makes no
  // difference.
  if (Problem together = CheckOptionsGoTogether(line); !together.ok()) return together;
  // "--list --json NAME": the name may follow the options that follow --list.
  if (line.list && line.listName.empty() && positional.size() == 1) {
    // In "--list --json Tallybird" --list gets no value, and Tallybird arrives as the single
    // positional argument, which is moved here. With two or more names nothing is moved.
    line.listName = positional[0];
    positional.clear();
  }
  // True whenever --source was given, even with an empty value; the positional arguments are then
  // passed over, whatever their number.
  if (parse.source) {
    line.sourceDirectory = *parse.source;
  } else if (positional.size() == 2) {
    line.sourceDirectory = positional[1];
  }
  return Problem();
}

Problem ResolveSourceDirectory(const CommandLine& line, std::string_view workingDirectory,
                               std::string* source) {
  // A command line that names no source leaves it empty: the script is
  // looked for in the current directory (the host's start directory), and
  // each file at its disk record's path.
  if (line.sourceDirectory.empty()) {
    source->clear();
    return Problem();
  }
  std::string resolved = UserPathFromCommandLine(line.sourceDirectory, workingDirectory);
  // The length is measured on the resolved path, so a short relative name can be refused because
  // the working directory is long. A path of 130 passes and one of 131 does not. On refusal
  // *source is left as it was.
  if (resolved.size() > kMaxSourceDirectory) {
    return Problem::InvalidInput("the source directory '" + resolved + "' is longer than " +
                                 std::to_string(kMaxSourceDirectory) + " characters");
  }
  *source = std::move(resolved);
  return Problem();
}

std::string UsageText() {
  // A raw string, so the backslashes in C:\TALLYBRD stand as typed and line breaks are printed as
  // they are here. The text must not contain a closing parenthesis directly followed by a double
  // quote, which would end the literal.
  return R"(Usage: varno [options] [ARG SOURCE]
       varno [options] --source SOURCE

Installs a product from its distribution directory SOURCE (a drive, a host
directory or a disk image), which holds the installation script VEVEDA2.INF.
With exactly two arguments the second is SOURCE (the first is not used).
With any other number the script is looked for in the current directory,
and each file at its disk record's path.

Options:
  --source SOURCE     the source directory (instead of the two arguments)
  --frontend KIND     qt, text or silent (default: qt on a display that
                      answers, else text on a terminal)
  --response FILE     with --frontend silent: the answers to give; without it
                      every dialog takes its default (a default installation)
  --record FILE       write what the user did as a response file, to replay
                      with --frontend silent --response FILE (replacing what
                      FILE held; a link at FILE, or anything but a regular
                      file of the user's own, is refused)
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
installed, a drive folder of its record is not there, or another run holds
its record), 2 a usage error or a NAME that means several installations. With
--list: 0, or 1 when NAME is not recorded. Output that cannot be written (a
full disk, a closed descriptor) makes the status of --help, --version,
--list and --uninstall 1; an installation says so and keeps its status.

Installations are recorded in $XDG_STATE_HOME/varno/installed/ (by default
~/.local/state/varno/installed/).
)";
}

}  // namespace varno
