// The progress of an unattended run on standard error: the file being
// copied, how much of the copy is done and how fast it goes. On a
// terminal it is one line redrawn in place; elsewhere (--progress into a
// file or a pipe) plain lines, one for each file and each further percent.
// Redraws are throttled, so that a copy of many small files does not
// spend its time writing to the terminal.

#ifndef VARNO_SHELL_PROGRESS_DISPLAY_H_
#define VARNO_SHELL_PROGRESS_DISPLAY_H_

#include <chrono>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

#include "session/run_report.h"
#include "text/code_page.h"

namespace varno {

class ProgressDisplay : public RunReport {
 public:
  enum class Style { kTerminalLine, kPlainLines };
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  ProgressDisplay(std::ostream& out, Style style, const CodePage& codePage,
                  Clock clock = std::chrono::steady_clock::now)
      : out_(out), style_(style), codePage_(codePage), clock_(std::move(clock)) {}

  void Report(const RunEvent& event) override;
  // Ends the terminal's line; the copy's end and a disk prompt end it too.
  void Finish();

 private:
  void Show(bool force);

  std::ostream& out_;
  Style style_;
  const CodePage& codePage_;
  Clock clock_;
  std::string file_;
  std::uint64_t done_ = 0, total_ = 0;
  bool started_ = false;
  std::chrono::steady_clock::time_point start_{}, shown_{};
  int shownPercent_ = -1;
  std::string shownFile_;
  std::size_t lineWidth_ = 0;  // of the terminal's line as drawn
};

// A stream that writes to another one, but first ends the progress line
// a display has drawn there: what the run prints while the progress shows
// (a box of the silent front end) starts on a line of its own.
class BesideProgress : public std::streambuf {
 public:
  explicit BesideProgress(std::ostream& out) : out_(out) {}
  void SetDisplay(ProgressDisplay* display) { display_ = display; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  std::ostream& out_;
  ProgressDisplay* display_ = nullptr;
};

// "512 KB/s", "12.3 MB/s": a rate of bytes per second.
std::string RateText(double bytesPerSecond);

}  // namespace varno

#endif  // VARNO_SHELL_PROGRESS_DISPLAY_H_
