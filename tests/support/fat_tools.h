// Runs the FAT tools of dosfstools (mkfs.fat, fsck.fat) and mtools (mcopy,
// mdir, ...) for the image tests, which check the reader and the writer
// against them. The tools run in UTC, the zone the reader and writer take
// FAT times in.

#ifndef VARNO_TESTS_SUPPORT_FAT_TOOLS_H_
#define VARNO_TESTS_SUPPORT_FAT_TOOLS_H_

#include <sys/wait.h>

#include <cstdio>
#include <initializer_list>
#include <string>

namespace varno {

struct ToolRun {
  int status = -1;  // the exit status; -1 when the program did not end normally
  std::string output;  // standard output and standard error
};

// A word for the shell, quoted.
inline std::string ShellWord(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Runs a shell command line with the sbin directories on the path (where
// dosfstools lives), no mtools configuration and the UTC zone.
inline ToolRun RunTool(const std::string& commandLine) {
  const std::string full = "PATH=\"$PATH:/usr/sbin:/sbin\" TZ=UTC MTOOLSRC=/dev/null "
                           "MTOOLS_SKIP_CHECK=1 " + commandLine + " 2>&1";
  ToolRun run;
  FILE* pipe = popen(full.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Whether every program named is installed.
inline bool HaveTools(std::initializer_list<const char*> programs) {
  for (const char* program : programs) {
    if (RunTool(std::string("command -v ") + program).status != 0) return false;
  }
  return true;
}

}  // namespace varno

#endif  // VARNO_TESTS_SUPPORT_FAT_TOOLS_H_
