// Test helpers for the window layer: a front end whose user is a list of
// steps, and a dialog procedure made of a lambda that logs what it gets.

#ifndef VARNO_TESTS_SUPPORT_SCRIPTED_WINDOWS_H_
#define VARNO_TESTS_SUPPORT_SCRIPTED_WINDOWS_H_

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "window/window_system_base.h"

namespace varno {

class ScriptedWindows : public WindowSystemBase {
 public:
  // Each time a dialog waits, the next step acts for its user; with none
  // left the front end stops.
  std::deque<std::function<void(Hwnd)>> steps;
  std::deque<int> boxAnswers;  // empty: the box's default
  std::vector<MessageBoxSpec> boxes;
  std::function<void()> onPoll;

  using WindowSystemBase::DefaultAnswer;
  using WindowSystemBase::DialogId;

 protected:
  void WaitForUser(Hwnd dialog) override {
    if (steps.empty()) {
      Stop("the test has no step left for dialog " + std::to_string(DialogId(dialog)));
      return;
    }
    auto step = std::move(steps.front());
    steps.pop_front();
    step(dialog);
  }
  void PollUser() override {
    if (onPoll) onPoll();
  }
  int AnswerMessageBox(Hwnd, const MessageBoxSpec& box) override {
    boxes.push_back(box);
    if (boxAnswers.empty()) return DefaultAnswer(box.buttons);
    int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
  }
};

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

}  // namespace varno

#endif  // VARNO_TESTS_SUPPORT_SCRIPTED_WINDOWS_H_
