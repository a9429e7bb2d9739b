#include "shell/progress_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include "shell/run_log.h"

namespace varno {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

RunEvent File(const char* name) {
  RunEvent e;
  e.kind = RunEvent::Kind::kFileStarted;
  e.path = name;
  return e;
}

RunEvent Progress(std::uint64_t done, std::uint64_t total) {
  RunEvent e;
  e.kind = RunEvent::Kind::kProgress;
  e.size = done;
  e.total = total;
  return e;
}

// The terminal's line is redrawn for a new file at once, for progress at
// most every 100 ms, and always for the end; each redraw blanks out what
// a longer line left.
TEST(ProgressDisplayTest, TheTerminalLineIsThrottled) {
  Clock::time_point now{};
  std::ostringstream out;
  ProgressDisplay display(out, ProgressDisplay::Style::kTerminalLine, CodePage::Default(),
                          [&] { return now; });
  display.Report(File("LONGNAME.TXT"));
  EXPECT_EQ(out.str(), "\r  0%  LONGNAME.TXT");
  now += milliseconds(10);
  display.Report(Progress(10, 100));  // too soon
  EXPECT_EQ(out.str(), "\r  0%  LONGNAME.TXT");
  display.Report(File("A.TXT"));  // a new file: at once, over the longer line
  EXPECT_EQ(out.str(), "\r  0%  LONGNAME.TXT\r 10%  A.TXT       ");
  now += milliseconds(150);
  display.Report(Progress(2 * 1024 * 1024, 4 * 1024 * 1024));
  EXPECT_NE(out.str().find("\r 50%  A.TXT  12.5 MB/s"), std::string::npos) << out.str();
  now += milliseconds(1);
  display.Report(Progress(4 * 1024 * 1024, 4 * 1024 * 1024));  // the end is never held back
  EXPECT_NE(out.str().find("\r100%  A.TXT"), std::string::npos) << out.str();
  display.Finish();
  EXPECT_EQ(out.str().back(), '\n');
}

// Plain lines: one for each file and each further percent, whatever the
// time between them.
TEST(ProgressDisplayTest, PlainLinesForEachFileAndPercent) {
  Clock::time_point now{};
  std::ostringstream out;
  ProgressDisplay display(out, ProgressDisplay::Style::kPlainLines, CodePage::Default(),
                          [&] { return now; });
  display.Report(File("A.TXT"));
  display.Report(Progress(1, 1000));  // still 0%
  display.Report(Progress(20, 1000));
  display.Report(Progress(25, 1000));
  display.Report(File("B.TXT"));
  RunEvent ended;
  ended.kind = RunEvent::Kind::kCopyEnded;
  ended.status = 1;  // done, though the sizes said more
  display.Report(ended);
  EXPECT_EQ(out.str(),
            "varno: progress   0%  A.TXT\n"
            "varno: progress   2%  A.TXT\n"
            "varno: progress   2%  B.TXT\n"
            "varno: progress 100%  B.TXT\n");
}

TEST(RunLogTest, QuotesTheCommandLineAsAShellTakesItBack) {
  EXPECT_EQ(QuotedCommandLine({"varno", "--drive", "C=/tmp/c", "--destination", "C:\\X"}),
            "varno --drive C=/tmp/c --destination C:\\X");
  EXPECT_EQ(QuotedCommandLine({"a b", "it's", "", "$(rm)"}), "'a b' 'it'\\''s' '' '$(rm)'");
}

}  // namespace
}  // namespace varno
