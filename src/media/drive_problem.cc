// The Drive Problem dialog.

#include "media/drive_problem.h"

#include <string>

#include "resources/dialog_ids.h"
#include "resources/resources.h"
#include "session/messages.h"

namespace varno {
namespace {

// Closes with 1 for another try and with 0 for a confirmed exit. It keeps references only, so the
// caller's `exit` must outlive the dialog.
class DriveProblemDialog : public WindowProcedure {
 public:
  DriveProblemDialog(WindowSystem& ui, const ExitQuestion& exit) : ui_(ui), exit_(exit) {}

  MResult Handle(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2) override {
    WindowSystem& ui = ui_;
    switch (msg) {
      case WM_INITDLG: {
        CenterDialog(ui, dialog);
        // The creation parameter is the letter itself, widened to pointer size by AskDriveProblem,
        // and not an address to read from.
        const char letter = static_cast<char>(mp2);
        // Dialog 500 has two statics with id 100; the drive field is the one
        // that shows a drive ("A:\"), which ControlOf finds first.
        const Hwnd field = ui.ControlOf(dialog, DriveProblemIds::kDrive);
        std::string text = field != 0 ? ui.WindowText(field) : std::string();
        if (letter != 0 && !text.empty()) {
          text[0] = letter;
          ui.SetWindowText(field, text);
        }
        return 0;
      }
      case WM_COMMAND:
        if (LowWord(mp1) == DriveProblemIds::kTryAgain) {
          ui.DismissDialog(dialog, 1);
        } else if (LowWord(mp1) == DriveProblemIds::kExitInstallation) {
          // A declined exit question leaves the dialog open, so the user can still try again.
          if (ConfirmExit(ui, dialog, exit_) == 1) ui.DismissDialog(dialog, 0);
        }
        return 0;
      default:
        return ui.DefaultProc(dialog, msg, mp1, mp2);
    }
  }

 private:
  WindowSystem& ui_;
  const ExitQuestion& exit_;
};

}  // namespace

int AskDriveProblem(const UiContext& context, const ExitQuestion& exit, char letter) {
  const DialogTemplate* tmpl = FindDialogTemplate(DriveProblemIds::kDialog);
  // Without the template nothing can be asked, and the caller gets the same 0 as for leaving.
  if (tmpl == nullptr) return 0;
  DriveProblemDialog proc(context.ui, exit);
  const int result = context.ui.RunDialog(
      context.owner, *tmpl, proc, reinterpret_cast<void*>(static_cast<std::intptr_t>(letter)));
  return result == 1 ? 1 : 0;
}

}  // namespace varno
