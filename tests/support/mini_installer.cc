/*
 * Runs three dialogs in turn, asking for a destination, a choice of parts and then a pretended
 * copy, and reports the outcome as one line of text. Each dialog has a template and a procedure,
 * tied together by the control numbers. The first two procedures write their part of the result
 * into a string owned by Run, while the copy keeps its own byte count. A dialog that ends with 1
 * lets the next step go on; 0 means the user left or the copy was stopped.
 */
#include "support/mini_installer.h"

#include <unistd.h>

#include <string>

#include "resources/string_ids.h"

namespace varno {
namespace {

// Control numbers are what the procedures go by: 100 is the field they read, and buttons 1 and 2
// arrive as the low word of WM_COMMAND. Changing one here means changing the matching test in the
// code.
constexpr ControlTemplate kWhereControls[] = {
    {1000, ControlKind::kStatic, "Where shall it go?", 6, 44, 138, 16, kWordWrap},
    {100, ControlKind::kEntryField, "", 8, 25, 135, 12, kMargin},
    {1, ControlKind::kPushButton, "Continue", 30, 4, 41, 14, kDefault},
    {2, ControlKind::kPushButton, "Cancel", 77, 4, 41, 14, 0},
};
constexpr DialogTemplate kWhere = {200, "Where", 10, 10, 150, 70, true, kWhereControls};

constexpr ControlTemplate kPickControls[] = {
    {1000, ControlKind::kStatic, "Pick the parts.", 10, 141, 320, 8, kAlignCenter},
    {3, ControlKind::kPushButton, "~Select All", 4, 124, 79, 14, 0},
    {100, ControlKind::kListBox, "", 4, 60, 156, 64, kMultiSelect | kOwnerDraw},
    {1, ControlKind::kPushButton, "Install", 101, 3, 46, 15, kDefault},
    {2, ControlKind::kPushButton, "Cancel", 173, 3, 46, 15, 0},
};
constexpr DialogTemplate kPick = {700, "Pick", 21, 13, 339, 154, false, kPickControls};

constexpr ControlTemplate kCopyControls[] = {
    {116, ControlKind::kStatic, "source", 61, 50, 209, 8, 0},
    {1000, ControlKind::kUserButton, "", 12, 6, 257, 14, 0},
    {2, ControlKind::kPushButton, "Cancel", 203, 25, 41, 14, kDefault},
};
constexpr DialogTemplate kCopy = {800, "Copy", 81, 82, 281, 62, true, kCopyControls};

class Proc : public WindowProcedure {
 public:
  Proc(WindowSystem& ws, std::string* state) : ws_(ws), state_(state) {}

 protected:
  bool ConfirmExit(Hwnd dialog) {
    MessageBoxRequest box{"Installation", "Leave?", MessageButtons::kYesNo, MessageIcon::kQuestion,
                          18};
    return ws_.MessageBox(dialog, box) == MBID_YES;
  }
  // Cancel leaves once the user says so; everything else goes to the
  // default procedure.
  MResult LeaveOrDefault(Hwnd h, std::uint32_t msg, MParam mp1, MParam mp2) {
    // Cancel is answered here whether the user says yes or no, so a "no" never reaches the default
    // procedure and the dialog stays as it was.
    if (msg == WM_COMMAND && LowWord(mp1) == 2) {
      if (ConfirmExit(h)) ws_.DismissDialog(h, 0);
      return 0;
    }
    return ws_.DefaultProc(h, msg, mp1, mp2);
  }
  WindowSystem& ws_;
  std::string* state_;
};

class WhereProc : public Proc {
 public:
  using Proc::Proc;
  MResult Handle(Hwnd h, std::uint32_t msg, MParam mp1, MParam mp2) override {
    if (msg == WM_INITDLG) {
      // This text fails the check below, so pressing Continue without editing it brings up the
      // error box.
      ws_.SetWindowText(ws_.ControlOf(h, 100), "D:\\NOWHERE");
      ws_.SetTextLimit(ws_.ControlOf(h, 100), 40);
      return 0;
    }
    if (msg == WM_COMMAND && LowWord(mp1) == 1) {
      std::string text = ws_.WindowText(ws_.ControlOf(h, 100));
      // Searching backwards from position 0 can match only at the start. The case counts:
      // "c:\SHEET" is refused, while "C:\" alone passes.
      if (text.rfind("C:\\", 0) != 0) {
        ws_.MessageBox(h, MessageBoxRequest{"Error !", "Please enter a valid directory name.",
                                            MessageButtons::kOk, MessageIcon::kError,
                                            kStringInvalidName});
        return 0;
      }
      *state_ = "dest=" + text;
      ws_.DismissDialog(h, 1);
      return 0;
    }
    return LeaveOrDefault(h, msg, mp1, mp2);
  }
};

class PickProc : public Proc {
 public:
  using Proc::Proc;
  MResult Handle(Hwnd h, std::uint32_t msg, MParam mp1, MParam mp2) override {
    Hwnd list = ws_.ControlOf(h, 100);
    if (msg == WM_INITDLG) {
      for (const char* line : {"Base  (100K)", "Samples  (20K)", "Help  (5K)"}) {
        ws_.ListInsertItem(list, line);
      }
      // Posted rather than done at once, so the list starts with all three lines selected by the
      // same path as a press of Select All, after this message has returned.
      ws_.Post(h, WM_COMMAND, MakeControlParam(3, 0), 0);
      return 0;
    }
    if (msg == WM_COMMAND && LowWord(mp1) == 3) {
      for (int i = 0; i < ws_.ListItemCount(list); ++i) ws_.ListSelectItem(list, i, true);
      return 0;
    }
    if (msg == WM_CONTROL && HighWord(mp1) == LN_SELECT) {
      // Select All is enabled only while something is left to select: on with 2 of 3 lines chosen,
      // off with 3 of 3.
      ws_.EnableWindow(ws_.ControlOf(h, 3), ListSelectedCount(list) < ws_.ListItemCount(list));
      return 0;
    }
    if (msg == WM_COMMAND && LowWord(mp1) == 1) {
      std::string lines;
      // Asking from -1 finds the first selected line, and a negative answer ends the walk. The
      // result counts from 1, so items 0 and 2 give "1,3". With nothing selected the list is empty
      // and the dialog still goes on.
      for (int i = ws_.ListNextSelected(list, -1); i >= 0; i = ws_.ListNextSelected(list, i)) {
        lines += (lines.empty() ? "" : ",") + std::to_string(i + 1);
      }
      *state_ += " lines=" + lines;
      ws_.DismissDialog(h, 1);
      return 0;
    }
    return LeaveOrDefault(h, msg, mp1, mp2);
  }

 private:
  int ListSelectedCount(Hwnd list) {
    int n = 0;
    for (int i = ws_.ListNextSelected(list, -1); i >= 0; i = ws_.ListNextSelected(list, i)) ++n;
    return n;
  }
};

// Does the whole copy inside one message and pumps the queue between blocks, so Handle is entered
// again from within its own loop whenever a Cancel or a paint arrives.
class CopyProc : public Proc {
 public:
  CopyProc(WindowSystem& ws, std::string* state, bool stall, std::function<bool()> stopped)
      : Proc(ws, state), stall_(stall), stopped_(std::move(stopped)) {}
  int copied = 0;
  MResult Handle(Hwnd h, std::uint32_t msg, MParam mp1, MParam mp2) override {
    if (msg == WM_INITDLG) {
      // Posting lets the set-up message return before the long loop starts.
      ws_.Post(h, WM_USER + 2);
      return 0;
    }
    if (msg == WM_USER + 2) {
      // A pump can dismiss the dialog, so each round checks that the window still exists before it
      // touches it.
      for (int block = 0; block < 10 && ws_.IsWindow(h); ++block) {
        copied += 1000;
        ws_.NoteDialogProgress(h, 1000);
        Paint(ws_.ControlOf(h, 1000));
        Pump(h);
        // At most 1000 waits of 10 ms, about ten seconds, and only at 3000 bytes. If nobody ends
        // the dialog in that time, the copy carries on with the fourth block.
        for (int wait = 0; stall_ && copied == 3000 && wait < 1000 && ws_.IsWindow(h); ++wait) {
          usleep(10000);
          Pump(h);
        }
      }
      // If a Cancel or the stop check has already ended the dialog, its result of 0 must stand.
      if (ws_.IsWindow(h)) ws_.DismissDialog(h, 1);
      return 0;
    }
    if (msg == WM_CONTROL && HighWord(mp1) == BN_PAINT) {
      Paint(reinterpret_cast<UserButton*>(mp2)->button);
      return 0;
    }
    return LeaveOrDefault(h, msg, mp1, mp2);
  }

 private:
  bool stall_;
  std::function<bool()> stopped_;

  void Pump(Hwnd h) {
    ws_.PumpMessages();
    // The stop check may be unset, and the pump just before may already have closed the dialog,
    // hence both tests.
    if (stopped_ && stopped_() && ws_.IsWindow(h)) ws_.DismissDialog(h, 0);
  }

  void Paint(Hwnd bar) {
    if (auto painter = ws_.GetPainter(bar)) {
      Rect r = ws_.WindowRect(bar);
      // The full copy is 10000 bytes, so dividing by 100 gives the percentage: 3000 shows as
      // "30%".
      painter->DrawText(std::to_string(copied / 100) + "%", Rect{0, 0, r.Width(), r.Height()},
                        CLR_WHITE, CLR_BLUE, DT_CENTER | DT_VCENTER | DT_ERASERECT);
    }
  }
};

}  // namespace

// A full run gives, for example, "dest=C:\SHEET lines=1,2,3 copied=10000 result=1"; one cancelled
// during the stall ends in "copied=3000 result=0". Leaving an earlier dialog returns at once with
// that dialog's number.
std::string MiniInstaller::Run() {
  std::string state;
  WhereProc where(ws_, &state);
  if (ws_.RunDialog(0, kWhere, where, nullptr) != 1) return "left at 200";
  PickProc pick(ws_, &state);
  if (ws_.RunDialog(0, kPick, pick, nullptr) != 1) return state + " left at 700";
  CopyProc copy(ws_, &state, stall_, stopped_);
  int result = ws_.RunDialog(0, kCopy, copy, nullptr);
  return state + " copied=" + std::to_string(copy.copied) + " result=" + std::to_string(result);
}

}  // namespace varno
