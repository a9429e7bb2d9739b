/*
 * Shows dialogs and message boxes as text on a terminal and turns what is typed into presses,
 * toggles and edits on the window model. WaitForUser draws the dialog once with Render, then
 * loops: each line goes with the result of OfferOf to ReadTypedLine, and the action that comes
 * back is carried out through the base class. The paint callback draws a progress bar on a line
 * left without a newline; progressOpen_ records that, and other text goes through Out, which ends
 * the bar's line first.
 */
#include "frontends/text/text_front_end.h"

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "text/utf8.h"

namespace varno {
namespace {

// A button's text without the mnemonic marker, and the marked letter.
std::string Plain(const std::string& text, char* mnemonic) {
  // A '~' is dropped when a character follows it, and that character in lower case is the
  // mnemonic: "~Yes" gives "Yes" and 'y'. Without a marker *mnemonic is left untouched, so the
  // caller must set it beforehand.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '~' && i + 1 < text.size()) {
      if (mnemonic) *mnemonic = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// The key must be lower case, because AnswerMessageBox lowers the typed letter before it compares.
struct BoxButton {
  int answer;
  char key;
  const char* label;
};

std::vector<BoxButton> BoxButtons(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk: return {{MBID_OK, 'o', "[O]K"}};
    case MessageButtons::kOkCancel: return {{MBID_OK, 'o', "[O]K"}, {MBID_CANCEL, 'c', "[C]ancel"}};
    case MessageButtons::kYesNo: return {{MBID_YES, 'y', "[Y]es"}, {MBID_NO, 'n', "[N]o"}};
    case MessageButtons::kRetryCancel:
      return {{MBID_RETRY, 'r', "[R]etry"}, {MBID_CANCEL, 'c', "[C]ancel"}};
  }
  // A value outside the cases above still gets an OK button, so the list is never empty.
  return {{MBID_OK, 'o', "[O]K"}};
}

}  // namespace

TextFrontEnd::TextFrontEnd(Options options) : term_(options.in, options.out) {}

TextFrontEnd::~TextFrontEnd() {
  if (progressOpen_) term_.Write("\n");
}

void TextFrontEnd::Alarm(AlarmKind kind) {
  (void)kind;
  term_.Write("\a");
}

void TextFrontEnd::Out(const std::string& text) {
  // The bar's line has no newline yet, and the text would otherwise run on from it. Clearing the
  // flag keeps the next call from adding a blank line.
  if (progressOpen_) {
    term_.Write("\n");
    progressOpen_ = false;
  }
  term_.Write(text);
}

std::string TextFrontEnd::Wrap(const std::string& text, int indent) const {
  // Narrow terminals still count as 20 columns, which keeps width - indent positive for the small
  // indents used here. An indent above the width would turn into a huge room below, and nothing
  // would wrap.
  int width = std::max(20, term_.Columns() - 1);
  std::string out;
  std::string pad(indent, ' ');
  size_t start = 0;
  // Explicit line breaks are kept; long lines break at blanks.
  while (start <= text.size()) {
    // Since start may equal the size, an empty text still gives one line, and a text ending in a
    // line break gives an empty line at its end.
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Widths count characters (the text is UTF-8), never bytes.
    const std::size_t room = static_cast<std::size_t>(width - indent);
    while (Utf8Length(line) > room) {
      // With room 5, "abcde fgh" is searched through its sixth character, so the blank at index 5
      // is found and "abcde" stays whole.
      const std::size_t fits = Utf8Prefix(line, room + 1).size();  // a blank just after counts
      size_t cut = line.rfind(' ', fits - 1);
      // A word longer than the row has no usable blank and is cut after room characters. A blank
      // at index 0 is refused too, as it would give an empty row.
      if (cut == std::string::npos || cut == 0) cut = Utf8Prefix(line, room).size();
      out += pad + line.substr(0, cut) + "\n";
      line = line.substr(line[cut] == ' ' ? cut + 1 : cut);
    }
    out += pad + line + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// Hidden controls are left out, disabled ones are not. Render numbers the entry fields, OfferOf
// counts them and WaitForUser indexes them by this same list, so the order and the filter must
// stay the same for all three.
std::vector<Hwnd> TextFrontEnd::ControlsOf(Hwnd dialog, ControlKind kind) const {
  std::vector<Hwnd> out;
  const WindowData* d = Find(dialog);
  if (!d) return out;
  for (Hwnd child : d->children) {
    const WindowData* c = Find(child);
    if (c && c->visible && c->control == kind) out.push_back(child);
  }
  return out;
}

// Buttons with a marked mnemonic keep it; the others get the first letter
// of their text that no other button has.
std::vector<TextFrontEnd::Choice> TextFrontEnd::Choices(Hwnd dialog) const {
  // Marked mnemonics are claimed in a first pass, so that an earlier button without a mark can't
  // take one. With "Copy" and "~Cancel", Cancel gets 'c' and Copy becomes "C[o]py".
  std::vector<Choice> choices;
  std::vector<Hwnd> buttons = ControlsOf(dialog, ControlKind::kPushButton);
  std::string taken;
  std::vector<char> keys(buttons.size(), 0);
  for (size_t i = 0; i < buttons.size(); ++i) {
    char m = 0;
    Plain(Find(buttons[i])->text, &m);
    // When two buttons mark the same letter, the first keeps it and the other is given a free one
    // in the second pass.
    if (m && taken.find(m) == std::string::npos) {
      keys[i] = m;
      taken += m;
    }
  }
  for (size_t i = 0; i < buttons.size(); ++i) {
    const WindowData* b = Find(buttons[i]);
    std::string text = Plain(b->text, nullptr);
    if (!keys[i]) {
      for (char ch : text) {
        char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (std::isalnum(static_cast<unsigned char>(ch)) && taken.find(lower) == std::string::npos) {
          keys[i] = lower;
          taken += lower;
          break;
        }
      }
    }
    // A disabled button is dropped only after it has its key, so the other buttons' letters don't
    // shift when it is enabled or disabled.
    if (!b->enabled) continue;
    std::string label = text;
    if (keys[i]) {
      // The first occurrence is bracketed, not the marked one: "Su~spend" shows as "[S]uspend".
      // The key was taken from this same text, so the search finds it and substr(at + 1) stays in
      // range.
      size_t at = 0;
      while (at < text.size() &&
             std::tolower(static_cast<unsigned char>(text[at])) != keys[i]) {
        ++at;
      }
      label = text.substr(0, at) + "[" + text.substr(at, 1) + "]" + text.substr(at + 1);
    }
    choices.push_back(Choice{keys[i], b->id, label});
  }
  return choices;
}

void TextFrontEnd::Render(Hwnd dialog) {
  const WindowData* d = Find(dialog);
  if (!d) return;
  std::string out = "\n== " + Plain(d->text, nullptr) + " ==\n";

  // Texts, entry fields and lists in rows, from the top of the dialog down;
  // texts whose vertical middles fall within a row's first text share it.
  struct Item {
    Rect rect;
    std::string text;
    Hwnd list = 0;  // a list box takes a row of its own
  };
  std::vector<Item> items;
  std::vector<Hwnd> entries = ControlsOf(dialog, ControlKind::kEntryField);
  for (Hwnd child : d->children) {
    const WindowData* c = Find(child);
    if (!c || !c->visible) continue;
    if (c->control == ControlKind::kStatic && !(c->style & kFrame) && !c->text.empty()) {
      items.push_back(Item{c->rect, c->text});
    } else if (c->control == ControlKind::kEntryField) {
      // Fields are numbered only when there are several, as in "=2 [abc]", which is also what is
      // typed to edit that one.
      std::string mark;
      if (entries.size() > 1) {
        mark = "=" + std::to_string(std::find(entries.begin(), entries.end(), child) -
                                    entries.begin() + 1) + " ";
      }
      items.push_back(Item{c->rect, mark + "[" + c->text + "]"});
    } else if (c->control == ControlKind::kListBox) {
      items.push_back(Item{c->rect, "", child});
    }
  }
  // Vertical coordinates grow upwards here, so the largest top comes first. The stable sort leaves
  // items of equal height in child order.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return a.rect.top > b.rect.top;
  });
  std::vector<std::vector<Item>> rows;
  for (const Item& item : items) {
    // If the row's first text spans 40 to 52, one spanning 42 to 50 has its middle at 46 and joins
    // it; one spanning 28 to 40 has 34 and starts a new row. Comparing with the first item keeps a
    // row from drifting downwards.
    int middle = (item.rect.top + item.rect.bottom) / 2;
    if (!rows.empty() && !item.list && !rows.back().front().list) {
      const Rect& first = rows.back().front().rect;
      if (middle >= first.bottom && middle < first.top) {
        rows.back().push_back(item);
        continue;
      }
    }
    rows.push_back({item});
  }
  for (auto& row : rows) {
    if (Hwnd list = row.front().list) {
      const WindowData* l = Find(list);
      // Numbers are padded to the width of the largest: with 12 lines, 1 is printed as " 1". They
      // count from 1, and ReadTypedLine takes the 1 off again.
      int width = static_cast<int>(std::to_string(l->items.size()).size());
      for (size_t i = 0; i < l->items.size(); ++i) {
        std::string number = std::to_string(i + 1);
        out += "  " + std::string(width - number.size(), ' ') + number +
               (l->items[i].selected ? " [x] " : " [ ] ") + l->items[i].text + "\n";
      }
      continue;
    }
    // The earlier sort went by height only, so texts sharing a row still need putting in order
    // from left to right.
    std::stable_sort(row.begin(), row.end(),
                     [](const Item& a, const Item& b) { return a.rect.left < b.rect.left; });
    std::string line;
    for (const Item& item : row) line += (line.empty() ? "" : "  ") + item.text;
    out += Wrap(line, 2);
  }

  std::string buttons;
  for (const Choice& c : Choices(dialog)) buttons += (buttons.empty() ? "" : "  ") + c.label;
  std::string hint;
  if (Hwnd b = DefaultButton(dialog); b && Find(b)->enabled) {
    hint = "Enter = " + Plain(Find(b)->text, nullptr) + ", ";
  }
  if (!ControlsOf(dialog, ControlKind::kEntryField).empty()) hint += "= edits, ";
  out += "  " + buttons + "    (" + hint + "? = help)\n";
  Out(out);
}

void TextFrontEnd::Help(Hwnd dialog) {
  std::string help = "  Enter: the default button";
  if (Hwnd b = DefaultButton(dialog)) help += " (" + Plain(Find(b)->text, nullptr) + ")";
  help += "; a letter: that button; Esc or Ctrl+C: cancel";
  if (!ControlsOf(dialog, ControlKind::kListBox).empty()) help += "; a number: toggle that line";
  size_t entries = ControlsOf(dialog, ControlKind::kEntryField).size();
  if (entries == 1) help += "; =: edit the field; other text: the field's new text";
  if (entries > 1) help += "; =N: edit field N";
  Out(Wrap(help + ".", 0));
}

// SIGINT and SIGTERM are caught only while the copy runs, where each stands
// for a Cancel the user has confirmed. When one wakes a wait, the front end
// stops asking, so that the waiting dialog and every later question end at
// once and the copy winds down. Any other wake-up goes on waiting.
bool TextFrontEnd::StoppedBySignal() {
  // Asks the system for the handler in force instead of keeping a flag. With SA_SIGINFO the
  // handler is in the other member, so sa_handler can't be compared; a failed query counts as not
  // caught.
  auto caught = [](int signal) {
    struct sigaction action {};
    if (sigaction(signal, nullptr, &action) != 0) return false;
    if (action.sa_flags & SA_SIGINFO) return true;
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
  };
  if (!caught(SIGINT) && !caught(SIGTERM)) return false;
  Stop("stopped by a signal");
  return true;
}

// Returns after one action that was carried out, a cancel or a stop. Help and refused input stay
// in the loop and prompt again without drawing the dialog anew.
void TextFrontEnd::WaitForUser(Hwnd dialog) {
  Terminal::HoldSignals hold(term_);
  Render(dialog);
  for (;;) {
    Terminal::NoLine why;
    std::optional<std::string> read = term_.ReadLine("> ", "", 200, &why);
    // A missing line can mean ended input, a signal or a cancel. The first two are sorted out
    // before read is looked at, so that neither is taken for the user's cancel.
    if (why == Terminal::NoLine::kEnded) {
      Stop("the terminal's input ended");
      return;
    }
    if (why == Terminal::NoLine::kSignal) {
      if (StoppedBySignal()) return;
      continue;
    }
    if (!read) {
      UserCancel(dialog);
      return;
    }
    // ReadTypedLine expects no surrounding blanks; after trimming, a line of blanks counts as
    // Enter.
    const TypedAction action = ReadTypedLine(Trim(*read), OfferOf(dialog));
    switch (action.kind) {
      case TypedAction::kPressDefault: {
        Hwnd button = DefaultButton(dialog);
        if (button && UserPress(dialog, Find(button)->id)) return;
        Out("  This dialog has no default button to press now.\n");
        continue;
      }
      case TypedAction::kHelp:
        Help(dialog);
        continue;
      case TypedAction::kToggleLine:
        // front() needs a list to exist: this action comes back only when the offer counted at
        // least that many lines in the first list. The number already counts from 0.
        UserToggleItem(ControlsOf(dialog, ControlKind::kListBox).front(), action.number);
        return;
      case TypedAction::kSetOnlyField:
        UserSetText(ControlsOf(dialog, ControlKind::kEntryField).front(), action.text);
        return;
      case TypedAction::kEditField: {
        // The index is in range because ReadTypedLine checked it against the count OfferOf took
        // from the same list.
        const Hwnd field = ControlsOf(dialog, ControlKind::kEntryField)[action.number];
        const WindowData* e = Find(field);
        std::optional<std::string> text = term_.ReadLine("  edit: ", e->text, e->textLimit, &why);
        if (why == Terminal::NoLine::kEnded) {
          Stop("the terminal's input ended");
          return;
        }
        if (why == Terminal::NoLine::kSignal && StoppedBySignal()) return;
        // Without a text the field keeps what it had, and the dialog is not cancelled as it would
        // be at the main prompt.
        if (text) UserSetText(field, *text);
        return;
      }
      case TypedAction::kPress:
        if (UserPress(dialog, action.id)) return;
        Out(kNoSuchChoice);
        continue;
      case TypedAction::kSay:
        Out(action.text);
        continue;
    }
  }
}

// What a typed line can reach in `dialog`.
PromptOffer TextFrontEnd::OfferOf(Hwnd dialog) {
  // Built afresh for each typed line from the same ControlsOf and Choices that Render uses, so a
  // hidden control or a disabled button can't be reached.
  PromptOffer offer;
  const std::vector<Hwnd> lists = ControlsOf(dialog, ControlKind::kListBox);
  if (!lists.empty()) offer.listLines = ListItemCount(lists.front());
  offer.entryFields = static_cast<int>(ControlsOf(dialog, ControlKind::kEntryField).size());
  for (const Choice& c : Choices(dialog)) offer.keys.emplace_back(c.key, c.id);
  return offer;
}

// While the program works, Escape and Ctrl+C cancel the dialog; other keys
// are kept for the next prompt.
void TextFrontEnd::PollUser() {
  Hwnd dialog = ActiveDialog();
  if (!dialog) return;
  // Keys are held here until the loop ends; put back at once, the same key would be read again on
  // the next turn.
  std::vector<int> kept;
  for (;;) {
    int key = term_.ReadKey(0);
    // A signal here is seen by the work that pumps, right after this.
    if (key == Terminal::kTimeout || key == Terminal::kSignal) break;
    if (key == Terminal::kEnd) {
      Stop("the terminal's input ended");
      break;
    }
    if (key == Terminal::kEscape || key == Terminal::kInterrupt) {
      UserCancel(dialog);
      break;
    }
    kept.push_back(key);
  }
  // Put back last key first, so that the next prompt reads them in the order they were typed.
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) term_.Unread(*it);
}

int TextFrontEnd::AnswerMessageBox(Hwnd owner, const MessageBoxRequest& box) {
  (void)owner;
  Terminal::HoldSignals hold(term_);
  std::vector<BoxButton> buttons = BoxButtons(box.buttons);
  std::string caption = box.caption.empty() ? "Error" : box.caption;
  std::string choices;
  for (const BoxButton& b : buttons) choices += (choices.empty() ? "" : "  ") + std::string(b.label);
  Out("\n" + Wrap("*** " + caption + ": " + box.text, 0) + "    " + choices + "\n");
  for (;;) {
    Terminal::NoLine why;
    std::optional<std::string> read = term_.ReadLine("> ", "", 20, &why);
    if (why == Terminal::NoLine::kEnded) {
      Stop("the terminal's input ended");
      // The caller needs an answer even when nobody can give one any more, so the box's default
      // stands in after a stop.
      return DefaultAnswer(box.buttons);
    }
    if (why == Terminal::NoLine::kSignal) {
      if (StoppedBySignal()) return DefaultAnswer(box.buttons);
      continue;
    }
    if (!read) {
      // Escape answers Cancel, or No, where the box has one.
      for (int answer : {MBID_CANCEL, MBID_NO}) {
        if (BoxOffers(box.buttons, answer)) return answer;
      }
      // A box with only OK has neither answer, so Escape is ignored there and the prompt comes
      // again.
      continue;
    }
    std::string line = Trim(*read);
    if (line.empty()) return DefaultAnswer(box.buttons);
    // Only a single letter counts, in either case: "Y" answers Yes, while "yes" brings the
    // reminder below. The line isn't empty here, so line[0] exists.
    char key = static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
    for (const BoxButton& b : buttons) {
      if (line.size() == 1 && b.key == key) return b.answer;
    }
    Out("    Please answer " + choices + ".\n");
  }
}

void TextFrontEnd::ShowUnaskedBox(const MessageBoxRequest& box) {
  Out("\n" + Wrap("*** " + (box.caption.empty() ? std::string("Error") : box.caption) + ": " +
                      box.text,
                  0));
}

void TextFrontEnd::OnStop(const std::string& reason) { Out("\nvarno: " + reason + "\n"); }

void TextFrontEnd::OnDialogStarted(Hwnd dialog) {
  (void)dialog;
  // No percentage is -1, so the first one painted in the new dialog is drawn even if it equals the
  // last one of the dialog before.
  lastPercent_ = -1;
}

// A progress line belongs to its dialog: it ends with it, so that what the
// program prints next (a list of what stays) starts on a line of its own.
void TextFrontEnd::OnWindowDestroyed(Hwnd window) {
  const WindowData* w = Find(window);
  if (!w || w->kind != WindowKind::kDialog || !progressOpen_) return;
  term_.Write("\n");
  progressOpen_ = false;
}

// The main window's comment box, shown as text when it shows a new comment.
void TextFrontEnd::OnWindowChanged(Hwnd window, Change what) {
  // The text may be set before or after the window becomes visible, so both changes are watched;
  // lastComment_ keeps the comment from being printed for each.
  if (what != Change::kText && what != Change::kVisible) return;
  const WindowData* w = Find(window);
  // The test for a zero MainClient matters: without it, a window whose parent is 0 would match
  // while there is no main window.
  if (!w || w->parent != MainClient() || !MainClient() || !w->visible) return;
  if (w->text.empty() || w->text == lastComment_) return;
  lastComment_ = w->text;
  std::string text = w->text;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  Out("\n" + Wrap(text, 2));
}

void TextFrontEnd::OnPainted(Hwnd window, const PaintRecord& record) {
  const WindowData* w = Find(window);
  if (!w) return;
  if (w->kind == WindowKind::kControl && w->control == ControlKind::kUserButton) {
    // The bar paints its percentage ("57%"); the line follows it.
    for (const PaintOp& op : record) {
      if (op.kind != PaintOp::kText) continue;
      int percent = -1;
      if (std::sscanf(op.text.c_str(), "%d%%", &percent) != 1) continue;
      percent = std::clamp(percent, 0, 100);
      if (percent == lastPercent_) return;
      lastPercent_ = percent;
      constexpr int kWidth = 40;
      // Rounds down: 57 gives 57 * 40 / 100 = 22 marks and 18 dots, and only 100 fills the bar.
      int filled = percent * kWidth / 100;
      char number[8];
      std::snprintf(number, sizeof number, "%3d%%", percent);
      // "\r" goes back to the start of the line to draw over the old bar. The padded number keeps
      // the length constant, so nothing old shows through. Out can't be used here, as it would end
      // the line each time.
      term_.Write("\r  [" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] " +
                  number);
      progressOpen_ = true;
      return;
    }
    return;
  }
  if (window == MainClient()) {
    // The title is drawn twice (shadow, then face): show it once.
    std::string title;
    for (const PaintOp& op : record) {
      // Each later text replaces the earlier one, so the last one drawn is kept.
      if (op.kind == PaintOp::kText && !op.text.empty()) title = op.text;
    }
    title = Trim(title);
    if (!title.empty() && title != lastTitle_) {
      lastTitle_ = title;
      Out("\n*** " + title + " ***\n");
    }
  }
}

}  // namespace varno
