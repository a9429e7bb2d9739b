// Dialog 800: the copy phase as the user sees it, and its driver. The
// dialog posts UM_COPYNEXT to itself once per file entry, so that it stays
// alive between entries; within an entry the file copy serves its messages
// after every block.

#include "transfer/copy_phase.h"

#include <cstdio>
#include <string>

#include "resources/resources.h"
#include "script/script_model.h"
#include "session/messages.h"
#include "session/session.h"
#include "transfer/copy_dialog.h"
#include "transfer/copy_engine.h"
#include "transfer/copy_list.h"
#include "transfer/copy_signals.h"
#include "transfer/progress_bar.h"

namespace varno {
namespace {

// Drives the copy from the dialog's own message loop. RunCopyPhase runs the dialog under the
// signal guard, WM_INITDLG builds the list and posts the first UM_COPYNEXT, and CopyNext copies
// one entry and posts the next. The dialog's result carries the outcome: 1 when the list runs out,
// 0 when an entry fails or the copy is cancelled. Session holds the shared state: the selection
// pointer, set from WM_INITDLG to WM_DESTROY, and copyCancelled, which Cancel and a stop signal
// both set and CopyNext tests before it takes an entry.
class CopyDialog : public WindowProcedure {
 public:
  explicit CopyDialog(Session& session) : session_(session) {}

  MResult Handle(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2) override {
    WindowSystem& ui = session_.ui;
    switch (msg) {
      case WM_INITDLG: {
        SetDialogTitle(session_, dialog);
        auto* selection = reinterpret_cast<InstallSelection*>(mp2);
        if (session_.script) BuildCopyList(*session_.script, *selection);
        // Set only after the list is built and before the window is shown, so the first paint of
        // the bar finds the new totals.
        session_.selection = selection;
        PlaceDialog(session_, dialog);
        ui.ShowWindow(dialog, true);
        ui.InvalidateWindow(dialog);
        ui.UpdateWindow(dialog);
        // Posted rather than called, so WM_INITDLG returns before the first entry is copied.
        ui.Post(dialog, UM_COPYNEXT);
        return 0;
      }
      case UM_COPYNEXT:
        CopyNext(dialog);
        return 0;
      case UM_PROGRESS: {
        InstallSelection* selection = session_.selection;
        // mp2 is a byte count; zero or less, or a message that comes after WM_DESTROY, changes
        // nothing.
        if (selection == nullptr || mp2 <= 0) return 0;
        selection->freeBytes += static_cast<std::int64_t>(mp2);
        if (selection->freeBytes > selection->neededBytes)
          selection->freeBytes = selection->neededBytes;
        // The bar looks the same until the next tenth of a percent: paint
        // only when that changes, which keeps a long copy from painting per
        // block.
        const int permille = ProgressPermille(selection->freeBytes, selection->neededBytes);
        if (permille != paintedPermille_) {
          paintedPermille_ = permille;
          DrawProgressBar(session_, ui.ControlOf(dialog, kCopyBar), selection);
        }
        return 0;
      }
      case WM_CONTROL:
        if (LowWord(mp1) == kCopyBar && HighWord(mp1) == BN_PAINT && mp2 != 0) {
          const auto* button = reinterpret_cast<const UserButton*>(mp2);
          DrawProgressBar(session_, button->button, session_.selection);
          return 0;
        }
        return ui.DefaultProc(dialog, msg, mp1, mp2);
      case WM_COMMAND:
        if (LowWord(mp1) == kCopyCancel) {
          ui.InvalidateWindow(dialog);
          ui.UpdateWindow(dialog);
          // Any answer but 1 leaves the flag false, and the copy goes on with the next message.
          session_.copyCancelled = ConfirmExit(session_, dialog) == 1;
          if (session_.copyCancelled) ui.DismissDialog(dialog, 0);
        }
        return 0;
      case WM_CLOSE:
        ui.Post(dialog, WM_QUIT);
        return 0;
      case WM_DESTROY:
        // The selection belongs to RunCopyPhase's caller; with the pointer cleared, a late paint
        // or progress message finds null and does nothing.
        session_.selection = nullptr;
        if (session_.mainClient != 0) {
          ui.ShowWindow(session_.mainClient, true);
          ui.InvalidateWindow(session_.mainClient);
          ui.UpdateWindow(session_.mainClient);
        }
        return 0;
      default:
        return ui.DefaultProc(dialog, msg, mp1, mp2);
    }
  }

 private:
  void CopyNext(Hwnd dialog) {
    WindowSystem& ui = session_.ui;
    if (session_.copyCancelled) return;  // the Cancel handler closed the dialog
    PumpCopyMessages(session_, dialog);
    // Tested again because the pump may have just handled Cancel or a stop signal, and either one
    // has already dismissed the dialog.
    if (session_.copyCancelled) return;
    if (ui.IsWindow(dialog)) {
      ui.InvalidateWindow(dialog);
      ui.UpdateWindow(dialog);
    }
    InstallSelection* selection = session_.selection;
    if (selection != nullptr && selection->nextPosition < selection->entryCount) {
      // Read before NextCopyEntry advances the position, so the entry about to be copied still
      // counts as left: with three entries the fields show 0 and 3, then 1 and 2, then 2 and 1.
      const std::int16_t done = selection->nextPosition;
      const std::int16_t left = static_cast<std::int16_t>(selection->entryCount - done);
      ui.SetWindowText(ui.ControlOf(dialog, kCopyDoneField), std::to_string(done));
      ui.SetWindowText(ui.ControlOf(dialog, kCopyLeftField), std::to_string(left));
    }
    const int entry = NextCopyEntry(selection);
    // An empty list gets here on the first round and also counts as success.
    if (entry == -1) {
      ui.DismissDialog(dialog, 1);
      return;
    }
    if (CopyEntry(session_, dialog, entry) == 1)
      ui.Post(dialog, UM_COPYNEXT);
    else
      ui.DismissDialog(dialog, 0);
  }

  Session& session_;
  // -1 means no progress has been painted yet.
  int paintedPermille_ = -1;
};

}  // namespace

// The signal is looked at after the pump, so one that arrives during it is served in the same
// round. A copy already cancelled is not dismissed twice.
void PumpCopyMessages(Session& session, Hwnd dialog) {
  session.ui.PumpMessages();
  if (CopyStopSignal() != 0 && !session.copyCancelled) {
    // A stop signal is a Cancel the user has already confirmed.
    session.copyCancelled = true;
    session.exitConfirmed = true;
    if (dialog != 0 && session.ui.IsWindow(dialog)) session.ui.DismissDialog(dialog, 0);
  }
}

void DrawProgressBar(Session& session, Hwnd bar, const InstallSelection* selection) {
  if (selection == nullptr || selection->neededBytes == 0 || bar == 0) return;
  std::unique_ptr<Painter> painter = session.ui.GetPainter(bar);
  if (!painter) return;
  const Rect window = session.ui.WindowRect(bar);
  // The painter draws from the bar's own corner, so only the size of the window rectangle is used:
  // a bar from x 40 to 240 is painted from 0 to 200.
  PaintProgressBar(*painter, Rect{0, 0, window.Width(), window.Height()}, selection->freeBytes,
                   selection->neededBytes);
}

int RunCopyPhase(Session& session, InstallSelection& selection) {
  const DialogTemplate* tmpl = FindDialogTemplate(kCopyDialog);
  if (tmpl == nullptr) return 0;
  CopySignalGuard signals;
  CopyDialog proc(session);
  const int result = session.ui.RunDialog(session.mainClient, *tmpl, proc, &selection);
  // Catches a signal that came after the last pump too: the result is then 0 even if the dialog
  // ended with 1.
  if (const int signal = CopyStopSignal(); signal != 0) {
    session.copyCancelled = true;
    session.exitConfirmed = true;
    std::fprintf(stderr, "varno: stopped by signal %d; the files copied so far stay in place\n",
                 signal);
    ClearCopyStopSignal();
    return 0;
  }
  return result == 1 ? 1 : 0;
}

}  // namespace varno
