// Runs a program as its users run it: its standard input from /dev/null,
// its output and errors kept in files of a scratch directory, and its exit
// status.

#ifndef VARNO_TESTS_SUPPORT_RUN_PROGRAM_H_
#define VARNO_TESTS_SUPPORT_RUN_PROGRAM_H_

#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/host_files.h"

extern char** environ;

namespace varno::testing {

struct ProgramResult {
  int exit = -1;  // -1: killed by a signal, or not started
  bool timedOut = false;  // killed when `timeoutSeconds` had passed
  std::string out, err;
};

// Runs `args` (args[0] the program's path) in `workingDirectory` (the
// test's own when empty); `scratch` holds the files of its output. With
// `timeoutSeconds`, a program that has not ended by then is killed, so that
// a test of something that must not hang cannot hang itself.
inline ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& scratch,
                                const std::string& workingDirectory = "",
                                int timeoutSeconds = 0) {
  const std::string outPath = scratch + "/out.txt", errPath = scratch + "/err.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  }
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  ProgramResult r;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (timeoutSeconds > 0 && waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(pid, SIGKILL);
        r.timedOut = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (timeoutSeconds == 0 || r.timedOut) waitpid(pid, &status, 0);
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  r.out = ReadHostFile(outPath);
  r.err = ReadHostFile(errPath);
  return r;
}

}  // namespace varno::testing

#endif  // VARNO_TESTS_SUPPORT_RUN_PROGRAM_H_
