/*
 * Follows a program start from the parameter string to the running child: splitting it into words,
 * recognising a Windows program, finding a tool on a search path, and finally StartProgram with
 * real shell scripts. StartProgram returns without the program's output, so the scripts report
 * what they received through a marker file, and WaitForFile polls for it.
 */
#include "host/program_start.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "host/posix_host.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

using testing::ReadHostFile;
using testing::TempDirectory;

// Quotes group characters and are themselves dropped, and they may open in the middle of a word. A
// pair with nothing between them is the one case here that yields an empty word; blanks alone
// yield none.
TEST(SplitParameterWordsTest, Cases) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"/x y", {"/x", "y"}},
      {"  y", {"y"}},
      {"a\tb  c ", {"a", "b", "c"}},
      {"\"C:\\My Dir\\f\" -q", {"C:\\My Dir\\f", "-q"}},
      {"pre\"fix suf\"fix", {"prefix suffix"}},
      {"\"\"", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitParameterWords(c.text), c.words) << c.text;
}

TEST(ProgramArgumentsTest, WindowsProgramsGoThroughWineWhenThereIsOne) {
  using V = std::vector<std::string>;
  // The wine path matters only for a Windows program. With an empty wine path, the program itself
  // stays the first argument.
  EXPECT_EQ(ProgramArguments("/p/app", "/x y", false, "/usr/bin/wine"), (V{"/p/app", "/x", "y"}));
  EXPECT_EQ(ProgramArguments("/p/A.EXE", "/x", true, "/usr/bin/wine"),
            (V{"/usr/bin/wine", "/p/A.EXE", "/x"}));
  EXPECT_EQ(ProgramArguments("/p/A.EXE", "", true, ""), (V{"/p/A.EXE"}));
}

TEST(ProgramFilesTest, WindowsMarkAndPathLookUp) {
  TempDirectory dir;
  EXPECT_TRUE(IsWindowsExecutable(dir.Write("A.EXE", "MZ\x90\x00")));
  EXPECT_FALSE(IsWindowsExecutable(dir.Write("B.EXE", "#!/bin/sh\n")));
  // One byte is too short for the two-byte mark. Like the missing file below, it counts as "no",
  // not as an error.
  EXPECT_FALSE(IsWindowsExecutable(dir.Write("C.EXE", "M")));
  EXPECT_FALSE(IsWindowsExecutable(dir / "NONE"));

  std::string tool = dir.Write("bin2/tool", "#!/bin/sh\n");
  dir.Write("bin1/tool", "not executable");
  // Only bin2's file is given execute permission, so the search has to pass over a file of the
  // same name in bin1 and a directory that does not exist.
  chmod(tool.c_str(), 0755);
  std::string path = dir / "bin1" + ":" + dir / "missing" + ":" + dir / "bin2";
  EXPECT_EQ(FindOnPath("tool", path.c_str()), tool);
  EXPECT_EQ(FindOnPath("none", path.c_str()), "");
}

// Waits for a file that a started program writes; the program runs on its
// own, so the test can only look until it appears.
std::string WaitForFile(const std::string& path) {
  // Gives up after 500 rounds of 10 ms, about five seconds plus reading time. Content without a
  // final newline counts as unfinished.
  for (int i = 0; i < 500; ++i) {
    std::string content = ReadHostFile(path);
    if (!content.empty() && content.back() == '\n') return content;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "(never written)";
}

TEST(StartProgramTest, StartsDetachedWithWordsInTheCurrentDirectory) {
  TempDirectory dir;
  std::string marker = dir / "marker";
  // The script reports its argument count, the first two arguments, its working directory and
  // field 6 of its stat line, the session ID. It writes to a temporary name and then renames it,
  // so the marker never appears half written.
  std::string script = dir.Write(
      "c/APP/RUN.SH",
      "#!/bin/sh\n"
      "echo \"$# $1|$2 $(pwd) $(cut -d' ' -f6 /proc/$$/stat)\" > " + marker + ".tmp\n"
      "mv " + marker + ".tmp " + marker + "\n");
  chmod(script.c_str(), 0755);
  std::filesystem::create_directories(dir / "c/WORK");
  DriveMap map;
  map.Set(3, dir / "c");
  PosixHost host(std::move(map));
  ASSERT_EQ(host.SetCurrentDirectory("C:\\WORK"), HostError::kNone);
  ASSERT_EQ(host.StartProgram("c:\\app\\run.sh", "/x  \"two words\""), HostError::kNone);
  std::string line = WaitForFile(marker);
  std::string expectedStart = "2 /x|two words " + dir / "c/WORK" + " ";
  ASSERT_EQ(line.substr(0, expectedStart.size()), expectedStart) << line;
  // Its own session: not ours.
  std::string sid = line.substr(expectedStart.size());
  // Drops the newline that echo added, leaving only the number.
  sid.pop_back();
  EXPECT_NE(sid, std::to_string(getsid(0)));

  EXPECT_EQ(host.StartProgram("C:\\APP\\NONE.EXE", ""), HostError::kFileNotFound);
  // A directory gives the same code as a missing program.
  EXPECT_EQ(host.StartProgram("C:\\APP", ""), HostError::kFileNotFound);
}

TEST(StartProgramTest, WindowsProgramStartsThroughWineOnPath) {
  TempDirectory dir;
  std::string marker = dir / "marker";
  std::string wine = dir.Write("bin/wine", "#!/bin/sh\necho \"wine $*\" > " + marker + "\n");
  chmod(wine.c_str(), 0755);
  // The explicit length keeps the two zero bytes; without it the string would end after "MZ".
  std::string program = dir.Write("c/SETUP.EXE", std::string("MZ\0\0", 4));
  DriveMap map;
  map.Set(3, dir / "c");
  PosixHost host(std::move(map));
  const char* oldPath = std::getenv("PATH");
  std::string savedPath = oldPath ? oldPath : "";
  // With only this directory on PATH, a wine installed on the machine cannot be picked up. The
  // script still runs, because it names /bin/sh in full and echo is built into the shell.
  setenv("PATH", (dir / "bin").c_str(), 1);
  EXPECT_EQ(host.StartProgram("C:\\setup.exe", "-q"), HostError::kNone);
  setenv("PATH", savedPath.c_str(), 1);
  // The program arrives as a host path with the spelling on the disk, SETUP.EXE, although the
  // caller wrote setup.exe.
  EXPECT_EQ(WaitForFile(marker), "wine " + program + " -q\n");
}

}  // namespace
}  // namespace varno
