#include "shell/program.h"

#include "desktop/macros.h"
#include "desktop/workplace.h"
#include "host/dos_path.h"
#include "host/file_utils.h"
#include "host/host.h"
#include "script/script_model.h"
#include "session/message_text.h"
#include "session/messages.h"
#include "session/session.h"
#include "shell/find_script.h"
#include "shell/install_sequence.h"
#include "shell/main_window.h"
#include "shell/program_split.h"

namespace varno {

namespace {

constexpr std::size_t kSourceTypedBytes = 200;
constexpr std::size_t kSourceScriptBytes = 132;

}  // namespace

void SetSourceDirectory(Session& session, std::string_view directory) {
  session.sourceDirectory = CutToBuffer(directory, kSourceTypedBytes);
  // One byte less than the full size leaves room for the separator that the next line may add.
  session.scriptDirectory = CutToBuffer(directory, kSourceScriptBytes - 1);
  EnsureDirectorySeparator(session.scriptDirectory);
}

std::string ProgramToRun(const Session& session) {
  if (!session.script) return std::string();
  std::string text = CutToBuffer(session.script->GetPoolString(session.script->programToRun),
                                 kProgramTextBytes);
  // Never grows past the same 255 characters.
  ExpandMacros(MacroValues{session.script.get(), session.homeLocation}, text);
  return text;
}

void Shutdown(Session& session, int installed) {
  if (session.mainClient && session.ui.IsWindow(session.mainClient)) {
    session.ui.DestroyWindow(session.mainClient);
  }
  session.mainClient = 0;
  if (!session.script) return;

  std::string program = installed ? ProgramToRun(session) : std::string();

  // Back to the home location: its root the current directory of drive C,
  // and C the current drive.
  std::string home = session.homeLocation;
  EnsureTrailingBackslash(home);
  session.host.SetCurrentDirectory(home);
  if (!session.homeLocation.empty()) {
    SetDefaultDrive(session.host, DriveNumber(session.homeLocation[0]));
  }
  if (program.empty()) return;

  std::string exe = SplitProgramExe(program);
  std::string parameters = SplitProgramParameters(program);
  ConfineToDrives(exe);
  RunEvent run;
  run.path = exe;
  run.text = parameters;
  if (session.answers.noExec) {
    run.kind = RunEvent::Kind::kProgramLeftOut;
    ReportRun(session, run);
    return;
  }
  // Whether the program starts changes nothing of the run, and nothing
  // waits for it; only the log says.
  run.kind = RunEvent::Kind::kProgramStarted;
  run.status = static_cast<int>(session.host.StartProgram(exe, parameters));
  ReportRun(session, run);
  InstallEvent started;
  started.kind = InstallEvent::Kind::kProgram;
  started.path = exe;
  started.parameters = parameters;
  NoteInstall(session, started);
}

int RunInstaller(Session& session) {
  session.homeLocation = "C:";
  int installed = 0;
  MainWindow window(session.ui, session.script);

  if (FindAndLoadScript(session, session.scriptDirectory)) {
    // Fitted before any window is made: the font it may shrink sizes them all.
    const Rect frame = FittedMainFrame(session.ui);
    session.mainClient = session.ui.CreateMainWindow(&window);
    if (!session.mainClient) {
      // Nothing was installed: the status must not say it was.
      ShowStartupError(session.ui, "Failed to create main window.");
      return 0;
    }
    // The frame's title names the product where window lists show it (its
    // class stays QV-INSTALLER, by which the Windows loader finds it).
    if (std::optional<std::string> title = ShownMainTitle(session.script.get())) {
      session.ui.SetWindowText(session.ui.ParentOf(session.mainClient), *title);
    }
    session.ui.SetMainFrame(session.mainClient, frame);
    session.ui.ShowWindow(session.mainClient, true);
    session.ui.UpdateWindow(session.mainClient);
    if (session.ui.IsWindow(session.mainClient)) session.ui.UpdateWindow(session.mainClient);
    session.exitConfirmed = false;
    installed = RunInstallSequence(session);
  }

  if (installed) ShowCompletion(session.Ui());
  if (session.workplaceRequest) {
    CreateWorkplaceObjects(WorkplaceObjectsContext{.host = session.host,
                                                   .script = session.script.get(),
                                                   .homeLocation = session.homeLocation,
                                                   .codePage = session.codePage,
                                                   .log = session.log,
                                                   .store = session.desktopStore},
                           *session.workplaceRequest);
    session.workplaceRequest.reset();
  }
  Shutdown(session, installed);
  return installed;
}

}  // namespace varno
