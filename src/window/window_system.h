// The window layer: the small set of windowing services that the installer's
// main window, dialogs and message boxes use. Windows are numeric handles, as
// in the window systems the installer was designed for, so that a handle kept
// by a dialog procedure can be tested with IsWindow after the window may have
// gone (the copy dialog relies on that). Messages are sent (handled before
// Send returns) or posted (queued until PumpMessages or a modal loop takes
// them).
//
// One implementation per front end (qt, text, silent). WindowSystemBase holds
// what they share: the handle table, the message queue, dialog procedures,
// modal loops and recording; a front end adds how a dialog waits for its user,
// how a message box is answered and how windows are painted.

#ifndef VARNO_WINDOW_WINDOW_SYSTEM_H_
#define VARNO_WINDOW_WINDOW_SYSTEM_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "window/dialog_template.h"
#include "window/painter.h"

namespace varno {

using Hwnd = std::uint32_t;  // 0 names no window
using MParam = std::intptr_t;
using MResult = std::intptr_t;

// Message numbers. A window's own messages are WM_USER + n, defined by the
// layer above that owns the window.
enum Msg : std::uint32_t {
  WM_NULL = 0x0000,
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_SIZE = 0x0007,
  WM_COMMAND = 0x0020,  // mp1: low 16 bits the control id
  WM_PAINT = 0x0023,
  WM_CLOSE = 0x0029,
  WM_QUIT = 0x002A,
  WM_CONTROL = 0x0030,      // mp1: low 16 bits id, high 16 bits notification
  WM_MEASUREITEM = 0x0034,  // mp2: MeasureItem*; answer: height in pixels
  WM_DRAWITEM = 0x0037,     // mp2: OwnerItem*
  WM_INITDLG = 0x003B,      // mp2: the dialog's creation parameter
  WM_USER = 0x1000,
};

// Notification codes in the high half of WM_CONTROL's mp1.
constexpr std::uint16_t LN_SELECT = 1;  // a list line was selected or deselected
constexpr std::uint16_t BN_PAINT = 3;   // a user button asks to be painted

inline MParam MakeControlParam(std::uint16_t id, std::uint16_t code) {
  return static_cast<MParam>((static_cast<std::uint32_t>(code) << 16) | id);
}
inline std::uint16_t LowWord(MParam p) { return static_cast<std::uint16_t>(p & 0xFFFF); }
inline std::uint16_t HighWord(MParam p) { return static_cast<std::uint16_t>((p >> 16) & 0xFFFF); }

// WM_DRAWITEM for an owner-drawn list line: paint `rect` through `painter`.
struct OwnerItem {
  Hwnd list = 0;
  Painter* painter = nullptr;
  int index = -1;  // -1: not a real line
  Rect rect;
  bool selected = false;
  bool selectionChanged = false;  // drawn because its selection just changed
  std::int64_t handle = 0;
};

// WM_CONTROL with BN_PAINT from a user button: mp2 points at this.
struct UserButton {
  Hwnd button = 0;
};

// WM_MEASUREITEM, sent to a dialog once for each owner-drawn list box while
// the dialog is built (before WM_INITDLG). The answer is the height of a line
// in pixels; 0 or less keeps the font's line height.
struct MeasureItem {
  Hwnd list = 0;
  std::uint16_t id = 0;
};

// Message box buttons and icons, and the answers (the numbers the dialogs
// compare with).
enum class MessageButtons { kOk, kOkCancel, kYesNo, kRetryCancel };
enum class MessageIcon { kNone, kError, kInformation, kQuestion, kExclamation };
enum MessageAnswer : int { MBID_OK = 1, MBID_CANCEL = 2, MBID_RETRY = 4, MBID_YES = 6, MBID_NO = 7 };
enum class AlarmKind { kError, kWarning, kNote };

// What a message box is asked to show. `textId`, the string table id of
// its text (0 for the few fixed texts), is how responses and recordings
// name the box.
struct MessageBoxRequest {
  std::string caption;  // empty: the window system's default caption
  std::string text;
  MessageButtons buttons = MessageButtons::kOk;
  MessageIcon icon = MessageIcon::kNone;
  std::uint16_t textId = 0;
};

// A dialog or window procedure. A dialog's procedure gets WM_INITDLG when the
// dialog has been built from its template, WM_COMMAND for its push buttons
// (Enter presses the default button, Escape sends the id 2) and WM_CONTROL
// for its list boxes and user buttons; what it does not handle it passes to
// WindowSystem::DefaultProc, which for a dialog ends it on WM_COMMAND (with
// the command's id as the result) and turns WM_CLOSE into the command 2.
class WindowProcedure {
 public:
  virtual ~WindowProcedure() = default;
  virtual MResult Handle(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2) = 0;
};

struct FontMetrics {
  int averageCharWidth = 0;
  int maxBaselineExtent = 0;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // --- Desktop facts.
  virtual Size ScreenSize() = 0;
  // The part of the screen that windows may take (the screen without a
  // desktop's panels and docks), in screen pixels as SetMainFrame takes
  // them; the whole screen when the window system cannot say.
  virtual Rect WorkArea() {
    const Size screen = ScreenSize();
    return Rect{0, 0, screen.cx, screen.cy};
  }
  // Makes the font of the windows `factor` times as large (0 < factor < 1)
  // for every measure and window from now on: a screen too small for
  // windows sized from the font (a small screen at a large scale) takes
  // them whole at a smaller one. False when the font cannot be smaller.
  virtual bool ShrinkFont(double factor) {
    (void)factor;
    return false;
  }
  virtual int TitleBarHeight() = 0;
  virtual Size IconSize() = 0;
  virtual FontMetrics DefaultFontMetrics() = 0;
  virtual Color SystemColor(SysColor which) = 0;

  // --- Windows.
  // The main window: a frame of class "QV-INSTALLER" with a title bar and a
  // system menu, not resizable, and its client, whose procedure gets
  // WM_CREATE before this returns. Returns the client (0 on failure). The
  // frame is the client's parent; its text is the title bar's, empty at
  // first.
  virtual Hwnd CreateMainWindow(WindowProcedure* client) = 0;
  // Sets the frame of the main window in screen pixels (origin bottom left),
  // shows and activates it.
  virtual void SetMainFrame(Hwnd client, const Rect& frame) = 0;
  // A child static text window (hidden until shown).
  virtual Hwnd CreateStaticText(Hwnd parent, std::uint16_t id) = 0;
  virtual bool IsWindow(Hwnd window) = 0;
  virtual void DestroyWindow(Hwnd window) = 0;
  virtual Hwnd ControlOf(Hwnd dialog, std::uint16_t id) = 0;  // 0 when it has none
  virtual std::uint16_t IdOf(Hwnd window) = 0;
  // Window rectangle relative to the window's parent, in pixels: the main
  // frame's parent is the screen, the main client's is the frame, a dialog's
  // parent is its owner (the window given to RunDialog), a control's parent
  // is its dialog. Origin bottom left; right and top exclusive. MoveWindow
  // and SetWindowRect take the same coordinates.
  virtual Rect WindowRect(Hwnd window) = 0;
  // The parent named above; 0 for the main frame and for a dialog run
  // without an owner (their parent is the screen).
  virtual Hwnd ParentOf(Hwnd window) {
    (void)window;
    return 0;
  }
  virtual void MoveWindow(Hwnd window, int x, int y, bool redraw) = 0;
  virtual void SetWindowRect(Hwnd window, const Rect& rect) = 0;
  virtual void ShowWindow(Hwnd window, bool show) = 0;
  virtual void FlashWindow(Hwnd window, bool on) = 0;
  virtual void EnableWindow(Hwnd window, bool enable) = 0;
  virtual void SetFocus(Hwnd window) = 0;
  virtual void SetWindowText(Hwnd window, std::string_view text) = 0;
  virtual std::string WindowText(Hwnd window) = 0;
  virtual void SetTextLimit(Hwnd entryField, int maxChars) = 0;
  // Marks a window for painting; UpdateWindow paints what is marked now.
  virtual void InvalidateWindow(Hwnd window) = 0;
  virtual void UpdateWindow(Hwnd window) = 0;
  // A painter on the window, for painting at once outside WM_PAINT (a user
  // button) or inside it. Null when none can be had.
  virtual std::unique_ptr<Painter> GetPainter(Hwnd window) = 0;

  // --- Messages.
  virtual MResult Send(Hwnd window, std::uint32_t msg, MParam mp1 = 0, MParam mp2 = 0) = 0;
  virtual bool Post(Hwnd window, std::uint32_t msg, MParam mp1 = 0, MParam mp2 = 0) = 0;
  // Dispatches every waiting message and user event, without waiting.
  virtual void PumpMessages() = 0;
  virtual MResult DefaultProc(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2) = 0;

  // --- Dialogs.
  // Builds the dialog from its template, owned by `owner`, sends WM_INITDLG
  // with `createParam` and runs a modal loop until DismissDialog; returns the
  // result given there. -1 when the dialog cannot be built.
  virtual int RunDialog(Hwnd owner, const DialogTemplate& tmpl, WindowProcedure& proc,
                        void* createParam) = 0;
  // Ends the dialog's modal loop with `result` and destroys the dialog
  // (WM_DESTROY reaches its procedure). A dialog already gone stays so.
  virtual void DismissDialog(Hwnd dialog, int result) = 0;
  // A line saying what the dialog waits for (for example the file a disk
  // prompt looks for). Unattended front ends name it when they have to give
  // up on a dialog that keeps asking; the others may show it.
  virtual void SetDialogNote(Hwnd dialog, std::string_view note) {
    (void)dialog;
    (void)note;
  }
  // Work that a running dialog has done (bytes copied, for instance), added
  // up per dialog: response files can act once a dialog has done so much
  // ("press 2 after 65536 bytes"), and unattended front ends see that a
  // dialog still moves.
  virtual void NoteDialogProgress(Hwnd dialog, std::int64_t amount) {
    (void)dialog;
    (void)amount;
  }

  // --- List boxes (multiple selection, owner-drawn).
  virtual int ListInsertItem(Hwnd list, std::string_view text) = 0;  // at the end; index or -1
  virtual int ListItemCount(Hwnd list) = 0;
  virtual std::string ListItemText(Hwnd list, int index) = 0;
  virtual void ListSetItemHandle(Hwnd list, int index, std::int64_t handle) = 0;
  virtual std::int64_t ListItemHandle(Hwnd list, int index) = 0;
  // Selecting or deselecting a line sends LN_SELECT to the list's dialog and,
  // when the state changed, WM_DRAWITEM for that line.
  virtual void ListSelectItem(Hwnd list, int index, bool select) = 0;
  // The first selected line after `after` (-1 to start), or -1.
  virtual int ListNextSelected(Hwnd list, int after) = 0;

  // --- Boxes and sounds.
  virtual int MessageBox(Hwnd owner, const MessageBoxRequest& box) = 0;
  virtual void Alarm(AlarmKind kind) = 0;

  // --- A stop asked from outside the window system (a signal). While
  // `requested` is set, every wait for the user asks it, and so does every
  // dialog and box before it starts; once it answers true the window system
  // stops as it does when its user has gone: the running dialogs end with
  // 0, boxes take their negative answer (Cancel, or No). `requested` only
  // reads a flag, so it may be asked at any moment; nullptr ends the watch.
  virtual void WatchStopRequest(bool (*requested)()) { (void)requested; }
};

}  // namespace varno

#endif  // VARNO_WINDOW_WINDOW_SYSTEM_H_
