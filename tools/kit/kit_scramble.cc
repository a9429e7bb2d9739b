// Placeholder until the command is written.

#include <cstdio>

#include "kit/commands.h"

namespace varno::kit {

int Scramble(int, char**) {
  std::fprintf(stderr, "varno-kit: not built yet\n");
  return 2;
}

int Unscramble(int, char**) {
  std::fprintf(stderr, "varno-kit: not built yet\n");
  return 2;
}

}  // namespace varno::kit
