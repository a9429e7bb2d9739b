#include "session/messages.h"

#include <string>

#include "resources/dialog_ids.h"
#include "resources/resources.h"
#include "resources/string_ids.h"
#include "session/message_text.h"

namespace varno {

namespace {

// A string of the table, empty when it has none.
std::string LoadString(std::uint16_t id, std::size_t bufferBytes) {
  return CutToBuffer(StringOrEmpty(id), bufferBytes);
}

}  // namespace

namespace {

MessageBoxRequest MessageOf(std::uint16_t id, const char* argument, bool warning) {
  MessageBoxRequest box;
  box.text = PutInArgument(LoadString(id, kMessageTextBytes), argument, kMessageTextBytes);
  box.caption = LoadString(warning ? kStringWarningCaption : kStringErrorCaption, kCaptionBytes);
  box.buttons = MessageButtons::kOk;
  box.icon = warning ? MessageIcon::kInformation : MessageIcon::kError;
  box.textId = id;
  return box;
}

}  // namespace

int ShowMessage(const UiContext& context, std::uint16_t id, const char* argument, bool warning) {
  // Owned by the main window; before it exists, by the desktop.
  return context.ui.MessageBox(context.owner, MessageOf(id, argument, warning));
}

int ShowMessage(const UiContext& context, std::string& shown, std::uint16_t id,
                const char* argument, bool warning) {
  const MessageBoxRequest box = MessageOf(id, argument, warning);
  shown = box.text;
  return context.ui.MessageBox(context.owner, box);
}

void ShowStartupError(WindowSystem& ui, std::string_view text) {
  ui.Alarm(AlarmKind::kError);
  MessageBoxRequest box;
  box.text = std::string(text);
  box.buttons = MessageButtons::kOk;
  box.icon = MessageIcon::kError;
  ui.MessageBox(0, box);
}

void ShowCompletion(const UiContext& context) {
  MessageBoxRequest box;
  box.caption = LoadString(kStringInstallation, kCaptionBytes);
  box.text = LoadString(kStringComplete, kMessageTextBytes);
  box.buttons = MessageButtons::kOk;
  box.icon = MessageIcon::kInformation;
  box.textId = kStringComplete;
  context.ui.MessageBox(context.owner, box);
}

void ShowInterrupted(const UiContext& context) {
  ShowMessage(context, kStringInterrupt, nullptr, true);
}

int ConfirmExit(WindowSystem& ui, Hwnd dialog, const ExitQuestion& question) {
  const std::string& name = question.productName;
  bool usable = name.size() >= 4 && name.size() <= 80;
  MessageBoxRequest box;
  box.caption = LoadString(kStringInstallation, kCaptionBytes);
  box.buttons = MessageButtons::kYesNo;
  box.icon = MessageIcon::kQuestion;
  if (usable) {
    box.textId = kStringExitNamed;
    box.text = FormatName(LoadString(kStringExitNamed, kExitQuestionBytes), name,
                          kExitQuestionBytes);
  } else {
    box.textId = kStringExitNeutral;
    box.text = LoadString(kStringExitNeutral, kExitQuestionBytes);
  }
  if (ui.MessageBox(dialog, box) == MBID_YES) {
    question.confirmed = true;
    return 1;
  }
  // No: back to the dialog's default push button.
  if (Hwnd button = ui.ControlOf(dialog, kFirstButtonId)) ui.SetFocus(button);
  return 0;
}

void SetDialogTitle(const UiContext& context, Hwnd dialog) {
  if (!context.title) return;
  context.ui.SetWindowText(dialog, CutToBuffer(*context.title, 200));
}

namespace {

// The size of the window a dialog is placed in: its parent, or the screen.
Size ParentSize(WindowSystem& ui, Hwnd dialog) {
  Hwnd parent = ui.ParentOf(dialog);
  if (parent == 0) return ui.ScreenSize();
  Rect r = ui.WindowRect(parent);
  return Size{r.Width(), r.Height()};
}

}  // namespace

void PlaceDialog(WindowSystem& ui, Hwnd dialog) {
  Rect own = ui.WindowRect(dialog);
  int p = ParentSize(ui, dialog).cx;
  int d = own.Width();
  int m = (p + 1) / 40;
  // Centred when it does not fit between two margins, else m from the right.
  int x = p - 2 * m < d ? (p - d) / 2 : p - d - m;
  MoveWindowTo(ui, dialog, x, 0, own.Width(), own.Height(), false);
}

void CenterDialog(WindowSystem& ui, Hwnd dialog) {
  Rect own = ui.WindowRect(dialog);
  Size parent = ParentSize(ui, dialog);
  int x = (parent.cx - own.Width()) / 2;
  int y = (parent.cy - own.Height()) / 2;
  MoveWindowTo(ui, dialog, x, y, own.Width(), own.Height(), false);
}

void MoveWindowTo(WindowSystem& ui, Hwnd window, int x, int y, int /*cx*/, int /*cy*/,
                  bool redraw) {
  // Only the position changes, whatever size is passed.
  ui.MoveWindow(window, x, y, redraw);
}

}  // namespace varno
