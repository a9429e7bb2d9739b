// Session: the program-wide state of one run of the installer, held by the
// parts whose subject is the whole installation (the program's entry,
// finding and loading the script, the sequence of phases) instead of
// living in globals. A phase that uses only some of it is given just that:
// a UiContext, an ExitQuestion, or a small context of what it reads and
// changes. The copy keeps its own state (a Cancel, the standing overwrite
// answer) for as long as it runs.

#ifndef VARNO_SESSION_SESSION_H_
#define VARNO_SESSION_SESSION_H_

#include <memory>
#include <string>

#include "script/install_log.h"
#include "script/install_selection.h"
#include "session/disk_changer.h"
#include "session/given_answers.h"
#include "session/messages.h"
#include "session/run_report.h"
#include "session/ui_context.h"
#include "text/code_page.h"
#include "window/window_system.h"

namespace varno {

class DesktopObjectStore;

class Host;
class ScriptModel;

struct Session {
  Session(WindowSystem& ui, Host& host);
  ~Session();  // in session.cc, where ScriptModel is complete
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // What the run's boxes and dialogs need of it now: the window system, the
  // main window as owner, the code page and the dialogs' title.
  UiContext Ui() const;

  WindowSystem& ui;
  Host& host;
  // The code page the script's text is in; the window system and the host
  // convert through the same one.
  const CodePage* codePage = &CodePage::Default();
  // Where the changes the installation makes are noted; none without a
  // record.
  InstallLog* log = nullptr;
  // Where the run reports what it does as it goes; none without a log or
  // a progress display.
  RunReport* report = nullptr;
  // What the command line answers instead of the user.
  GivenAnswers answers;
  // The text of the last message box that ShowMessage showed, for a
  // report that must name it.
  std::string lastMessage;

  // The source directory as typed (the current source location, which the
  // disk prompts read and change; at most 199 characters) and with a
  // trailing separator (where the script is looked for).
  std::string sourceDirectory;
  std::string scriptDirectory;
  // The further disks of drives given several times on the command line.
  DiskChanger diskChanger;
  // Where desktop objects are made instead of the user's desktop (a run
  // that only says what it would do); null: the desktop.
  DesktopObjectStore* desktopStore = nullptr;
  std::string homeLocation = "C:";
  // The directory the run started in, as a path that stays true whichever
  // drive is made current later: on its drive (C:\WORK\) or as a host
  // path. A disk record that names no drive is looked for there. Empty
  // when the host cannot say; such a record then stays a bare name.
  std::string startDirectory;

  std::unique_ptr<ScriptModel> script;  // null until loaded

  Hwnd mainClient = 0;
  // The main window's selection pointer: the record of the phase dialog
  // that runs.
  InstallSelection* selection = nullptr;

  bool exitConfirmed = false;
  std::unique_ptr<InstallSelection> workplaceRequest;
};

// The exit question of the session: its script's application name and its
// exitConfirmed.
ExitQuestion ExitQuestionOf(Session& session);

// Notes an event in the session's log, when it has one.
inline void NoteInstall(Session& session, const InstallEvent& event) {
  if (session.log) session.log->Note(event);
}

// Reports an event to the session's listener, when it has one.
inline void ReportRun(Session& session, const RunEvent& event) {
  if (session.report) session.report->Report(event);
}

}  // namespace varno

#endif  // VARNO_SESSION_SESSION_H_
