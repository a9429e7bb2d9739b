// Runs the varno-kit of this build (VARNO_KIT_PATH, which each kit test
// target defines) in a scratch folder of a test's temporary directory.

#ifndef VARNO_TESTS_KIT_RUN_KIT_H_
#define VARNO_TESTS_KIT_RUN_KIT_H_

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_directory.h"

namespace varno {

inline testing::ProgramResult Kit(const testing::TempDirectory& dir,
                                  std::vector<std::string> args) {
  args.insert(args.begin(), VARNO_KIT_PATH);
  return testing::RunProgram(args, dir.Subdirectory("scratch"));
}

}  // namespace varno

#endif  // VARNO_TESTS_KIT_RUN_KIT_H_
