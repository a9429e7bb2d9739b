// The silent front end: unattended installation. Dialogs and message boxes
// are answered from a response file (window/window_response.h) and, where
// it says nothing, with their default button, so no response file at all
// makes a default installation. Every message box is printed to the error
// stream as "Caption: text"; with `verbose` every dialog answer too.
//
// Endless loops: a dialog that gets the same default answer again and again
// without a change (a refused destination, a disk that is still missing)
// would never end unattended. When the same dialog or box, showing the same
// texts, is answered by default `maxRepeats` times with no scripted answer
// and no copy progress in between, the front end stops the installation
// with a message naming that dialog, its texts and the notes of the dialogs
// open behind it.

#ifndef VARNO_FRONTENDS_SILENT_SILENT_FRONT_END_H_
#define VARNO_FRONTENDS_SILENT_SILENT_FRONT_END_H_

#include <deque>
#include <iosfwd>
#include <map>
#include <string>

#include "window/window_response.h"
#include "window/window_system_base.h"

namespace varno {

class SilentFrontEnd : public WindowSystemBase {
 public:
  struct Options {
    Responses responses;
    bool verbose = false;
    std::ostream* err = nullptr;  // null: std::cerr
    int maxRepeats = 3;
    // Keep what windows are painted with (LastPaint, OnPainted), for tests
    // that read it; an installation has no use for it.
    bool keepPaint = true;
  };
  explicit SilentFrontEnd(Options options);
  ~SilentFrontEnd() override;

  // Answers of the response file that were never used, one line each
  // ("FILE:LINE: answer for dialog 800 not used"). The front end does not
  // print them itself: reporting them is its caller's.
  std::vector<std::string> UnusedAnswers() const;

 protected:
  void WaitForUser(Hwnd dialog) override;
  void PollUser() override;
  int AnswerMessageBox(Hwnd owner, const MessageBoxRequest& box) override;
  void ShowUnaskedBox(const MessageBoxRequest& box) override;
  void OnStop(const std::string& reason) override;
  std::unique_ptr<Painter> CreatePainter(Hwnd window) override;

 private:
  void Apply(Hwnd dialog, const DialogAnswer& answer);
  void PressDefault(Hwnd dialog);
  std::string Describe(Hwnd dialog) const;
  std::string ButtonName(Hwnd dialog, std::uint16_t id) const;
  std::string OpenNotes() const;
  // Counts a default answer; true (after Stop) when it came once too often.
  bool RepeatedDefault(const std::string& fingerprint, const std::string& what);
  void ScriptedAnswerUsed();
  std::string Where(int line) const;
  std::ostream& err() const;

  Options options_;
  std::map<std::uint16_t, std::deque<const DialogAnswer*>> dialogAnswers_;
  std::map<std::uint16_t, std::deque<const BoxAnswer*>> boxAnswers_;
  std::map<std::string, int> repeats_;
  std::int64_t progressSeen_ = 0;
};

}  // namespace varno

#endif  // VARNO_FRONTENDS_SILENT_SILENT_FRONT_END_H_
