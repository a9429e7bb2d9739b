// The log of one run (varno --log FILE): one line for each thing the run
// decided or did, written as it happens, so that the log of a run that was
// killed still says how far it got. Each line is
//
//   2026-12-25T15:16:15.042Z EVENT DETAILS
//
// the time in UTC with milliseconds, the event's name, and its details;
// varno(1) lists the events. Texts are UTF-8, the script's converted
// through its code page; a control character (a line end in a message)
// is written as \xNN, so that one line is always one event.
//
// The log hears the run three ways: the phases' reports (RunReport), the
// changes the record notes (InstallLog, passed on to the record itself),
// and the window layer's boxes and stops.

#ifndef VARNO_SHELL_RUN_LOG_H_
#define VARNO_SHELL_RUN_LOG_H_

#include <string>
#include <string_view>
#include <vector>

#include "host/log_file.h"
#include "script/install_log.h"
#include "session/run_report.h"
#include "shell/failure_noting_host.h"
#include "text/code_page.h"
#include "window/window_system_base.h"

namespace varno {

class RunLog : public RunReport, public InstallLog, public WindowSystemBase::Watcher {
 public:
  // Writes to `file`; the record's notes go on to `record` (none: kept
  // nowhere else). Texts of the script are read in `codePage`.
  RunLog(LogFile& file, const CodePage& codePage, InstallLog* record)
      : file_(file), codePage_(codePage), record_(record) {}

  // The host whose last failure an error box is given as its reason.
  void SetFailures(FailureNotingHost* failures) { failures_ = failures; }

  // An event of the run as a whole; `details` are UTF-8 already.
  void Line(std::string_view event, std::string_view details);

  void Report(const RunEvent& event) override;
  void Note(const InstallEvent& event) override;
  Problem Ready() override { return record_ == nullptr ? Problem() : record_->Ready(); }
  void BoxAnswered(const MessageBoxRequest& box, int answer) override;
  void Stopped(const std::string& reason) override;

 private:
  std::string Shown(std::string_view scriptText) const { return codePage_.ToUtf8(scriptText); }

  LogFile& file_;
  const CodePage& codePage_;
  InstallLog* record_;
  FailureNotingHost* failures_ = nullptr;
};

// The command line as a shell would take it back: each argument quoted
// when it holds anything but letters, digits and -_=.,:/\+@%.
std::string QuotedCommandLine(const std::vector<std::string>& args);

}  // namespace varno

#endif  // VARNO_SHELL_RUN_LOG_H_
