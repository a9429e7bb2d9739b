// The varno program as users run it: its command line and exit codes, an
// unattended installation, the text front end on a pseudo-terminal, and a
// recording in the text front end replayed by the silent one.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pseudo_terminal.h"
#include "support/host_files.h"
#include "support/run_program.h"
#include "support/sample_script.h"
#include "support/temp_directory.h"
#include "support/user_directories.h"

extern char** environ;

namespace varno {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::TempDirectory;
using testing::Terminal;
using testing::WriteHostFile;

// Every file below `root`, as paths relative to it.
std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> names;
  if (!fs::exists(root)) return names;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    names.insert(fs::relative(e.path(), root).string());
  }
  return names;
}

class VarnoProgramTest : public ::testing::Test {
 protected:
  VarnoProgramTest() {
    source_ = root_.Subdirectory("source");
    for (const char* name : {"PROG.EXE", "HELP.TXT", "EXTRA.DAT", "TOOLS.DAT"}) {
      WriteHostFile(source_ + "/" + name, std::string("data of ") + name);
    }
    WriteHostFile(source_ + "/VEVEDA2.INF", testing::kSampleScript);
  }

  // The arguments of a run on drive C: `driveC` (made fresh).
  std::vector<std::string> Args(const std::string& driveC, std::vector<std::string> more) {
    fs::create_directories(driveC);
    std::vector<std::string> args = {VARNO_BINARY, "--drive", "C=" + driveC};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  using Result = testing::ProgramResult;
  // Runs the program in `workingDirectory` (this test's own when empty).
  Result Run(const std::vector<std::string>& args, const std::string& workingDirectory = "") {
    return testing::RunProgram(args, root_.path(), workingDirectory);
  }

  TempDirectory root_;
  testing::ScopedUserDirectories user_{root_.path()};
  std::string source_;
};

TEST_F(VarnoProgramTest, HelpAndUsageErrors) {
  Result help = Run({VARNO_BINARY, "--help"});
  EXPECT_EQ(help.exit, 0);
  EXPECT_NE(help.out.find("1  the installation completed"), std::string::npos);
  Result bogus = Run({VARNO_BINARY, "--bogus"});
  EXPECT_EQ(bogus.exit, 2);
  EXPECT_NE(bogus.err.find("unknown option '--bogus'"), std::string::npos);
  Result response = Run({VARNO_BINARY, "--response", root_.path() + "/missing.txt"});
  EXPECT_EQ(response.exit, 2);
}

TEST_F(VarnoProgramTest, NoFrontEndFitsWithoutDisplayOrTerminal) {
  // QT_QPA_PLATFORM names a display too (offscreen, as the GUI tests run).
  const testing::ScopedEnv noX11("DISPLAY", nullptr);
  const testing::ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
  const testing::ScopedEnv noQtPlatform("QT_QPA_PLATFORM", nullptr);
  Result r = Run(Args(root_.path() + "/c", {"--source", source_}));
  EXPECT_EQ(r.exit, 2);
  EXPECT_NE(r.err.find("--frontend silent --response FILE"), std::string::npos) << r.err;
}

TEST_F(VarnoProgramTest, MissingScriptIsReportedWithThePathLookedFor) {
  std::string empty = root_.Subdirectory("empty");
  struct Case {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"named source", {"--frontend", "silent", "unused", empty}},
      {"no source: the working directory", {"--frontend", "silent"}},
      {"one argument names none", {"--frontend", "silent", "A:"}},
  };
  for (const Case& c : cases) {
    Result r = Run(Args(root_.path() + "/c", c.args), empty);
    EXPECT_EQ(r.exit, 0) << c.name;
    // Without a source the script is looked for as a bare name, in the
    // directory varno was started in.
    const std::string looked = c.args.size() == 4 ? empty + "/VEVEDA2.INF" : "VEVEDA2.INF";
    EXPECT_NE(r.err.find("Error !: '" + looked + "' not found"), std::string::npos)
        << c.name << ": " << r.err;
  }
}

// Started inside its first disk with no source named, a product finds its
// script there and each file at its disk record's path, with no prompt:
// records on two mapped drives, and records naming subdirectories of one.
TEST_F(VarnoProgramTest, WithoutASourceTheDiskRecordsAreUsed) {
  struct Case {
    const char* name;
    std::string disks;                     // the [disks] lines
    std::vector<std::string> drives;       // --drive options
    std::string disk1, disk2;              // the disks' host directories
  } cases[] = {
      {"two drives", "1,A:\\,\"Disk 1\"\n2,B:\\,\"Disk 2\"\n",
       {"--drive", "A=" + root_.path() + "/floppy1", "--drive", "B=" + root_.path() + "/floppy2"},
       root_.path() + "/floppy1", root_.path() + "/floppy2"},
      {"subdirectories of one drive", "1,D:\\DISK1,\"Disk 1\"\n2,D:\\DISK2,\"Disk 2\"\n",
       {"--drive", "D=" + root_.path() + "/cd"}, root_.path() + "/cd/DISK1",
       root_.path() + "/cd/DISK2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteHostFile(c.disk1 + "/VEVEDA2.INF", std::string(R"([setup]
PACKAGENAME,"Two Disks"
CAPTIONNAME,Two
APPNAME,Two
RELEASESTRING,1.0
COPYRIGHTSTR,"(c) us"
[disks]
)") + c.disks + R"([directories]
0,C:\TWO
[apps]
0,R,0,,ONE.DAT,,,,1
1,R,0,,TWO.DAT,,,,1
)");
    WriteHostFile(c.disk1 + "/ONE.DAT", "first disk");
    WriteHostFile(c.disk2 + "/TWO.DAT", "second disk");
    const std::string drive = root_.path() + "/c-" + std::to_string(&c - cases);
    std::vector<std::string> more = c.drives;
    more.insert(more.end(), {"--frontend", "silent"});
    Result r = Run(Args(drive, more), c.disk1);
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_EQ(r.err.find("dialog 100"), std::string::npos) << r.err;
    EXPECT_EQ(ReadHostFile(drive + "/TWO/ONE.DAT"), "first disk");
    EXPECT_EQ(ReadHostFile(drive + "/TWO/TWO.DAT"), "second disk");
  }
}

// A host source is a root of its own: a script's ".." after it looks below
// it, never beside it, so nothing from outside the source is installed.
TEST_F(VarnoProgramTest, AScriptCannotClimbOutOfAHostSource) {
  const std::string dist = root_.Subdirectory("x/dist");
  WriteHostFile(root_.path() + "/x/outside/SECRET.TXT", "secret");
  WriteHostFile(dist + "/VEVEDA2.INF", std::string(R"([setup]
PACKAGENAME,"Climber"
CAPTIONNAME,Climber
APPNAME,Climber
RELEASESTRING,1.0
COPYRIGHTSTR,"(c) us"
[disks]
1,A:\,"Disk 1"
[directories]
0,C:\CLIMB
[apps]
0,R,0,..\outside,SECRET.TXT,,,,1
0,R,0,..\..\..\..\..\..\..\etc,passwd,,,,1
)"));
  const std::string c = root_.path() + "/c";
  Result r = Run(Args(c, {"--frontend", "silent", "--source", dist}));
  EXPECT_EQ(r.exit, 0) << r.err;
  // The file is looked for below the source, where it is not, and the
  // unattended run gives up.
  EXPECT_NE(r.err.find("looking for " + dist + "\\..\\outside\\SECRET.TXT"), std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(c + "/CLIMB/SECRET.TXT"));
  EXPECT_FALSE(fs::exists(c + "/CLIMB/passwd"));
}

TEST_F(VarnoProgramTest, SilentDefaultInstallationAndLeavingByResponse) {
  std::string c = root_.path() + "/c";
  Result r = Run(Args(c, {"--frontend", "silent", "--source", source_}));
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_NE(r.err.find("Installation: Installation Complete!"), std::string::npos) << r.err;
  EXPECT_EQ(ReadHostFile(c + "/SHEET/EXTRA.DAT"), "data of EXTRA.DAT");

  std::string responses = root_.path() + "/leave.txt";
  WriteHostFile(responses, "dialog 200\n  press 2\nbox 118 yes\n");
  std::string c2 = root_.path() + "/c2";
  Result left = Run(Args(c2, {"--frontend", "silent", "--response", responses, "x", source_}));
  EXPECT_EQ(left.exit, 0);
  EXPECT_EQ(left.err.find("Install interrupt"), std::string::npos) << left.err;
  EXPECT_TRUE(Tree(c2).empty());
}

// An answer the run never asked for is named once, with or without
// --verbose.
TEST_F(VarnoProgramTest, AnUnusedAnswerIsWarnedAboutOnce) {
  std::string responses = root_.path() + "/unused.txt";
  WriteHostFile(responses, "box 28 yes\n");
  for (bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "verbose" : "quiet");
    std::vector<std::string> more = {"--frontend", "silent", "--response", responses};
    if (verbose) more.push_back("--verbose");
    more.insert(more.end(), {"--source", source_});
    Result r = Run(Args(root_.path() + (verbose ? "/c-verbose" : "/c-quiet"), more));
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_NE(r.err.find("varno: warning: " + responses + ":1: answer for message box 28 not used\n"),
              std::string::npos)
        << r.err;
    std::size_t times = 0;
    for (std::size_t at = 0; (at = r.err.find("not used", at)) != std::string::npos; ++at) ++times;
    EXPECT_EQ(times, 1u) << r.err;
  }
}

TEST_F(VarnoProgramTest, TextFrontEndOnATerminalTypeToggleAndLeave) {
  std::string c = root_.path() + "/c";
  Terminal t(Args(c, {"--frontend", "text", "--source", source_}));
  ASSERT_TRUE(t.Expect("[C:\\SHEET]")) << t.screen();
  ASSERT_TRUE(t.Expect("> "));
  t.Type("=\r");
  ASSERT_TRUE(t.Expect("C:\\SHEET"));
  t.Type("\x15" "c:\\mine\r");  // Ctrl+U erases the offered text
  ASSERT_TRUE(t.Expect("[c:\\mine]"));
  ASSERT_TRUE(t.Expect("> "));
  t.Type("\r");
  ASSERT_TRUE(t.Expect("1 [x] Extras  (50K)")) << t.screen();
  ASSERT_TRUE(t.Expect("> "));
  t.Type("1\r");
  ASSERT_TRUE(t.Expect("[I]nstall")) << t.screen();
  ASSERT_TRUE(t.Expect("> "));
  EXPECT_NE(t.LastDialog().find("1 [ ] Extras  (50K)"), std::string::npos) << t.LastDialog();
  EXPECT_NE(t.LastDialog().find("Disk Space Needed: 148K"), std::string::npos);
  t.Type("c\r");
  ASSERT_TRUE(t.Expect("Are you sure you want to exit the Spreadsheet Installation?"))
      << t.screen();
  ASSERT_TRUE(t.Expect("> "));
  t.Type("y\r");
  EXPECT_EQ(t.Wait(), 0);
  EXPECT_EQ(t.screen().find("Install interrupt"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(c + "/MINE/SAMPLES"));  // the destination was accepted
  EXPECT_FALSE(fs::exists(c + "/MINE/PROG.EXE"));      // but nothing was copied
}

TEST_F(VarnoProgramTest, RecordingInTheTextFrontEndReplaysSilentlyToTheSameInstallation) {
  std::string recorded = root_.path() + "/c-recorded";
  std::string responses = root_.path() + "/responses.txt";
  {
    Terminal t(Args(recorded, {"--frontend", "text", "--record", responses, "x", source_}));
    ASSERT_TRUE(t.Expect("[C:\\SHEET]")) << t.screen();
    ASSERT_TRUE(t.Expect("> "));
    t.Type("=\r");
    ASSERT_TRUE(t.Expect("C:\\SHEET"));
    t.Type("\x15" "C:\\OTHER\r");
    ASSERT_TRUE(t.Expect("> "));
    t.Type("\r");
    ASSERT_TRUE(t.Expect("1 [x] Extras")) << t.screen();
    ASSERT_TRUE(t.Expect("> "));
    t.Type("1\r");
    ASSERT_TRUE(t.Expect("[I]nstall"));
    ASSERT_TRUE(t.Expect("> "));
    ASSERT_NE(t.LastDialog().find("1 [ ] Extras"), std::string::npos) << t.LastDialog();
    t.Type("i\r");
    ASSERT_TRUE(t.Expect("Create Workplace Objects?")) << t.screen();
    ASSERT_TRUE(t.Expect("> "));
    t.Type("n\r");
    ASSERT_TRUE(t.Expect("Installation Complete!")) << t.screen();
    ASSERT_TRUE(t.Expect("> "));
    t.Type("\r");
    EXPECT_EQ(t.Wait(), 1);
  }
  std::set<std::string> expected = {"OTHER", "OTHER/SAMPLES", "OTHER/PROG.EXE", "OTHER/HELP.TXT",
                                    "OTHER/TOOLS.DAT"};
  EXPECT_EQ(Tree(recorded), expected);

  std::string replayed = root_.path() + "/c-replayed";
  Result r = Run(Args(replayed, {"--frontend", "silent", "--response", responses, "x", source_}));
  EXPECT_EQ(r.exit, 1) << r.err << ReadHostFile(responses);
  EXPECT_EQ(Tree(replayed), expected) << ReadHostFile(responses);
  EXPECT_EQ(r.err.find("not used"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace varno
