/*
 * Runs the phases of one installation and goes no further once one of them returns zero. Each
 * phase gets a context built from the session just before it starts, so it sees what earlier
 * phases left there. One InstallSelection is filled and passed through components, copy and the
 * workplace question, and the session may take it over for the end of the run. Profile updates
 * come last and need a result of 1.
 */
#include "shell/install_sequence.h"

#include <memory>
#include <new>

#include "components/components.h"
#include "desktop/profile_updates.h"
#include "desktop/workplace.h"
#include "media/destination.h"
#include "session/messages.h"
#include "session/session.h"
#include "shell/main_window.h"
#include "copy_dialogs/copy_phase.h"

namespace varno {

namespace {

// Does nothing in a run without a main window. Comment 0 is sent before the repaint, so the window
// is drawn with it.
void RefreshMainWindow(Session& session) {
  if (!session.mainClient) return;
  session.ui.Send(session.mainClient, UM_SHOWCOMMENT, 0);
  session.ui.InvalidateWindow(session.mainClient);
  session.ui.UpdateWindow(session.mainClient);
}

// What the components phase reads and changes of the session.
ComponentsContext ComponentsOf(Session& session) {
  return ComponentsContext{.ui = session.Ui(),
                           .script = session.script.get(),
                           .host = session.host,
                           .answers = session.answers,
                           .exit = ExitQuestionOf(session),
                           .shownSelection = session.selection,
                           .report = session.report};
}

// What choosing the destination reads and changes of the session.
DestinationContext DestinationOf(Session& session) {
  return DestinationContext{.ui = session.Ui(),
                            .script = session.script.get(),
                            .host = session.host,
                            .answers = session.answers,
                            .lastMessage = session.lastMessage,
                            .exit = ExitQuestionOf(session),
                            .log = session.log,
                            .report = session.report};
}

// What the copy phase reads and changes of the session.
CopyPhaseContext CopyPhaseOf(Session& session) {
  return CopyPhaseContext{.ui = session.Ui(),
                          .host = session.host,
                          .script = session.script.get(),
                          .sourceDirectory = session.sourceDirectory,
                          .startDirectory = session.startDirectory,
                          .homeLocation = session.homeLocation,
                          .diskChanger = session.diskChanger,
                          .exit = ExitQuestionOf(session),
                          .shownSelection = session.selection,
                          .report = session.report,
                          .lastMessage = session.lastMessage};
}

}  // namespace

int RunInstallPhases(Session& session) {
  // Running out of memory here gives 0, the result of an unfinished run, instead of an exception.
  std::unique_ptr<InstallSelection> record(new (std::nothrow) InstallSelection);
  if (!record) return 0;
  if (!PrepareSelection(session.script.get(), session.host, record.get())) return 0;

  // `last` holds the result of the latest phase that counts. The copy phase overwrites it; the
  // workplace answer does not, so declining the desktop objects still leaves a completed
  // installation at 1.
  int last = RunComponentsPhase(ComponentsOf(session), *record);
  if (last) {
    last = RunCopyPhase(CopyPhaseOf(session), *record, [&session](int group) {
      if (session.mainClient != 0) session.ui.Send(session.mainClient, UM_SHOWCOMMENT, group, 0);
    });
    const WorkplaceQuestion question{.ui = session.Ui(),
                                     .script = session.script.get(),
                                     .shownSelection = session.selection,
                                     .request = session.workplaceRequest};
    // The question is asked only after a completed copy. A request the session already holds is
    // kept, and this record is then freed on return. After the move `record` is null, so nothing
    // below may use it.
    if (last && RunWorkplacePhase(question, *record) == 1 && !session.workplaceRequest) {
      // The objects are made at the end of the run, from this record.
      session.workplaceRequest = std::move(record);
    }
  }
  // Cleared on the way out because a record that was not moved into the session dies with this
  // function, and a pointer left here could outlive it.
  session.selection = nullptr;
  return last ? 1 : 0;
}

int RunInstallSequence(Session& session) {
  RefreshMainWindow(session);
  // Components the dialog would not show end the run before anything is
  // made.
  if (!CheckGivenComponents(ComponentsOf(session))) return 0;
  // Returning above skips the closing refresh and the interrupt message; from here on every
  // outcome passes through both steps at the end.
  int result = ChooseDestination(DestinationOf(session));
  if (session.mainClient) session.ui.UpdateWindow(session.mainClient);
  if (result) {
    result = RunInstallPhases(session);
    if (session.mainClient) session.ui.Send(session.mainClient, UM_REMOVECOMMENT);
    if (result == 1) {
      ApplyProfileUpdates(ProfileUpdateContext{session.host, session.script.get(),
                                               session.homeLocation, session.Ui(), session.log});
    }
  }
  RefreshMainWindow(session);
  if (result == 0 && !session.exitConfirmed) ShowInterrupted(session.Ui());
  return result;
}

}  // namespace varno
