// The varno program as users run it: its command line and exit codes, an
// unattended installation, the text front end on a pseudo-terminal, and a
// recording in the text front end replayed by the silent one.

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pseudo_terminal.h"
#include "support/host_files.h"
#include "support/run_program.h"
#include "support/sample_script.h"
#include "support/temp_directory.h"
#include "support/user_directories.h"
#include "support/x_display.h"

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

// A local X socket (abstract, as the X server's is) on which something
// other than an X server listens: it takes each connection and closes it.
class NotAnXServer {
 public:
  NotAnXServer() {
    for (int display = 4700; display < 4800 && fd_ < 0; ++display) {
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      const std::string name = "/tmp/.X11-unix/X" + std::to_string(display);
      std::memcpy(a.sun_path + 1, name.data(), name.size());
      const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
      if (bind(fd, reinterpret_cast<sockaddr*>(&a), length) == 0 && listen(fd, 8) == 0) {
        fd_ = fd;
        display_ = ":" + std::to_string(display);
      } else {
        close(fd);
      }
    }
    if (fd_ >= 0) thread_ = std::thread([this] { Serve(); });
  }
  ~NotAnXServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  const std::string& display() const { return display_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const int client = accept(fd_, nullptr, nullptr);
      if (client >= 0) close(client);
    }
  }
  int fd_ = -1;
  std::string display_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A local X display number on which nothing listens.
std::string DeadX11Display() {
  for (int display = 5500; display < 5600; ++display) {
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(display);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    const bool answers = connect(fd, reinterpret_cast<sockaddr*>(&a), length) == 0;
    close(fd);
    if (!answers && !fs::exists(name)) return ":" + std::to_string(display);
  }
  return ":5599";
}

// Help, version and usage errors, started where a script lies and with
// options that would install it: none of them installs anything, help and
// version speak on standard output, usage errors on standard error.
TEST_F(VarnoProgramTest, HelpVersionAndUsageErrorsInstallNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit;
    const char* out;  // found in standard output
    const char* err;  // found in standard error
  } cases[] = {
      {"--help", {"--help"}, 0, "1  the installation completed", ""},
      {"-h before options that would install", {"-h", "--frontend", "silent"}, 0,
       "Usage: varno", ""},
      {"--help after them", {"--frontend", "silent", "--help"}, 0, "Usage: varno", ""},
      {"-V", {"--frontend", "silent", "-V"}, 0, "varno " VARNO_VERSION "\n", ""},
      {"--version", {"--version"}, 0, "varno " VARNO_VERSION "\n", ""},
      {"an unknown long option", {"--bogus"}, 2, "", "unknown option '--bogus'\nTry 'varno --help'."},
      {"an unknown short option", {"--frontend", "silent", "-x"}, 2, "",
       "unknown option '-x'\nTry 'varno --help'."},
      {"a missing response file", {"--frontend", "silent", "--response", "missing.txt"}, 2, "",
       "missing.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string driveC = root_.path() + "/c-" + std::to_string(&c - cases);
    Result r = Run(Args(driveC, c.args), source_);
    EXPECT_EQ(r.exit, c.exit) << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (c.exit == 0) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(Tree(driveC).empty());
  }
}

// "--" ends the options: a source whose name begins with '-' is a source.
TEST_F(VarnoProgramTest, ANameThatBeginsWithADashFollowsTheEndOfTheOptions) {
  fs::rename(source_, root_.path() + "/-dist");
  const std::string c = root_.path() + "/c";
  Result r = Run(Args(c, {"--frontend", "silent", "--", "unused", "-dist"}), root_.path());
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_EQ(ReadHostFile(c + "/SHEET/EXTRA.DAT"), "data of EXTRA.DAT");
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

// A display that is gone (a DISPLAY left behind by an ssh session, a
// WAYLAND_DISPLAY whose compositor has ended, a socket where no X server
// answers) never ends varno with an abort: on a terminal it asks there,
// and without one, or with --frontend qt, it says why and ends with status
// 0, not installed (1 would say "installed"). A display that answers shows
// the windows.
TEST_F(VarnoProgramTest, AStaleDisplayFallsBackToTheTerminalOrEndsNotInstalled) {
  const std::string runtime = root_.Subdirectory("runtime");
  fs::permissions(runtime, fs::perms::owner_all);
  const testing::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime);
  const testing::ScopedEnv noQtPlatform("QT_QPA_PLATFORM", nullptr);
  const std::string dead = DeadX11Display();
  NotAnXServer notX;
  struct Case {
    const char* name;
    std::optional<std::string> x11, wayland;
    std::string why;  // what varno says without a terminal
  } cases[] = {
      {"dead X display", dead, {}, "no display answers (DISPLAY=" + dead + ")"},
      {"missing Wayland socket", {}, "wayland-gone",
       "no display answers (WAYLAND_DISPLAY=wayland-gone)"},
      {"both", dead, "wayland-gone",
       "no display answers (WAYLAND_DISPLAY=wayland-gone and DISPLAY=" + dead + ")"},
      {"no X server on the socket", notX.display(), {},
       "the window system cannot be set up (xcb): qt.qpa.xcb: could not connect to display " +
           notX.display()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.x11 && c.x11->empty()) {
      ADD_FAILURE() << "no free display number for the fake X server";
      continue;
    }
    if (c.x11 == notX.display() && !VARNO_QT_BUILT) continue;  // it needs the Qt module
    const testing::ScopedEnv x11("DISPLAY", c.x11 ? c.x11->c_str() : nullptr);
    const testing::ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland ? c.wayland->c_str() : nullptr);

    for (const std::vector<std::string>& asked :
         {std::vector<std::string>{}, std::vector<std::string>{"--frontend", "qt"}}) {
      if (!asked.empty() && !VARNO_QT_BUILT) continue;  // then a usage error
      std::vector<std::string> more = {"--source", source_};
      more.insert(more.end(), asked.begin(), asked.end());
      Result r = Run(Args(root_.path() + "/c", more));
      EXPECT_EQ(r.exit, 0) << r.err;
      EXPECT_NE(r.err.find("varno: " + c.why), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("Abort"), std::string::npos) << r.err;
    }

    Terminal t(Args(root_.path() + "/c", {"--source", source_}));
    ASSERT_TRUE(t.Expect("the terminal is used instead")) << t.screen();
    ASSERT_TRUE(t.Expect("[C:\\SHEET]")) << t.screen();
    ASSERT_TRUE(t.Expect("> "));
    t.Type("\x1b");
    ASSERT_TRUE(t.Expect("Are you sure you want to exit the Spreadsheet Installation?"))
        << t.screen();
    ASSERT_TRUE(t.Expect("> "));
    t.Type("y\r");
    EXPECT_EQ(t.Wait(), 0) << t.screen();
  }

  // A display that answers: the windows come up (and the run is ended
  // here, without input that other tests on this display could receive).
  const char* live = std::getenv("VARNO_TEST_DISPLAY");
  if (!live || !*live || !VARNO_QT_BUILT || !testing::ToolInstalled("xdotool")) {
    std::cout << "[ SKIPPED  ] the live display row needs VARNO_TEST_DISPLAY, the Qt front end "
                 "and xdotool\n";
    return;
  }
  const testing::XDisplay display(live);
  const std::string output = root_.path() + "/live.txt";
  testing::ChildProcess varno(Args(root_.path() + "/c", {"--source", source_}),
                              {{"DISPLAY", live}, {"WAYLAND_DISPLAY", std::nullopt}}, output);
  ASSERT_TRUE(varno.Started());
  EXPECT_TRUE(testing::WaitUntil(
      [&] { return display.WindowTitled("QV-INSTALLER", "Spreadsheet Setup") != 0; }))
      << ReadHostFile(output);
  EXPECT_TRUE(varno.Running()) << ReadHostFile(output);
  varno.Stop();
  EXPECT_EQ(varno.Wait(std::chrono::seconds(5)), -SIGTERM) << ReadHostFile(output);
  EXPECT_EQ(ReadHostFile(output).find("Abort"), std::string::npos);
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
// A record with an empty path, or one without a drive, means the directory
// varno was started in, whichever drive the copy has made current since: a
// decoy at the root of the destination drive is never taken instead.
TEST_F(VarnoProgramTest, WithoutASourceTheDiskRecordsAreUsed) {
  const std::string root = root_.path();
  struct Case {
    const char* name;
    std::string disks;                     // the [disks] lines
    std::vector<std::string> drives;       // --drive options
    std::string disk1, disk2;              // the disks' host directories
    std::string start;                     // where varno starts (the script's directory)
  } cases[] = {
      {"two drives", "1,A:\\,\"Disk 1\"\n2,B:\\,\"Disk 2\"\n",
       {"--drive", "A=" + root + "/floppy1", "--drive", "B=" + root + "/floppy2"},
       root + "/floppy1", root + "/floppy2", root + "/floppy1"},
      {"subdirectories of one drive", "1,D:\\DISK1,\"Disk 1\"\n2,D:\\DISK2,\"Disk 2\"\n",
       {"--drive", "D=" + root + "/cd"}, root + "/cd/DISK1", root + "/cd/DISK2",
       root + "/cd/DISK1"},
      {"an empty path first", "1,\"\",\"Disk 1\"\n2,A:\\,\"Disk 2\"\n",
       {"--drive", "A=" + root + "/e1/floppy"}, root + "/e1/start", root + "/e1/floppy",
       root + "/e1/start"},
      {"an empty path after a drive", "1,A:\\,\"Disk 1\"\n2,\"\",\"Disk 2\"\n",
       {"--drive", "A=" + root + "/e2/floppy"}, root + "/e2/floppy", root + "/e2/start",
       root + "/e2/start"},
      {"an empty path, started inside a drive", "1,A:\\,\"Disk 1\"\n2,,\"Disk 2\"\n",
       {"--drive", "A=" + root + "/e3/floppy", "--drive", "D=" + root + "/e3/cd"},
       root + "/e3/floppy", root + "/e3/cd/START", root + "/e3/cd/START"},
      {"a path without a drive", "1,A:\\,\"Disk 1\"\n2,DISK2,\"Disk 2\"\n",
       {"--drive", "A=" + root + "/e4/floppy"}, root + "/e4/floppy", root + "/e4/start/DISK2",
       root + "/e4/start"},
      // The start directory is a root of its own: ".." stops at it.
      {"a path that climbs", "1,A:\\,\"Disk 1\"\n2,..\\..,\"Disk 2\"\n",
       {"--drive", "A=" + root + "/e5/floppy"}, root + "/e5/floppy", root + "/e5/start",
       root + "/e5/start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteHostFile(c.start + "/VEVEDA2.INF", std::string(R"([setup]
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
    const std::string drive = root + "/c-" + std::to_string(&c - cases);
    fs::create_directories(drive);
    WriteHostFile(drive + "/ONE.DAT", "decoy");
    WriteHostFile(drive + "/TWO.DAT", "decoy");
    WriteHostFile(fs::path(c.start).parent_path() / "TWO.DAT", "decoy beside the start");
    std::vector<std::string> more = c.drives;
    more.insert(more.end(), {"--frontend", "silent"});
    Result r = Run(Args(drive, more), c.start);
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

// The command line's answers fill the dialogs of the text front end: the
// user sees them and only confirms.
TEST_F(VarnoProgramTest, TextFrontEndShowsTheCommandLinesAnswers) {
  std::string c = root_.path() + "/c";
  Terminal t(Args(c, {"--frontend", "text", "--source", source_, "--destination", "C:\\MINE",
                      "--components", "Tools"}));
  ASSERT_TRUE(t.Expect("[C:\\MINE]")) << t.screen();
  ASSERT_TRUE(t.Expect("> "));
  t.Type("\r");
  ASSERT_TRUE(t.Expect("[I]nstall")) << t.screen();
  ASSERT_TRUE(t.Expect("> "));
  EXPECT_NE(t.LastDialog().find("1 [ ] Extras  (50K)"), std::string::npos) << t.LastDialog();
  EXPECT_NE(t.LastDialog().find("2 [x] Tools  (10K)"), std::string::npos) << t.LastDialog();
  t.Type("\r");
  ASSERT_TRUE(t.Expect("Create Workplace Objects?")) << t.screen();
  ASSERT_TRUE(t.Expect("> "));
  t.Type("n\r");
  ASSERT_TRUE(t.Expect("Installation Complete!")) << t.screen();
  ASSERT_TRUE(t.Expect("> "));
  t.Type("\r");
  EXPECT_EQ(t.Wait(), 1);
  EXPECT_EQ(ReadHostFile(c + "/MINE/TOOLS.DAT"), "data of TOOLS.DAT");
  EXPECT_FALSE(fs::exists(c + "/MINE/EXTRA.DAT"));
}

// A destination given on the command line that the dialog refuses: the
// user reads the dialog's message, and the run ends as a usage error
// instead of asking again.
TEST_F(VarnoProgramTest, TextFrontEndEndsOnARefusedCommandLineDestination) {
  std::string c = root_.path() + "/c";
  Terminal t(Args(c, {"--frontend", "text", "--source", source_, "--destination", "Q:\\X"}));
  ASSERT_TRUE(t.Expect("[Q:\\X]")) << t.screen();
  ASSERT_TRUE(t.Expect("> "));
  t.Type("\r");  // Continue, with what the command line gave
  ASSERT_TRUE(t.Expect("Please enter a valid directory name")) << t.screen();
  ASSERT_TRUE(t.Expect("> "));
  t.Type("\r");
  EXPECT_TRUE(t.Expect("varno: --destination 'Q:\\X': Please enter a valid directory name"))
      << t.screen();
  EXPECT_EQ(t.Wait(), 2);
  EXPECT_EQ(t.screen().find("Install interrupt"), std::string::npos);
  EXPECT_TRUE(Tree(c).empty());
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
