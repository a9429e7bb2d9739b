// The overwrite rules, the standing answer and dialog 5000.

#include "transfer/overwrite.h"

#include <cstdint>
#include <string>

#include "host/host.h"
#include "resources/dialog_ids.h"
#include "resources/resources.h"
#include "script/script_model.h"
#include "session/message_text.h"
#include "session/messages.h"
#include "transfer/copy_list.h"
#include "transfer/copy_observer.h"

namespace varno {
namespace {

constexpr std::size_t kQuestionBytes = 257;  // 256 characters and the zero

class OverwriteDialog : public WindowProcedure {
 public:
  OverwriteDialog(WindowSystem& ui, CopyState& state) : ui_(ui), state_(state) {}

  MResult Handle(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2) override {
    WindowSystem& ui = ui_;
    switch (msg) {
      case WM_INITDLG: {
        CenterDialog(ui, dialog);
        const auto* destination = reinterpret_cast<const std::string*>(mp2);
        const Hwnd question = ui.ControlOf(dialog, OverwriteIds::kQuestion);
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

void Repaint(WindowSystem& ui, Hwnd window) {
  if (window == 0) return;
  ui.InvalidateWindow(window);
  ui.UpdateWindow(window);
}

}  // namespace

int EntryOverwriteRule(const ScriptModel& script, int entry) {
  const auto entries = script.FileEntries();
  if (entry < 0 || entry >= static_cast<int>(entries.size())) return 0;
  return FlagsOverwriteRule(script.PoolView(entries[entry].flags));
}

int AskOverwrite(const UiContext& context, CopyState& state, Hwnd owner,
                 std::string_view destination) {
  const DialogTemplate* tmpl = FindDialogTemplate(OverwriteIds::kDialog);
  if (tmpl == nullptr) return 0;  // no question to ask: keep what is there
  WindowSystem& ui = context.ui;
  const Hwnd boxOwner = owner != 0 ? owner : context.owner;
  OverwriteDialog proc(ui, state);
  std::string path(destination);
  const int result = ui.RunDialog(boxOwner, *tmpl, proc, &path);
  Repaint(ui, boxOwner);
  if (owner != 0) ui.SetFocus(owner);
  return result > 0 ? 1 : 0;
}

int KeepExistingFile(Host& host, const ScriptModel& script, const CopyState& state,
                     CopyObserver& observer, std::string_view destination, int entry) {
  // Only a file can be kept. Its existence is tested by name rather than by
  // opening it for writing, so that a read-only file is asked about too:
  // the copy replaces a file by renaming over it, which a read-only file
  // does not prevent.
  FileStatus3 existing;
  if (host.QueryPathInfo(destination, &existing) != HostError::kNone) return 0;
  if ((existing.attributes & kAttrDirectory) != 0) return 0;

  int keep = 0;
  const char* by = "the overwrite rule";
  switch (EntryOverwriteRule(script, entry)) {
    case 1:
      keep = 0;
      break;
    case 2:
      keep = 1;
      break;
    default:
      if (state.standingAnswer == StandingAnswer::kYesToAll) {
        keep = 0;
      } else if (state.standingAnswer == StandingAnswer::kNoToAll) {
        keep = 1;
        by = "the answer no to all";
      } else {
        keep = observer.Overwrite(destination) ? 0 : 1;
        by = "the answer to the overwrite question";
      }
      break;
  }
  if (keep) observer.FileKept(destination, existing.fileSize, by);
  // A length that cannot be read (0xFFFFFFFF beyond 32 bits) sends nothing.
  const std::uint32_t skipped = keep ? existing.fileSize : 0;
  if (skipped > 0 && skipped != 0xFFFFFFFFu) observer.BytesDone(skipped);
  return keep;
}

}  // namespace varno
