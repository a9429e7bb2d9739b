// The Qt front end: the window layer on Qt 6 Widgets. The window model,
// the message queue and the modal loops are the shared base's; this class
// mirrors every window of the model as a widget, and turns what the user
// does with the widgets into the base's user actions (which record them).
//
// Loops: a modal dialog's loop is the base's; while it waits for the user
// it runs a QEventLoop, which ends as soon as the user did something (or a
// message was posted), so that the base dispatches it. PumpMessages, which
// the copy calls after every block, takes Qt's pending events without
// waiting, at most once every kPollInterval: that keeps a copy of many
// small blocks as fast as without a display, while a click still arrives
// within a few milliseconds. A wait (a dialog's, a message box's) also
// looks for a stop request every kStopPollInterval: a signal does not wake
// Qt's loop.
//
// Needs a QApplication that outlives it (CreateQtFrontEnd makes one).

#ifndef VARNO_FRONTENDS_QT_QT_FRONT_END_H_
#define VARNO_FRONTENDS_QT_QT_FRONT_END_H_

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include <QFont>
#include <QPointer>
#include <QWidget>

#include "window/window_system_base.h"

class QApplication;
class QEventLoop;
class QTimer;

namespace varno {

class QtFrontEnd : public WindowSystemBase {
 public:
  static constexpr std::chrono::milliseconds kPollInterval{2};
  // How often a wait for the user asks whether a stop was requested.
  static constexpr std::chrono::milliseconds kStopPollInterval{50};

  // `app`, when given, is owned by the front end and destroyed after its
  // widgets.
  explicit QtFrontEnd(std::unique_ptr<QApplication> app = nullptr);
  ~QtFrontEnd() override;

  // Desktop facts of the display.
  Size ScreenSize() override;
  Rect WorkArea() override;
  bool ShrinkFont(double factor) override;
  int TitleBarHeight() override;
  Size IconSize() override;
  FontMetrics DefaultFontMetrics() override;
  Color SystemColor(SysColor which) override;

  void SetTextLimit(Hwnd entryField, int maxChars) override;
  bool Post(Hwnd window, std::uint32_t msg, MParam mp1 = 0, MParam mp2 = 0) override;
  void DismissDialog(Hwnd dialog, int result) override;
  void Alarm(AlarmKind kind) override;

  // The widget that shows a window (null when none does), for tests and
  // screenshots: the main client, a dialog, a control, the comment box.
  QWidget* WidgetOf(Hwnd window) const;
  // The message box on screen, null when none is.
  QWidget* ActiveMessageBox() const { return box_; }
  // True while the innermost dialog waits for its user; the number of such
  // waits so far (each begins when the dialog has done all it was asked).
  bool WaitsForUser() const { return waitLoop_ != nullptr; }
  std::uint64_t WaitCount() const { return waitCount_; }

 protected:
  void WaitForUser(Hwnd dialog) override;
  void PollUser() override;
  int AnswerMessageBox(Hwnd owner, const MessageBoxRequest& box) override;
  void OnStop(const std::string& reason) override;
  void OnWindowCreated(Hwnd window) override;
  void OnWindowChanged(Hwnd window, Change what) override;
  void OnWindowDestroyed(Hwnd window) override;
  void OnDialogStarted(Hwnd dialog) override;
  std::unique_ptr<Painter> CreatePainter(Hwnd window) override;

 private:
  // While it lives, asks for a stop request every kStopPollInterval (when
  // one is watched).
  class StopWatch {
   public:
    explicit StopWatch(QtFrontEnd& frontEnd);
    ~StopWatch();
    StopWatch(const StopWatch&) = delete;
    StopWatch& operator=(const StopWatch&) = delete;

   private:
    std::unique_ptr<QTimer> timer_;
  };

  void CreateControl(Hwnd control);
  void MainWindowMoved(Hwnd client);
  void Place(Hwnd window);
  void Update(Hwnd window, Change what);
  // Ends the wait of the running dialog, if one waits.
  void Wake();
  void Enter(Hwnd dialog);
  // The top-level widget that owns boxes and dialogs shown over `window`.
  QWidget* OwnerWidget(Hwnd window) const;

  std::unique_ptr<QApplication> app_;
  QFont font_;
  std::map<Hwnd, QPointer<QWidget>> widgets_;
  QEventLoop* waitLoop_ = nullptr;
  std::uint64_t waitCount_ = 0;
  QPointer<QWidget> box_;
  std::chrono::steady_clock::time_point lastPoll_{};
};

}  // namespace varno

#endif  // VARNO_FRONTENDS_QT_QT_FRONT_END_H_
