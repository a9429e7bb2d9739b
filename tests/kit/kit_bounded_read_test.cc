// The kit reads a script as the installer does, up to its end and in
// blocks: a command's memory does not grow with the file behind the end of
// the script, and no input makes a command abort. Each command runs in a
// child whose peak memory the kernel reports.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script_scrambler.h"
#include "support/sample_script.h"
#include "support/temp_directory.h"

extern char** environ;

namespace varno {
namespace {

using testing::TempDirectory;

struct KitRun {
  int exit = -1;        // -1: ended by a signal
  long peakKiB = 0;
};

KitRun RunKit(const std::vector<std::string>& args) {
  std::vector<std::string> all = {VARNO_KIT_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  KitRun run;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKiB = usage.ru_maxrss;
  }
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

// A 200 MB file (sparse: it takes no room on the disk) that begins with a
// whole script, ended by a zero byte.
std::string BigFileWithShortScript(const TempDirectory& dir, const std::string& name,
                                   const std::string& script) {
  const std::string path = dir.Write(name, script + std::string(1, '\0'));
  EXPECT_EQ(truncate(path.c_str(), 200L << 20), 0);
  return path;
}

TEST(KitBoundedRead, ReadsOnlyUpToTheEndOfTheScript) {
  TempDirectory dir;
  const std::string plain = BigFileWithShortScript(dir, "PLAIN.INF", testing::kSampleScript);
  const std::string scrambled =
      BigFileWithShortScript(dir, "SCRAMBLED.INF", ScrambleScript(testing::kSampleScript));
  // Far below the file's size, and well above what a sanitizer's runtime
  // takes of its own.
  constexpr long kBoundKiB = 64 << 10;
  struct Case {
    std::vector<std::string> args;
    int exit;
  } cases[] = {
      {{"dump", plain}, 0},
      {{"check", plain}, 0},
      {{"dump", scrambled}, 0},
      {{"check", scrambled}, 0},
      {{"unscramble", scrambled, dir / "out.inf"}, 0},
      {{"dump", "/dev/zero"}, 1},
      {{"check", "/dev/zero"}, 1},
      {{"unscramble", "/dev/zero", dir / "out.inf"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const KitRun run = RunKit(c.args);
    EXPECT_EQ(run.exit, c.exit);
    EXPECT_LT(run.peakKiB, kBoundKiB);
  }
}

}  // namespace
}  // namespace varno
