// Dialog 5000, the overwrite question about one file.

#include "copy_dialogs/overwrite_dialog.h"

#include <cstdint>
#include <string>

#include "resources/dialog_ids.h"
#include "resources/resources.h"
#include "session/message_text.h"
#include "session/messages.h"

namespace varno {
namespace {

constexpr std::size_t kQuestionBytes = 257;  // 256 characters and the zero

// Each button ends the dialog with 1 to overwrite or 0 to keep. The two buttons for all files
// first store the standing answer in the CopyState shared with the caller, because the dialog's
// result speaks for this one file only.
class OverwriteDialog : public WindowProcedure {
 public:
  OverwriteDialog(WindowSystem& ui, CopyState& state) : ui_(ui), state_(state) {}

  MResult Handle(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2) override {
    WindowSystem& ui = ui_;
    switch (msg) {
      case WM_INITDLG: {
        CenterDialog(ui, dialog);
        // The creation parameter is the address of AskOverwrite's local path string, which stays
        // alive because RunDialog returns only after the dialog has ended.
        const auto* destination = reinterpret_cast<const std::string*>(mp2);
        const Hwnd question = ui.ControlOf(dialog, OverwriteIds::kQuestion);
        // The control's own text, from the dialog template, is the format the path is put into.
        // Format and finished question are each held to the same buffer size, so a very long path
        // shortens only what is shown, not the file that is replaced.
        const std::string format = CutToBuffer(ui.WindowText(question), kQuestionBytes);
        ui.SetWindowText(question, FormatName(format, *destination, kQuestionBytes));
        ui.SetFocus(ui.ControlOf(dialog, OverwriteIds::kYes));
        return 0;
      }
      case WM_COMMAND:
        switch (LowWord(mp1)) {
          case OverwriteIds::kYes:
            ui.DismissDialog(dialog, 1);
            break;
          case OverwriteIds::kYesToAll:
            state_.standingAnswer = StandingAnswer::kYesToAll;
            ui.DismissDialog(dialog, 1);
            break;
          case OverwriteIds::kNo:
            ui.DismissDialog(dialog, 0);
            break;
          case OverwriteIds::kNoToAll:
            state_.standingAnswer = StandingAnswer::kNoToAll;
            ui.DismissDialog(dialog, 0);
            break;
          default:
            break;  // other commands are ignored
        }
        return 0;
      default:
        return ui.DefaultProc(dialog, msg, mp1, mp2);
    }
  }

 private:
  WindowSystem& ui_;
  CopyState& state_;
};

// The update after the invalidation paints the window at once, so the area the question covered
// does not stay blank while copying goes on. A window of 0 is left out.
void Repaint(WindowSystem& ui, Hwnd window) {
  if (window == 0) return;
  ui.InvalidateWindow(window);
  ui.UpdateWindow(window);
}

}  // namespace

int AskOverwrite(const UiContext& context, CopyState& state, Hwnd owner,
                 std::string_view destination) {
  const DialogTemplate* tmpl = FindDialogTemplate(OverwriteIds::kDialog);
  if (tmpl == nullptr) return 0;  // no question to ask: keep what is there
  WindowSystem& ui = context.ui;
  const Hwnd boxOwner = owner != 0 ? owner : context.owner;
  OverwriteDialog proc(ui, state);
  // The view is copied into a string because the dialog reads its parameter as a std::string
  // pointer.
  std::string path(destination);
  const int result = ui.RunDialog(boxOwner, *tmpl, proc, &path);
  Repaint(ui, boxOwner);
  if (owner != 0) ui.SetFocus(owner);
  // Zero and negative results both count as no, so a dialog that ends without a clear yes keeps
  // the existing file.
  return result > 0 ? 1 : 0;
}

}  // namespace varno
