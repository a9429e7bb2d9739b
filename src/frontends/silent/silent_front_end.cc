/*
 * Answers dialogs and message boxes with nobody present. The constructor sorts the scripted
 * answers into queues by dialog or box number; WaitForUser, PollUser and AnswerMessageBox take
 * them from the front, and Apply carries out a dialog's actions. Where no scripted answer is
 * ready, the default is given and counted in repeats_. A scripted answer or copy progress clears
 * those counts, and a count that reaches the limit stops the installation.
 */
#include "frontends/silent/silent_front_end.h"

#include <iostream>

namespace varno {

SilentFrontEnd::SilentFrontEnd(Options options) : options_(std::move(options)) {
  // The queues point into options_.responses, so those lists must not change while the front end
  // lives. File order is kept: the first answer written for a dialog is the first used.
  for (const DialogAnswer& answer : options_.responses.dialogs) {
    dialogAnswers_[answer.dialog].push_back(&answer);
  }
  for (const BoxAnswer& answer : options_.responses.boxes) {
    boxAnswers_[answer.textId].push_back(&answer);
  }
}

// The answers never used are the caller's to report (UnusedAnswers): the
// program warns about them once, verbose or not.
SilentFrontEnd::~SilentFrontEnd() = default;

std::ostream& SilentFrontEnd::err() const { return options_.err ? *options_.err : std::cerr; }

std::string SilentFrontEnd::Where(int line) const {
  return options_.responses.fileName + ":" + std::to_string(line) + ": ";
}

// Answers are taken off their queues when used, so what is left is what was never used. An answer
// that failed halfway counts as used.
std::vector<std::string> SilentFrontEnd::UnusedAnswers() const {
  std::vector<std::string> lines;
  for (const auto& [id, answers] : dialogAnswers_) {
    for (const DialogAnswer* a : answers) {
      lines.push_back(Where(a->sourceLine) + "answer for dialog " + std::to_string(id) +
                      " not used");
    }
  }
  for (const auto& [id, answers] : boxAnswers_) {
    for (const BoxAnswer* a : answers) {
      lines.push_back(Where(a->sourceLine) + "answer for message box " + std::to_string(id) +
                      " not used");
    }
  }
  return lines;
}

// A button 2 with the text "~Cancel" becomes "2 (Cancel)". Without such a push button the bare
// number is returned.
std::string SilentFrontEnd::ButtonName(Hwnd dialog, std::uint16_t id) const {
  const WindowData* d = Find(dialog);
  if (!d) return std::to_string(id);
  for (Hwnd child : d->children) {
    const WindowData* c = Find(child);
    if (c && c->id == id && c->control == ControlKind::kPushButton) {
      std::string text;
      for (char ch : c->text) {
        if (ch != '~') text += ch;
      }
      return std::to_string(id) + " (" + text + ")";
    }
  }
  return std::to_string(id);
}

// The dialog's title and its non-empty texts, for messages about it.
std::string SilentFrontEnd::Describe(Hwnd dialog) const {
  const WindowData* d = Find(dialog);
  if (!d) return "a dialog that has gone";
  std::string out = "dialog " + std::to_string(d->id) + " \"" + d->text + "\"";
  std::string texts;
  for (Hwnd child : d->children) {
    const WindowData* c = Find(child);
    if (!c || !c->visible || c->text.empty()) continue;
    // Entry fields count as texts, so a changed entry also changes the fingerprint that
    // PressDefault builds from this description.
    if (c->control != ControlKind::kStatic && c->control != ControlKind::kEntryField) continue;
    texts += texts.empty() ? "" : " | ";
    texts += c->text;
  }
  if (!texts.empty()) out += ": " + texts;
  return out;
}

std::string SilentFrontEnd::OpenNotes() const {
  std::string notes;
  for (Hwnd dialog : ModalDialogs()) {
    const WindowData* d = Find(dialog);
    if (!d || d->note.empty()) continue;
    notes += " (" + d->note + ")";
  }
  return notes;
}

std::unique_ptr<Painter> SilentFrontEnd::CreatePainter(Hwnd window) {
  if (options_.keepPaint) return WindowSystemBase::CreatePainter(window);
  const FontMetrics fm = DefaultFontMetrics();
  // The empty callback means that no paint record is passed on; the painter still gets the default
  // font's metrics.
  return std::make_unique<RecordingPainter>(fm.averageCharWidth, fm.maxBaselineExtent,
                                            std::function<void(PaintRecord&&)>(), false);
}

// Clears the counts of all dialogs and boxes, not just of the one answered.
void SilentFrontEnd::ScriptedAnswerUsed() { repeats_.clear(); }

bool SilentFrontEnd::RepeatedDefault(const std::string& fingerprint, const std::string& what) {
  // Any change in the copied bytes since the last default answer counts as progress, and counting
  // starts afresh.
  if (TotalProgressBytes() != progressSeen_) {
    progressSeen_ = TotalProgressBytes();
    repeats_.clear();
  }
  // A new fingerprint starts at 0. With maxRepeats 3 the first two default answers pass, and the
  // third stops the installation.
  int& count = ++repeats_[fingerprint];
  if (count < options_.maxRepeats) return false;
  Stop("the installation cannot go on unattended: " + what + " got the same default answer " +
       std::to_string(count) + " times without a change, and the response file has no other "
       "answer for it" + OpenNotes());
  return true;
}

void SilentFrontEnd::WaitForUser(Hwnd dialog) {
  std::uint16_t id = DialogId(dialog);
  std::deque<const DialogAnswer*>& answers = dialogAnswers_[id];
  if (!answers.empty()) {
    const DialogAnswer* answer = answers.front();
    // Only the last action can make an answer wait, and then the whole answer waits, typing and
    // selecting included. With a press due after 1000 bytes and 400 copied, the default button is
    // pressed now and the answer stays queued for later.
    const ResponseAction* last = answer->actions.empty() ? nullptr : &answer->actions.back();
    bool waitsForProgress = last && last->kind == ResponseAction::kPress && last->hasAfter &&
                            Find(dialog)->progressBytes < last->afterBytes;
    if (!waitsForProgress) {
      // Taken off before Apply, so the same answer cannot be found again while its press is being
      // handled. The pointer stays good, as the answer itself lives in options_.
      answers.pop_front();
      ScriptedAnswerUsed();
      Apply(dialog, *answer);
      return;
    }
  }
  PressDefault(dialog);
}

// A press that waits for the copy's progress is taken while the copy runs.
void SilentFrontEnd::PollUser() {
  Hwnd dialog = ActiveDialog();
  if (!dialog || Stopping()) return;
  auto it = dialogAnswers_.find(DialogId(dialog));
  if (it == dialogAnswers_.end() || it->second.empty()) return;
  const DialogAnswer* answer = it->second.front();
  if (answer->actions.empty()) return;
  const ResponseAction& last = answer->actions.back();
  // Answers without a progress condition are left for WaitForUser; only a press tied to progress
  // may interrupt a running copy.
  if (last.kind != ResponseAction::kPress || !last.hasAfter) return;
  // Reaching the number exactly is enough, which matches the test in WaitForUser.
  if (Find(dialog)->progressBytes < last.afterBytes) return;
  it->second.pop_front();
  ScriptedAnswerUsed();
  Apply(dialog, *answer);
}

void SilentFrontEnd::Apply(Hwnd dialog, const DialogAnswer& answer) {
  // Described before the actions run, since typing changes the texts that the message should show.
  const std::string before = options_.verbose ? Describe(dialog) : std::string();
  std::string said;
  bool pressed = false;
  // Actions run in file order. One that does not fit the dialog stops the installation, and those
  // before it remain done.
  for (const ResponseAction& action : answer.actions) {
    std::string where = Where(action.sourceLine);
    std::string dialogName = "dialog " + std::to_string(answer.dialog);
    Hwnd control = ControlOf(dialog, action.control);
    const WindowData* c = Find(control);
    switch (action.kind) {
      case ResponseAction::kType:
        if (!c || c->control != ControlKind::kEntryField) {
          Stop(where + dialogName + " has no entry field " + std::to_string(action.control));
          return;
        }
        UserSetText(control, action.text);
        said += "typed \"" + action.text + "\" into " + std::to_string(action.control) + "; ";
        break;
      case ResponseAction::kSelect:
      case ResponseAction::kDeselect: {
        if (!c || c->control != ControlKind::kListBox) {
          Stop(where + dialogName + " has no list box " + std::to_string(action.control));
          return;
        }
        int count = static_cast<int>(c->items.size());
        if (action.line > count) {
          Stop(where + dialogName + ": list box " + std::to_string(action.control) +
               " has no line " + std::to_string(action.line) + " (it has " +
               std::to_string(count) + ")");
          return;
        }
        bool select = action.kind == ResponseAction::kSelect;
        UserSelectItem(control, action.line - 1, select);
        said += std::string(select ? "selected" : "deselected") + " line " +
                std::to_string(action.line) + "; ";
        break;
      }
      case ResponseAction::kPress:
        if (!c || c->control != ControlKind::kPushButton) {
          Stop(where + dialogName + " has no push button " + std::to_string(action.control));
          return;
        }
        if (!c->enabled) {
          Stop(where + dialogName + ": button " + ButtonName(dialog, action.control) +
               " cannot be pressed now (it is disabled)");
          return;
        }
        if (options_.verbose) {
          err() << before << "\n  -> " << said << "pressed "
                << ButtonName(dialog, action.control) << "\n";
        }
        UserPress(dialog, action.control);
        pressed = true;
        break;
    }
    // An action may have ended the dialog, and the remaining ones would then have no window to act
    // on.
    if (!IsWindow(dialog)) return;
  }
  // An answer that only types or selects is completed with the default button. Its use has just
  // cleared the counts, so this press counts as the first.
  if (!pressed) {
    if (options_.verbose) err() << before << "\n  -> " << said << "\n";
    PressDefault(dialog);
  }
}

void SilentFrontEnd::PressDefault(Hwnd dialog) {
  Hwnd button = DefaultButton(dialog);
  const WindowData* b = Find(button);
  if (!b) {
    Stop(Describe(dialog) + " has no default button to press");
    return;
  }
  // The texts and states, not the handle: a dialog shown anew with the same
  // texts (a retry question) repeats as much as one that stays open.
  std::string fingerprint = Describe(dialog) + "\n";
  for (Hwnd child : Find(dialog)->children) {
    const WindowData* c = Find(child);
    if (!c) continue;
    // Each child adds its enabled state and each list item its selection: an enabled list with the
    // first of two items selected adds "+xo". A changed selection thus counts as a change even
    // when the texts are the same.
    fingerprint += c->enabled ? "+" : "-";
    for (const ListItem& item : c->items) fingerprint += item.selected ? "x" : "o";
  }
  // Counted before the press, so the default answer that reaches the limit is never carried out.
  if (RepeatedDefault(fingerprint, Describe(dialog))) return;
  if (options_.verbose) {
    err() << Describe(dialog) << "\n  -> pressed " << ButtonName(dialog, b->id)
          << " (the default)\n";
  }
  // A refused press stops at once, without waiting for the repeat limit.
  if (!UserPress(dialog, b->id)) {
    Stop(Describe(dialog) + ": its default button " + ButtonName(dialog, b->id) +
         " is disabled, and the response file has no answer for it");
  }
}

namespace {

std::string ButtonsText(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk: return "OK";
    case MessageButtons::kOkCancel: return "OK, Cancel";
    case MessageButtons::kYesNo: return "Yes, No";
    case MessageButtons::kRetryCancel: return "Retry, Cancel";
  }
  return "OK";
}

std::string Caption(const MessageBoxRequest& box) {
  return box.caption.empty() ? "Error" : box.caption;
}

}  // namespace

int SilentFrontEnd::AnswerMessageBox(Hwnd owner, const MessageBoxRequest& box) {
  (void)owner;
  err() << Caption(box) << ": " << box.text << "\n";
  std::deque<const BoxAnswer*>& answers = boxAnswers_[box.textId];
  if (!answers.empty()) {
    const BoxAnswer* answer = answers.front();
    answers.pop_front();
    // A scripted answer that the box does not offer stops the installation. The caller still needs
    // a return value, so it gets the default.
    if (!BoxOffers(box.buttons, answer->answer)) {
      Stop(Where(answer->sourceLine) + "message box " + std::to_string(box.textId) +
           " has no answer '" + std::string(AnswerName(answer->answer)) + "' (it offers " +
           ButtonsText(box.buttons) + ")");
      return DefaultAnswer(box.buttons);
    }
    ScriptedAnswerUsed();
    if (options_.verbose) err() << "  -> " << AnswerName(answer->answer) << "\n";
    return answer->answer;
  }
  int answer = DefaultAnswer(box.buttons);
  std::string what = "message box " + std::to_string(box.textId) + " \"" + Caption(box) +
                     ": " + box.text + "\"";
  // The prefix keeps boxes apart from dialogs in the shared repeats_ map. Since the text is part
  // of the key, one box number with two different texts is counted separately.
  if (RepeatedDefault("box\n" + what, what)) return answer;
  if (options_.verbose) err() << "  -> " << AnswerName(answer) << " (the default)\n";
  return answer;
}

// Only prints: no scripted answer is used up and nothing is counted.
void SilentFrontEnd::ShowUnaskedBox(const MessageBoxRequest& box) {
  err() << Caption(box) << ": " << box.text << "\n";
}

void SilentFrontEnd::OnStop(const std::string& reason) { err() << "varno: " << reason << "\n"; }

}  // namespace varno
