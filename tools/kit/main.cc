// varno-kit: the tool for people who make distributions. The table of
// commands below is the whole program; each command reads its own
// arguments by its table of options, from which its usage line here is
// written too. The conventions every command shares are kept here:
// -h/--help and -V/--version wherever they stand before "--", and an
// option, short or long, that the command does not have is a usage error,
// never a file name.

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "host/standard_streams.h"
#include "kit/commands.h"

#ifndef VARNO_VERSION
// Used when the build defines no version; a build that does must give a string, as PrintVersion
// prints it with %s.
#define VARNO_VERSION "unknown"
#endif

namespace {

constexpr int kUsageError = 2;

using varno::kit::OptionName;

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* operands;  // the usage line's arguments after the name, but for the options
  const char* summary;   // what `varno-kit help COMMAND` says beneath the usage
  // The command's options (none when null); the usage line shows them
  // after its operands, or before them when `optionsFirst`.
  std::span<const OptionName> (*options)() = nullptr;
  bool optionsFirst = false;
};

constexpr Command kCommands[] = {
    {"compress", varno::kit::Compress,
     "IN [OUT] | -d DIR IN...",
     "Writes IN as a compressed file: the signature and one imploded stream.\n"
     "OUT defaults to IN with its last character replaced by '$'; with -d DIR\n"
     "(--directory) each IN goes to DIR under that name. An existing output is\n"
     "replaced only with -f (--force); an output larger than its input is said.\n"
     "--binary stores literals plain, --ascii codes them for text, --auto (the\n"
     "default) keeps the smaller; the dictionary defaults to 4096 bytes.\n"
     "Exit 0 when written, 1 when not, 2 on a usage error.\n",
     varno::kit::CompressOptions, true},
    {"expand", varno::kit::Expand, "IN OUT",
     "Expands the compressed file IN into OUT, or names why it cannot.\n"
     "Exit 0 when written, 1 when not, 2 on a usage error.\n"},
    {"scramble", varno::kit::Scramble, "IN OUT",
     "Writes the plain script IN in scrambled form (records of at most 512\n"
     "bytes). Exit 0 when written, 1 when IN is scrambled already or OUT\n"
     "cannot be written, 2 when IN cannot be read or on a usage error.\n"},
    {"unscramble", varno::kit::Unscramble, "IN OUT",
     "Writes the scrambled script IN in plain form. Exit 0 when written, 1\n"
     "when IN is not scrambled or OUT cannot be written, 2 when IN cannot be\n"
     "read or on a usage error.\n"},
    {"dump", varno::kit::Dump, "SCRIPT",
     "Prints the script as the installer loads it, as JSON: each byte of its\n"
     "texts as the code point of the same value, or read in code page N.\n"
     "Exit 0 when the script is accepted, 1 when rejected, 2 when it cannot\n"
     "be read or on a usage error.\n",
     varno::kit::DumpOptions},
    {"check", varno::kit::Check,
     "SCRIPT|DISK",
     "Warns about everything in the script that the installer would silently\n"
     "ignore or misread, and about a product's faults: two entries writing one\n"
     "file, disks out of order, an [exec] program or folder icon not installed.\n"
     "Given its first disk (a directory or image; the others are found beside\n"
     "it by number) or --disk N=PATH (N from 1), every file against its entry:\n"
     "missing, its size, C against its signature. --media PATH holds every\n"
     "disk. --strict fails on any warning; --fix-sizes rewrites the size\n"
     "fields in place. Exit 0 when the script would be accepted, 1 when not,\n"
     "2 when the script or a disk cannot be read or on a usage error.\n",
     varno::kit::CheckOptions},
    {"image", varno::kit::Image, "DIR OUT.img",
     "Writes a FAT12 floppy image of DIR: 160, 180, 320, 360, 720, 1200, 1440\n"
     "(the default) or 2880 KiB, 8.3 names in code page N (default 850), with\n"
     "their times and read-only state. Exit 0 when written, 1 when not, 2 on\n"
     "a usage error.\n",
     varno::kit::ImageOptions},
    {"build", varno::kit::BuildProduct, "MANIFEST OUT",
     "Makes a product from a tree of files and MANIFEST: the script, with the\n"
     "build's settings (files:, disk:, disk-path:, disk-label:, volume-label:,\n"
     "compress:, scramble:, output:, codepage:) on the lines before its first\n"
     "header and the [disks] lines and the disk and size fields of [apps] left\n"
     "for the build. Files are compressed where flagged C (or, with 'compress:\n"
     "smaller', where that saves room) and spread over disks in script order;\n"
     "OUT (new or empty) gets diskN/ and diskN.img (disk1.iso for a CD). The\n"
     "same input gives the same bytes. Exit 0 when built, 1 when not, 2 on a\n"
     "usage error.\n"},
    {"new", varno::kit::New, "DIR",
     "Makes DIR (which must not exist) a skeleton product to start from: a\n"
     "commented manifest, its files and the product built from them in\n"
     "DIR/dist (one disk, a compressed program with a launcher, a component,\n"
     "a profile entry). Exit 0 when made, 1 when not, 2 on a usage error.\n"},
};

std::span<const OptionName> OptionsOf(const Command& c) {
  return c.options ? c.options() : std::span<const OptionName>();
}

// The arguments after the command's name in its usage line.
std::string UsageOf(const Command& c) {
  const std::string options = varno::kit::OptionsUsage(OptionsOf(c));
  if (options.empty()) return c.operands;
  return c.optionsFirst ? options + " " + c.operands : std::string(c.operands) + " " + options;
}

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: varno-kit COMMAND ARGS...\n"
               "       varno-kit help [COMMAND]\n"
               "       varno-kit -h | --help | -V | --version\n"
               "\n"
               "The tool for people who make distributions for varno.\n"
               "\n"
               "Commands:\n");
  for (const Command& c : kCommands) {
    std::fprintf(out, "  varno-kit %s %s\n", c.name, UsageOf(c).c_str());
  }
  std::fprintf(out,
               "\n"
               "'varno-kit help COMMAND' (or COMMAND --help) says more about a command,\n"
               "and its exit status. \"--\" ends the options: the names after it may\n"
               "begin with '-'. Output that cannot be written makes the status 1.\n");
}

void PrintCommandUsage(std::FILE* out, const Command& c) {
  std::fprintf(out, "Usage: varno-kit %s %s\n\n%s", c.name, UsageOf(c).c_str(), c.summary);
}

int PrintVersion() {
  std::printf("varno-kit %s\n", VARNO_VERSION);
  return 0;
}

// `tryCommand` is what follows the program's name in the hint: "help dump" prints "Try 'varno-kit
// help dump'." Returns the usage status so that callers can return the call itself.
int UsageError(const char* what, const char* name, const char* tryCommand) {
  std::fprintf(stderr, "varno-kit: %s '%s'\nTry 'varno-kit %s'.\n", what, name, tryCommand);
  return kUsageError;
}

// Only the whole name matches, so "comp" does not find compress. The pointer leads into the
// constant table and stays valid for the whole run; null means no such command.
const Command* FindCommand(std::string_view name) {
  for (const Command& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

bool IsHelp(std::string_view arg) { return arg == "-h" || arg == "--help"; }
bool IsVersion(std::string_view arg) { return arg == "-V" || arg == "--version"; }
// An option the command does not take is a mistake, not a file ("--"
// gives a file whose name begins with '-'); so is a long option's name
// before a '=' that gives its value. "-" alone is a name.
bool IsUnknownOption(const Command& c, std::string_view arg) {
  if (arg.size() < 2 || arg[0] != '-') return false;
  const bool isLong = arg[1] == '-';
  if (isLong && arg.size() < 3) return false;
  if (!isLong && arg.size() > 2) return true;
  const std::string_view name = isLong ? arg.substr(0, arg.find('=')) : arg;
  for (const OptionName& option : OptionsOf(c)) {
    if (isLong ? name == option.longName : option.shortName == arg[1]) return false;
  }
  return true;
}

// Takes the arguments after the word "help", so argc is 0 for a bare "varno-kit help".
int Help(int argc, char** argv) {
  if (argc == 0) {
    PrintUsage(stdout);
    return 0;
  }
  // The name is checked before the count: "help nosuch dump" complains about "nosuch", while "help
  // dump check" complains about "check".
  const Command* c = FindCommand(argv[0]);
  if (!c) return UsageError("unknown command", argv[0], "--help");
  if (argc > 1) return UsageError("help takes one command, not", argv[1], "--help");
  PrintCommandUsage(stdout, *c);
  return 0;
}

int RunKit(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return kUsageError;
  }
  const std::string_view first = argv[1];
  if (IsHelp(first)) {
    PrintUsage(stdout);
    return 0;
  }
  if (IsVersion(first)) return PrintVersion();
  if (first == "help") return Help(argc - 2, argv + 2);
  if (first.starts_with("-")) return UsageError("unknown option", argv[1], "--help");
  const Command* c = FindCommand(first);
  if (!c) return UsageError("unknown command", argv[1], "--help");

  char tryCommand[64];
  std::snprintf(tryCommand, sizeof tryCommand, "help %s", c->name);
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (IsHelp(arg)) {
      PrintCommandUsage(stdout, *c);
      return 0;
    }
    if (IsVersion(arg)) return PrintVersion();
    if (IsUnknownOption(*c, arg)) {
      return UsageError("unknown option", argv[i], tryCommand);
    }
  }
  return c->run(argc - 2, argv + 2);
}

}  // namespace

namespace varno::kit {

int UsageError(std::string_view command, std::string_view problem) {
  const std::string name(command), text(problem);
  const Command* c = FindCommand(command);
  std::fprintf(stderr, "varno-kit %s: %s\n", name.c_str(), text.c_str());
  if (c) std::fprintf(stderr, "Usage: varno-kit %s %s\n", c->name, UsageOf(*c).c_str());
  std::fprintf(stderr, "Try 'varno-kit help %s'.\n", name.c_str());
  return kUsageError;
}

}  // namespace varno::kit

// Output that did not reach standard output or error turns a success into
// status 1, whichever command wrote it.
int main(int argc, char** argv) {
  varno::WatchStandardStreams();
  int status = RunKit(argc, argv);
  if (!varno::StandardStreamsWritten("varno-kit") && status == 0) status = 1;
  return status;
}
