// The text front end driven as a person would, through a pseudo-terminal:
// the installer runs in a child process on the terminal's far side.

#include "frontends/text/text_front_end.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <sstream>

#include "frontends/silent/silent_front_end.h"
#include "shell/recording_file.h"
#include "support/mini_installer.h"
#include "support/temp_directory.h"
#include "transfer/copy_signals.h"

namespace varno {
namespace {

// How the mini installer runs on its terminal.
struct PtyOptions {
  bool stall = false;         // the copy stalls until it is cancelled
  std::string record;         // records a response file here, if given
  bool ignoreHangup = false;  // as under nohup: going on when the terminal goes
  bool copySignals = false;   // the copy takes SIGINT and SIGTERM as the real copy does
};

class PtySession {
 public:
  // Runs the mini installer on a new terminal.
  explicit PtySession(const PtyOptions& options) {
    const bool stall = options.stall;
    const std::string& record = options.record;
    const bool ignoreHangup = options.ignoreHangup;
    const bool copySignals = options.copySignals;
    winsize size{};
    size.ws_row = 40;
    size.ws_col = 100;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      // A program run with nohup keeps going when its terminal goes.
      if (ignoreHangup) signal(SIGHUP, SIG_IGN);
      std::string outcome;
      {
        std::unique_ptr<RecordingFile> recording;
        if (!record.empty()) RecordingFile::Open(record, &recording);
        TextFrontEnd ui(TextFrontEnd::Options{});
        if (recording) ui.StartRecording(*recording);
        MiniInstaller installer(ui, stall);
        if (copySignals) {
          installer.SetStopCheck([] { return CopyStopSignal() != 0; });
          CopySignalGuard signals;
          outcome = installer.Run();
        } else {
          outcome = installer.Run();
        }
      }
      std::printf("OUTCOME: %s.\n", outcome.c_str());
      std::fflush(stdout);
      _exit(0);
    }
  }
  ~PtySession() {
    if (master_ >= 0) close(master_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

  bool started() const { return pid_ > 0; }
  void Signal(int signal) { kill(pid_, signal); }

  // Closes the terminal; true when the child then ends by itself.
  bool CloseAndWait() {
    close(master_);
    master_ = -1;
    for (int i = 0; i < 2000; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status);
      }
      usleep(10000);
    }
    kill(pid_, SIGKILL);
    return false;
  }

  // Reads until `text` appears after what earlier calls matched.
  bool Expect(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      size_t at = out_.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now())
                                      .count());
      if (left <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) return false;
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;
      out_.append(buffer, static_cast<size_t>(n));
    }
  }

  void Send(const std::string& keys) {
    ssize_t n = write(master_, keys.data(), keys.size());
    ASSERT_EQ(n, static_cast<ssize_t>(keys.size()));
  }

  const std::string& output() const { return out_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string out_;
  size_t seen_ = 0;
};

TEST(TextFrontEnd, APersonTypesTogglesAndCancelsTheCopy) {
  const testing::TempDirectory dir;
  const std::string record = dir / "text.rsp";
  std::string outcome;
  {
    PtySession pty({.stall = true, .record = record, .ignoreHangup = false, .copySignals = false});
    ASSERT_TRUE(pty.started());
    // The destination dialog: its text, its field and its buttons.
    ASSERT_TRUE(pty.Expect("== Where =="));
    ASSERT_TRUE(pty.Expect("Where shall it go?"));
    ASSERT_TRUE(pty.Expect("[D:\\NOWHERE]"));
    ASSERT_TRUE(pty.Expect("[C]ontinue  C[a]ncel"));
    ASSERT_TRUE(pty.Expect("> "));
    pty.Send("=\r");
    ASSERT_TRUE(pty.Expect("edit: D:\\NOWHERE"));
    pty.Send("\x15" "C:\\EDITED\r");
    ASSERT_TRUE(pty.Expect("[C:\\EDITED]"));
    ASSERT_TRUE(pty.Expect("> "));
    // Text that is no choice is the field's new text, with or without "=".
    pty.Send("D:\\TYPED\r");
    ASSERT_TRUE(pty.Expect("[D:\\TYPED]"));
    ASSERT_TRUE(pty.Expect("> "));
    pty.Send("=C:\\TXT\r");
    ASSERT_TRUE(pty.Expect("[C:\\TXT]"));
    ASSERT_TRUE(pty.Expect("> "));
    // Escape asks before leaving; No stays.
    pty.Send("\x1b");
    ASSERT_TRUE(pty.Expect("*** Installation: Leave?"));
    ASSERT_TRUE(pty.Expect("[Y]es  [N]o"));
    pty.Send("n\r");
    ASSERT_TRUE(pty.Expect("== Where =="));
    ASSERT_TRUE(pty.Expect("> "));
    pty.Send("x\r");
    ASSERT_TRUE(pty.Expect("No such choice; type ? for help."));
    pty.Send("\r");
    // The components: all lines start selected; line 2 is toggled off.
    ASSERT_TRUE(pty.Expect("== Pick =="));
    ASSERT_TRUE(pty.Expect("1 [x] Base  (100K)"));
    ASSERT_TRUE(pty.Expect("3 [x] Help  (5K)"));
    ASSERT_TRUE(pty.Expect("[I]nstall  [C]ancel"));
    pty.Send("2\r");
    ASSERT_TRUE(pty.Expect("2 [ ] Samples  (20K)"));
    ASSERT_TRUE(pty.Expect("[S]elect All  [I]nstall"));
    pty.Send("i\r");
    // The copy: a progress line; Escape while it works cancels.
    ASSERT_TRUE(pty.Expect("]  30%"));
    pty.Send("\x1b");
    ASSERT_TRUE(pty.Expect("*** Installation: Leave?"));
    pty.Send("y\r");
    ASSERT_TRUE(pty.Expect("OUTCOME: "));
    ASSERT_TRUE(pty.Expect("."));
    std::string out = pty.output();
    size_t at = out.find("OUTCOME: ");
    outcome = out.substr(at + 9, out.find('.', at) - at - 9);
    EXPECT_NE(out.find("  [############............................]  30%"), std::string::npos);
  }
  EXPECT_EQ(outcome, "dest=C:\\TXT lines=1,3 copied=3000 result=0");

  // What the person did, replayed without a terminal, ends the same.
  SilentFrontEnd::Options options;
  std::string error;
  const Problem read = LoadResponses(record, &options.responses);
  ASSERT_TRUE(read.ok()) << read.message();
  std::ostringstream err;
  options.err = &err;
  SilentFrontEnd silent(std::move(options));
  EXPECT_EQ(MiniInstaller(silent).Run(), outcome);
}

TEST(TextFrontEnd, ATerminalThatGoesAwayEndsTheRun) {
  // Without input nothing can be answered: the run must end, not spin.
  PtySession pty({.stall = false, .record = "", .ignoreHangup = true, .copySignals = false});
  ASSERT_TRUE(pty.started());
  ASSERT_TRUE(pty.Expect("> "));
  EXPECT_TRUE(pty.CloseAndWait());
}

TEST(TextFrontEnd, ASignalWhileTheCopyAsksCancelsAtOnce) {
  // The person answers nothing: the signal alone must end the question and
  // the copy.
  PtySession pty({.stall = true, .record = "", .ignoreHangup = false, .copySignals = true});
  ASSERT_TRUE(pty.started());
  ASSERT_TRUE(pty.Expect("== Where =="));
  ASSERT_TRUE(pty.Expect("> "));
  pty.Send("=\r");
  ASSERT_TRUE(pty.Expect("edit: "));
  pty.Send("\x15" "C:\\SIG\r");
  ASSERT_TRUE(pty.Expect("> "));
  pty.Send("\r");
  ASSERT_TRUE(pty.Expect("== Pick =="));
  ASSERT_TRUE(pty.Expect("> "));
  pty.Send("\r");
  ASSERT_TRUE(pty.Expect("]  30%"));
  pty.Send("\x1b");
  ASSERT_TRUE(pty.Expect("[Y]es  [N]o"));
  ASSERT_TRUE(pty.Expect("> "));
  pty.Signal(SIGTERM);
  ASSERT_TRUE(pty.Expect("varno: stopped by a signal")) << pty.output();
  ASSERT_TRUE(pty.Expect("OUTCOME: dest=C:\\SIG lines=1,2,3 copied=3000 result=0."))
      << pty.output();
}

}  // namespace
}  // namespace varno
