// The text front end: the installer on a terminal, without a display. Any
// dialog is shown from its window model: its title, its texts row by row,
// entry fields as [text], list boxes as numbered lines with [x] marks, and
// its buttons as choices with their mnemonic letters. At the prompt:
//   Enter          presses the default button
//   a letter       presses the button with that mnemonic
//   a number       selects or deselects that list line
//   =  (=2, ...)   edits the (second, ...) entry field, starting from its text
//   Escape, Ctrl+C cancels (the command 2); also while the program works
// SIGINT or SIGTERM while the copy waits for an answer stops the asking at
// once (the copy takes either as a confirmed Cancel).
// Message boxes show "Caption: text" and their buttons the same way. A user
// button is shown as a one-line progress bar from the percentage it paints,
// redrawn only when the percentage changes.

#ifndef VARNO_FRONTENDS_TEXT_TEXT_FRONT_END_H_
#define VARNO_FRONTENDS_TEXT_TEXT_FRONT_END_H_

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "frontends/text/terminal.h"
#include "frontends/text/typed_line.h"
#include "window/window_system_base.h"

namespace varno {

class TextFrontEnd : public WindowSystemBase {
 public:
  struct Options {
    int in = STDIN_FILENO;
    int out = STDOUT_FILENO;
  };
  explicit TextFrontEnd(Options options);
  ~TextFrontEnd() override;

  void Alarm(AlarmKind kind) override;

 protected:
  void WaitForUser(Hwnd dialog) override;
  void PollUser() override;
  int AnswerMessageBox(Hwnd owner, const MessageBoxRequest& box) override;
  void ShowUnaskedBox(const MessageBoxRequest& box) override;
  void OnStop(const std::string& reason) override;
  void OnDialogStarted(Hwnd dialog) override;
  void OnWindowChanged(Hwnd window, Change what) override;
  void OnWindowDestroyed(Hwnd window) override;
  void OnPainted(Hwnd window, const PaintRecord& record) override;

 private:
  struct Choice {
    char key;
    std::uint16_t id;
    std::string label;  // with the key marked: "[C]ontinue"
  };
  std::vector<Choice> Choices(Hwnd dialog) const;
  PromptOffer OfferOf(Hwnd dialog);
  std::vector<Hwnd> ControlsOf(Hwnd dialog, ControlKind kind) const;
  void Render(Hwnd dialog);
  void Help(Hwnd dialog);
  bool StoppedBySignal();
  void Out(const std::string& text);  // ends an open progress line first
  std::string Wrap(const std::string& text, int indent) const;

  Terminal term_;
  bool progressOpen_ = false;
  int lastPercent_ = -1;
  std::string lastTitle_;
  std::string lastComment_;
};

}  // namespace varno

#endif  // VARNO_FRONTENDS_TEXT_TEXT_FRONT_END_H_
