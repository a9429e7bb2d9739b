// A front end whose user is a script, for tests of anything that runs
// dialogs and message boxes: each waiting dialog takes the next action
// queued for its id, else the next action queued for any dialog, else the
// run stops (or, when asked, the dialog is cancelled). Boxes take the next
// answer queued for their string id, else the next general answer, else
// their default; every box shown is logged. LambdaProc makes a window
// procedure of a lambda.

#ifndef VARNO_TESTS_SUPPORT_SCRIPTED_UI_H_
#define VARNO_TESTS_SUPPORT_SCRIPTED_UI_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "window/window_system_base.h"

namespace varno::testing {

class ScriptedUi : public WindowSystemBase {
 public:
  // What the user does in a waiting dialog.
  using Action = std::function<void(ScriptedUi& ui, Hwnd dialog)>;

  // Queues an action for dialog `id`, taken the next time it waits.
  void OnDialog(std::uint16_t id, Action action) { actions_[id].push_back(std::move(action)); }
  // Shortcuts: press a button; type into a field, then press a button.
  void Press(std::uint16_t dialog, std::uint16_t button) {
    OnDialog(dialog, [button](ScriptedUi& ui, Hwnd d) { ui.UserPress(d, button); });
  }
  void TypeAndPress(std::uint16_t dialog, std::uint16_t field, std::string text,
                    std::uint16_t button) {
    OnDialog(dialog, [=](ScriptedUi& ui, Hwnd d) {
      ui.UserSetText(ui.ControlOf(d, field), text);
      ui.UserPress(d, button);
    });
  }
  // Queues an action for whichever dialog waits with none of its own left.
  void OnAnyDialog(Action action) { anyDialog_.push_back(std::move(action)); }
  void PressAny(std::uint16_t button) {
    OnAnyDialog([button](ScriptedUi& ui, Hwnd d) { ui.UserPress(d, button); });
  }

  // What a waiting dialog gets when no action is left for it.
  enum class WhenNothingLeft {
    kStop,    // the run stops: every modal loop ends with 0
    kCancel,  // the dialog is cancelled, as with Escape
  };
  WhenNothingLeft whenNothingLeft = WhenNothingLeft::kStop;

  // Queues the answer to the next box with string id `textId`.
  void AnswerBox(std::uint16_t textId, int answer) { answers_[textId].push_back(answer); }
  // Queues the answer to the next box with no answer of its own queued.
  void AnswerAnyBox(int answer) { anyBox_.push_back(answer); }

  // A box as it was shown. A box shown while the run stops is not asked:
  // its owner and answer are then 0.
  struct Shown {
    Hwnd owner;
    MessageBoxRequest box;
    int answer;
    bool asked;
  };
  std::vector<Shown> boxes;
  // The string ids of the boxes shown, in order.
  std::vector<std::uint16_t> BoxIds() const {
    std::vector<std::uint16_t> ids;
    for (const Shown& s : boxes) ids.push_back(s.box.textId);
    return ids;
  }
  // The ids of the dialogs started, in order.
  std::vector<std::uint16_t> dialogsStarted;
  // Runs each time the front end looks for input while work goes on.
  std::function<void()> onPoll;
  // Runs when the main window is placed and shown, with its frame.
  std::function<void(Hwnd frame)> onFrameShown;

  void SetMainFrame(Hwnd client, const Rect& frame) override {
    if (onFrameShown) onFrameShown(ParentOf(client));
    WindowSystemBase::SetMainFrame(client, frame);
  }

  using WindowSystemBase::DefaultAnswer;
  using WindowSystemBase::DialogId;

 protected:
  void WaitForUser(Hwnd dialog) override {
    std::deque<Action>& own = actions_[DialogId(dialog)];
    std::deque<Action>& queue = own.empty() ? anyDialog_ : own;
    if (!queue.empty()) {
      Action action = std::move(queue.front());
      queue.pop_front();
      action(*this, dialog);
    } else if (whenNothingLeft == WhenNothingLeft::kCancel) {
      UserCancel(dialog);
    } else {
      Stop("dialog " + std::to_string(DialogId(dialog)) + " has no action left");
    }
  }
  void PollUser() override {
    if (onPoll) onPoll();
  }
  int AnswerMessageBox(Hwnd owner, const MessageBoxRequest& box) override {
    int answer = DefaultAnswer(box.buttons);
    std::deque<int>& own = answers_[box.textId];
    std::deque<int>& queue = own.empty() ? anyBox_ : own;
    if (!queue.empty()) {
      answer = queue.front();
      queue.pop_front();
    }
    boxes.push_back(Shown{owner, box, answer, true});
    return answer;
  }
  void ShowUnaskedBox(const MessageBoxRequest& box) override {
    boxes.push_back(Shown{0, box, 0, false});
  }
  void OnDialogStarted(Hwnd dialog) override { dialogsStarted.push_back(DialogId(dialog)); }

 private:
  std::map<std::uint16_t, std::deque<Action>> actions_;
  std::deque<Action> anyDialog_;
  std::map<std::uint16_t, std::deque<int>> answers_;
  std::deque<int> anyBox_;
};

// A window procedure that hands each message to `fn` first; what `fn`
// passes on (kPass) goes to the default procedure.
class LambdaProc : public WindowProcedure {
 public:
  using Fn = std::function<MResult(Hwnd, std::uint32_t, MParam, MParam)>;
  LambdaProc(WindowSystem& ws, Fn fn) : ws_(ws), fn_(std::move(fn)) {}
  MResult Handle(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2) override {
    if (fn_) {
      MResult r = fn_(window, msg, mp1, mp2);
      if (r != kPass) return r;
    }
    return ws_.DefaultProc(window, msg, mp1, mp2);
  }
  // A result that hands the message on to the default procedure.
  static constexpr MResult kPass = -12345;

 private:
  WindowSystem& ws_;
  Fn fn_;
};

}  // namespace varno::testing

#endif  // VARNO_TESTS_SUPPORT_SCRIPTED_UI_H_
