// Drives the Qt front end as a user would. Every few milliseconds (whenever
// Qt's events are taken: while a dialog waits, while the copy pumps, inside
// a message box) it looks at what is in front: a message box, else the
// innermost running dialog, and runs the step given for it once per
// appearance. Anything without a step fails the test and is left with
// Escape, so that the installation winds down instead of hanging.

#ifndef VARNO_TESTS_FRONTENDS_QT_GUI_DRIVER_H_
#define VARNO_TESTS_FRONTENDS_QT_GUI_DRIVER_H_

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QTimer>

#include "frontends/qt/qt_front_end.h"

namespace varno::testing {

class GuiDriver {
 public:
  using DialogStep = std::function<void(Hwnd dialog)>;
  // Returns true when it acted (false: look again at the next tick).
  using PollStep = std::function<bool(Hwnd dialog)>;

  explicit GuiDriver(QtFrontEnd& ui);
  ~GuiDriver();

  // When dialog `id` comes to the front and waits for its user, the first
  // step runs; each further step runs when it waits again, after what the
  // step before did has been handled (a press is posted to the dialog, so
  // its effect shows only then). Once per dialog shown.
  void OnDialog(std::uint16_t id, std::vector<DialogStep> steps);
  void OnDialog(std::uint16_t id, DialogStep step) { OnDialog(id, std::vector{std::move(step)}); }
  // `step` runs at every tick while dialog `id` is in front, until it
  // returns true (for acting in the middle of the copy).
  void WhileDialog(std::uint16_t id, PollStep step);
  // Boxes whose text contains `text` are answered with `button`, clicked.
  void OnBox(const std::string& text, QMessageBox::StandardButton button);
  // Runs before any box is answered, with its text.
  void BeforeBox(std::function<void(const std::string& text)> hook) { beforeBox_ = std::move(hook); }

  // What came to the front, in order: "dialog 200", "box Installation
  // Complete!".
  const std::vector<std::string>& seen() const { return seen_; }

  QtFrontEnd& ui() { return ui_; }
  // The widget of control `id` of `dialog`.
  template <typename W>
  W* Control(Hwnd dialog, std::uint16_t id) {
    return dynamic_cast<W*>(ui_.WidgetOf(ui_.ControlOf(dialog, id)));
  }
  // Clicks push button `id` of `dialog` with the mouse.
  void Click(Hwnd dialog, std::uint16_t id);

 private:
  void Tick();

  QtFrontEnd& ui_;
  QTimer timer_;
  bool busy_ = false;
  std::map<std::uint16_t, std::vector<DialogStep>> dialogSteps_;
  size_t nextStep_ = 0;
  std::uint64_t lastWait_ = 0;
  std::map<std::uint16_t, PollStep> pollSteps_;
  std::vector<std::pair<std::string, QMessageBox::StandardButton>> boxSteps_;
  std::function<void(const std::string&)> beforeBox_;
  Hwnd lastDialog_ = 0;
  QWidget* lastBox_ = nullptr;
  std::vector<std::string> seen_;
};

}  // namespace varno::testing

#endif  // VARNO_TESTS_FRONTENDS_QT_GUI_DRIVER_H_
