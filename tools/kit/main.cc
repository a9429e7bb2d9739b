// varno-kit: the tool for people who make distributions.

#include <cstdio>
#include <cstring>

#include "kit/commands.h"

namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* usage;
};

constexpr Command kCommands[] = {
    {"compress", varno::kit::Compress,
     "compress [--binary|--ascii|--auto] [--dict 1024|2048|4096] IN [OUT]"},
    {"expand", varno::kit::Expand, "expand IN OUT"},
    {"scramble", varno::kit::Scramble, "scramble IN OUT"},
    {"unscramble", varno::kit::Unscramble, "unscramble IN OUT"},
    {"dump", varno::kit::Dump, "dump SCRIPT [--codepage N]"},
    {"check", varno::kit::Check, "check SCRIPT [--media DIR|IMAGE] [--codepage N]"},
    {"image", varno::kit::Image, "image DIR OUT.img [--size KIB] [--label LABEL] [--codepage N]"},
};

void PrintUsage(std::FILE* out) {
  std::fprintf(out, "usage: varno-kit COMMAND ARGS...\n");
  for (const Command& c : kCommands) std::fprintf(out, "  varno-kit %s\n", c.usage);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
    PrintUsage(stdout);
    return 0;
  }
  for (const Command& c : kCommands) {
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
  }
  std::fprintf(stderr, "varno-kit: unknown command '%s'\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
