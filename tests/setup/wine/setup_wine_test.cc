// setup.exe end to end under Wine: it expands a small test installer of ours
// (tests/setup/wine/test_installer.cc, stored with `varno-kit compress`),
// starts it with the command line the Windows installer expects, waits for
// its window to go and removes the copy; and it reports a stored program
// that is not compressed or whose stream is corrupt, and a disk that fills
// up while the program is expanded.
//
// Needs wine and an X display (VARNO_TEST_DISPLAY, else DISPLAY); skips
// without them.  Uses the prefix named by WINEPREFIX (else
// /tmp/varno-wineprefix-UID), creating it when it does not exist.  Message
// boxes are not shown: setup's test hook VARNO_SETUP_MESSAGE_LOG makes them
// land in a file.  Wine's output goes to files, never to a pipe, because the
// wine server inherits it and would hold a pipe open.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/host_files.h"
#include "support/temp_directory.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using varno::testing::ReadHostFile;
using varno::testing::TempDirectory;
using varno::testing::WriteHostFile;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

const char kSetupExe[] = VARNO_SETUP_EXE;
const char kTestInstallerExe[] = VARNO_TEST_INSTALLER_EXE;
const char kKit[] = VARNO_KIT;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool OnPath(const std::string& program) {
  std::stringstream path(Environment("PATH"));
  for (std::string dir; std::getline(path, dir, ':');) {
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::vector<std::string> Lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadHostFile(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool WaitUntil(const std::function<bool()>& done, milliseconds limit) {
  auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return true;
}

// A child process whose output goes to a file.  One still running when the
// object goes is killed.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::vector<std::string>& env,
        const fs::path& output) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (Running()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  bool Running() {
    if (pid_ <= 0 || exited_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    exited_ = true;
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  // True when the process has ended within `limit`.
  bool Wait(milliseconds limit) {
    return WaitUntil([this] { return !Running(); }, limit);
  }
  int exit_code() const { return exit_code_; }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int exit_code_ = -1;
};

class WineSetupTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("wine") || !OnPath("wineserver")) GTEST_SKIP() << "wine is not installed";
    display_ = Environment("VARNO_TEST_DISPLAY");
    if (display_.empty()) display_ = Environment("DISPLAY");
    if (display_.empty()) GTEST_SKIP() << "no X display (VARNO_TEST_DISPLAY or DISPLAY)";
    prefix_ = Environment("WINEPREFIX");
    if (prefix_.empty()) prefix_ = "/tmp/varno-wineprefix-" + std::to_string(getuid());
    ASSERT_TRUE(fs::path(prefix_).is_absolute()) << "WINEPREFIX must be an absolute path";
    ASSERT_NO_FATAL_FAILURE(PreparePrefix());

    // The scenario's own folder on drive C:, so that its Windows paths are
    // short and free of blanks.
    scenario_.emplace(fs::path(prefix_) / "drive_c", "varno-setup-");
    dir_ = scenario_->path();
    name_ = dir_.filename().string();
    fs::create_directories(dir_ / "bin");
    fs::copy_file(kSetupExe, dir_ / "setup.exe");
    fs::remove(InstalledCopy());
  }

  // Creates the prefix when there is none, and turns off the X11 driver's
  // window management: without a window manager every top-level window
  // otherwise takes 2 seconds to go.
  void PreparePrefix() {
    fs::path log = fs::temp_directory_path() / ("varno-setup-wine-" + std::to_string(getpid()));
    bool changed = false;
    if (!fs::exists(fs::path(prefix_) / "system.reg")) {
      Child boot({"wineboot", "--init"}, Env(), log);
      ASSERT_TRUE(boot.Wait(seconds(180))) << "wineboot did not finish; see " << log;
      changed = true;
    }
    const std::string userRegistry = ReadHostFile(fs::path(prefix_) / "user.reg");
    if (userRegistry.find("\"Managed\"=\"N\"") == std::string::npos) {
      Child reg({"wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d",
                 "N", "/f"},
                Env(), log);
      ASSERT_TRUE(reg.Wait(seconds(60)));
      EXPECT_EQ(reg.exit_code(), 0) << "see " << log;
      changed = true;
    }
    if (changed) {
      // The registry reaches its files when the server ends.
      Child settle({"wineserver", "-w"}, Env(), log);
      ASSERT_TRUE(settle.Wait(seconds(60)));
    }
    fs::remove(log);
  }

  std::vector<std::string> Env() const {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry = *e;
      std::string key = entry.substr(0, entry.find('='));
      if (key != "WINEPREFIX" && key != "DISPLAY" && key != "WINEDEBUG" &&
          key != "WINEDLLOVERRIDES" && key.rfind("VARNO_SETUP_", 0) != 0 &&
          key.rfind("VARNO_TEST_INSTALLER_", 0) != 0) {
        env.push_back(entry);
      }
    }
    env.push_back("WINEPREFIX=" + prefix_);
    env.push_back("DISPLAY=" + display_);
    env.push_back("WINEDEBUG=-all");
    env.push_back("WINEDLLOVERRIDES=mscoree,mshtml=");
    if (!dir_.empty()) {
      env.push_back("VARNO_SETUP_MESSAGE_LOG=" + WindowsPath("messages.log"));
      env.push_back("VARNO_TEST_INSTALLER_LOG=" + WindowsPath("installer.log"));
      env.push_back("VARNO_TEST_INSTALLER_QUIT=" + WindowsPath("quit"));
      env.push_back("VARNO_TEST_INSTALLER_DELAY_MS=" + std::to_string(window_delay_ms_));
    }
    return env;
  }

  // A file of the scenario's folder as Windows programs name it.
  std::string WindowsPath(const std::string& file) const {
    return "C:\\" + name_ + "\\" + file;
  }
  fs::path InstalledCopy() const { return fs::path(prefix_) / "drive_c/windows/varnow.exe"; }
  fs::path StoredProgram() const { return dir_ / "bin" / "varnow.ex$"; }

  std::unique_ptr<Child> StartSetup() {
    auto child = std::make_unique<Child>(std::vector<std::string>{"wine", WindowsPath("setup.exe")},
                                         Env(), dir_ / "wine.log");
    EXPECT_TRUE(child->started());
    return child;
  }

  void StoreCompressedInstaller(const fs::path& program = kTestInstallerExe) {
    Child kit({kKit, "compress", program.string(), StoredProgram().string()}, Env(),
              dir_ / "kit.log");
    ASSERT_TRUE(kit.Wait(seconds(60)));
    ASSERT_EQ(kit.exit_code(), 0) << ReadHostFile(dir_ / "kit.log");
  }

  // Runs setup to its end, which must come without an answer from anyone.
  void RunSetupToItsEnd() {
    auto setup = StartSetup();
    ASSERT_TRUE(setup->Wait(seconds(60))) << "setup.exe did not end";
  }

  std::string Messages() const { return ReadHostFile(dir_ / "messages.log"); }

  static std::string Box(const std::string& text) {
    return "[QV Product Installation]\n" + text + "\n";
  }

  std::string display_;
  std::string prefix_;
  std::optional<TempDirectory> scenario_;  // removed with the test
  std::string name_;
  fs::path dir_;
  int window_delay_ms_ = 0;
};

const char kCopyFailed[] =
    "There was an error copying files to your C:\\windows subdirectory.\n"
    "Please contact Technical Support.";

// The whole run.  The installer shows its window only 6 seconds after its
// start, after setup's first poll: setup must not take the missing window
// for the installer's end.  The window stays up for more than one poll.
TEST_F(WineSetupTest, StartsTheInstallerWaitsForItsEndAndRemovesTheCopy) {
  ASSERT_NO_FATAL_FAILURE(StoreCompressedInstaller());
  window_delay_ms_ = 6000;
  const fs::path installer_log = dir_ / "installer.log";
  auto has_line = [&](const std::string& line) {
    std::vector<std::string> lines = Lines(installer_log);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };

  auto setup = StartSetup();
  ASSERT_TRUE(WaitUntil([&] { return has_line("window") || !setup->Running(); }, seconds(40)));
  ASSERT_TRUE(setup->Running()) << "setup ended before the installer's window appeared\n"
                                << Messages();
  auto window_shown = Clock::now();
  EXPECT_TRUE(fs::exists(InstalledCopy()));

  // A second setup brings the installer forward (it was minimised) and
  // starts nothing.
  {
    auto second = StartSetup();
    ASSERT_TRUE(second->Wait(seconds(30)));
  }
  EXPECT_TRUE(WaitUntil([&] { return has_line("restored"); }, seconds(5)));

  std::this_thread::sleep_until(window_shown + milliseconds(5500));
  WriteHostFile(dir_ / "quit", "");
  ASSERT_TRUE(setup->Wait(seconds(30))) << "setup did not notice the installer's end";

  const std::string expected_command =
      "command C:\\windows\\varnow.exe /QVLD C:\\" + name_ +
      "\\ C:\\windows\\varoraz.inf C:\\windows\\varnow.exe";
  EXPECT_EQ(Lines(installer_log),
            (std::vector<std::string>{expected_command, "window", "restored", "end"}));
  EXPECT_FALSE(fs::exists(InstalledCopy()));
  EXPECT_EQ(Messages(), "");
}

TEST_F(WineSetupTest, StoredProgramWithoutTheSignatureIsNotCopied) {
  fs::copy_file(kTestInstallerExe, StoredProgram());
  ASSERT_NO_FATAL_FAILURE(RunSetupToItsEnd());
  EXPECT_EQ(Messages(), Box(kCopyFailed));
  EXPECT_FALSE(fs::exists(InstalledCopy()));
  EXPECT_FALSE(fs::exists(dir_ / "installer.log"));
}

// A stream cut in half: part of the program has been written when the
// decoder finds the input ended, and that part must go again.
TEST_F(WineSetupTest, CorruptStreamIsReportedAndLeavesNothing) {
  ASSERT_NO_FATAL_FAILURE(StoreCompressedInstaller());
  std::string stored = ReadHostFile(StoredProgram());
  WriteHostFile(StoredProgram(), stored.substr(0, stored.size() / 2));
  ASSERT_NO_FATAL_FAILURE(RunSetupToItsEnd());
  EXPECT_EQ(Messages(), Box("Corrupted file, fail to decompress") + Box(kCopyFailed));
  EXPECT_FALSE(fs::exists(InstalledCopy()));
  EXPECT_FALSE(fs::exists(dir_ / "installer.log"));
}

// The Windows directory's drive fills up during the expansion, after the
// free-space check has passed: the user reads that the drive is full, not
// that the file is corrupt. The copy's name is made a link to a device
// node like /dev/full in the scenario's folder, on which every write fails
// for want of room, the way the last writes fail on a disk that has
// filled. (Wine does not delete a device, so the removal of the partial
// copy shows in the corrupt-stream test, which takes the same way.)
TEST_F(WineSetupTest, ADiskThatFillsDuringTheExpansionIsReportedFull) {
  const fs::path full = dir_ / "full";
  if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "cannot make a device node (root can): " << std::strerror(errno);
  }
  ASSERT_NO_FATAL_FAILURE(StoreCompressedInstaller());
  fs::create_symlink(full, InstalledCopy());
  ASSERT_NO_FATAL_FAILURE(RunSetupToItsEnd());
  fs::remove(InstalledCopy());
  EXPECT_EQ(Messages(),
            Box("Drive C: is full: Install could not copy the installation program to your "
                "C:\\windows subdirectory.\nPlease free some space on drive C: and re-run "
                "Install."));
  EXPECT_FALSE(fs::exists(dir_ / "installer.log"));  // nothing was started
}

// A stored program that expands but is no program: WinExec refuses it.  The
// refusal is reported, the wait runs all the same, and its first poll finds
// no installer window, so the copy goes and setup ends.
TEST_F(WineSetupTest, InstallerThatCannotBeStartedIsReportedAndItsCopyRemoved) {
  WriteHostFile(dir_ / "not-a-program.txt", "This is not a program.\n");
  ASSERT_NO_FATAL_FAILURE(StoreCompressedInstaller(dir_ / "not-a-program.txt"));
  ASSERT_NO_FATAL_FAILURE(RunSetupToItsEnd());
  EXPECT_EQ(Messages(), Box("Files necessary for installation are missing or corrupted.\n"
                            "Please contact Technical Support."));
  EXPECT_FALSE(fs::exists(InstalledCopy()));
}

}  // namespace
