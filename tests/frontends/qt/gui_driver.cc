/*
 * Plays the user of the Qt front end from a timer. Each Tick handles one thing: a message box
 * first, then a polled dialog, then the next step of a dialog that waits. The On and While methods
 * only store what to do, so they have to be called before the dialog or box appears. What was
 * handled last is remembered between ticks, so that nothing is answered twice.
 */
#include "gui_driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "frontends/qt/qt_text.h"
#include "resources/dialog_ids.h"

namespace varno::testing {

GuiDriver::GuiDriver(QtFrontEnd& ui) : ui_(ui) {
  timer_.setInterval(1);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  timer_.start();
}

GuiDriver::~GuiDriver() { timer_.stop(); }

void GuiDriver::OnDialog(std::uint16_t id, std::vector<DialogStep> steps) {
  // Replaces any steps given earlier for the same dialog.
  dialogSteps_[id] = std::move(steps);
}

void GuiDriver::WhileDialog(std::uint16_t id, PollStep step) { pollSteps_[id] = std::move(step); }

void GuiDriver::OnBox(const std::string& text, QMessageBox::StandardButton button) {
  boxSteps_.emplace_back(text, button);
}

void GuiDriver::Click(Hwnd dialog, std::uint16_t id) {
  auto* button = Control<QPushButton>(dialog, id);
  ASSERT_NE(button, nullptr) << "dialog has no button " << id;
  QTest::mouseClick(button, Qt::LeftButton);
}

namespace {
void Note(std::vector<std::string>& seen, const std::string& what) {
  seen.push_back(what);
  if (getenv("VARNO_GUI_DEBUG")) fprintf(stderr, "gui driver: %s\n", what.c_str());
}
}  // namespace

void GuiDriver::Tick() {
  // A step or a click can run Qt events, and with them this timer. The flag keeps such a nested
  // tick out, so each way out below has to clear it.
  if (busy_) return;
  busy_ = true;
  if (auto* box = dynamic_cast<QMessageBox*>(ui_.ActiveMessageBox())) {
    // The same box stays in front for several ticks; comparing pointers answers it once.
    if (box != lastBox_ && box->isVisible()) {
      lastBox_ = box;
      const std::string text = ToUtf8(box->text());
      Note(seen_, "box " + text);
      if (beforeBox_) beforeBox_(text);
      QAbstractButton* target = nullptr;
      for (const auto& [part, button] : boxSteps_) {
        if (text.find(part) != std::string::npos) {
          // The first matching text wins, so the order of the OnBox calls matters. If the box
          // lacks the wanted button this gives null, and the box is reported as unexpected.
          target = box->button(button);
          break;
        }
      }
      if (!target) {
        ADD_FAILURE() << "unexpected message box: " << text;
        target = box->escapeButton();
      }
      if (target) QTest::mouseClick(target, Qt::LeftButton);
    }
    busy_ = false;
    return;
  }
  // Forgotten once no box is in front, so a later box at the same address is still answered.
  lastBox_ = nullptr;
  const Hwnd dialog = ui_.ActiveDialog();
  const WindowData* data = ui_.Find(dialog);
  QWidget* widget = ui_.WidgetOf(dialog);
  if (!dialog || !data || !widget || !widget->isVisible()) {
    busy_ = false;
    return;
  }
  const std::uint16_t id = data->id;
  // Polled steps run whether or not the dialog waits, which lets them act during the copy. While
  // one is pending, the dialog's ordinary steps are held back.
  if (auto poll = pollSteps_.find(id); poll != pollSteps_.end()) {
    if (dialog != lastDialog_) Note(seen_, "dialog " + std::to_string(id));
    lastDialog_ = dialog;
    if (poll->second(dialog)) pollSteps_.erase(poll);
    busy_ = false;
    return;
  }
  if (dialog != lastDialog_) {
    lastDialog_ = dialog;
    nextStep_ = 0;
    Note(seen_, "dialog " + std::to_string(id));
  }
  // The rest acts only on a dialog that waits, once per wait.
  if (!ui_.WaitsForUser() || ui_.WaitCount() == lastWait_) {
    busy_ = false;
    return;
  }
  // Recorded before the step runs, so one wait triggers at most one step.
  lastWait_ = ui_.WaitCount();
  auto steps = dialogSteps_.find(id);
  if (steps != dialogSteps_.end() && nextStep_ < steps->second.size()) {
    // A dialog whose steps are used up is left alone. One that never had steps fails the test,
    // except the copy dialog, which needs no answer.
    steps->second[nextStep_++](dialog);
  } else if (steps == dialogSteps_.end() && id != CopyProgressIds::kDialog) {
    ADD_FAILURE() << "unexpected dialog " << id;
    QTest::keyClick(widget, Qt::Key_Escape);
  }
  busy_ = false;
}

}  // namespace varno::testing
