// WindowSystemBase: the part of the window layer that every front end shares.
// It owns the window model (a table of numeric handles with their texts,
// rectangles, list items and states), the message queue, the dialog and
// window procedures, building dialogs from templates, the modal loops, and
// the recording of what the user did. A front end adds only presentation:
// how a dialog that waits gets its next user action, how a message box is
// answered, and how windows are shown and painted.
//
// Ownership: procedures belong to the callers that pass them; window data
// belongs to the base; a front end reads it through Find() and reacts to the
// On... notifications.
//
// Text: the installer hands the window system its text in the script's
// code page (SetCodePage); the model, the painters, the boxes and every
// front end see UTF-8, and what the user types goes back as the code
// page's bytes (a character it lacks as CodePage::kSubstitute). Response
// files and recordings are UTF-8 too.
//
// Stopping: a front end that cannot go on (its input ended, an unattended
// dialog keeps asking) calls Stop(reason). From then on every running modal
// loop ends with result 0, new dialogs end at once with 0 and message boxes
// take their negative answer, so the installation winds down through its
// ordinary "the user left" paths and the program ends normally.

#ifndef VARNO_WINDOW_WINDOW_SYSTEM_BASE_H_
#define VARNO_WINDOW_WINDOW_SYSTEM_BASE_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/code_page.h"
#include "text/problem.h"
#include "window/record_sink.h"
#include "window/recording_painter.h"
#include "window/window_system.h"

namespace varno {

enum class WindowKind { kFrame, kClient, kDialog, kControl };

struct ListItem {
  std::string text;
  std::int64_t handle = 0;
  bool selected = false;
};

struct WindowData {
  Hwnd handle = 0;
  Hwnd parent = 0;  // 0: the screen
  WindowKind kind = WindowKind::kControl;
  ControlKind control = ControlKind::kStatic;  // for kControl
  std::uint16_t id = 0;  // a control's id; a dialog's template id
  unsigned style = 0;
  std::string text;  // a control's text, a dialog's or frame's title (UTF-8)
  Rect rect;         // relative to the parent
  bool visible = true;
  bool enabled = true;
  bool flashing = false;
  bool invalid = false;
  bool titleBar = true;  // dialogs
  int textLimit = 32;    // entry fields: the window system's usual default
  WindowProcedure* proc = nullptr;
  std::vector<Hwnd> children;  // in creation (template) order
  std::vector<ListItem> items;  // list boxes
  int itemHeight = 0;           // list boxes, pixels
  // Dialogs:
  Hwnd focus = 0;
  std::int64_t progressBytes = 0;  // the work it has done (NoteDialogProgress)
  std::string note;
};

class WindowSystemBase : public WindowSystem {
 public:
  WindowSystemBase();
  ~WindowSystemBase() override;
  WindowSystemBase(const WindowSystemBase&) = delete;
  WindowSystemBase& operator=(const WindowSystemBase&) = delete;

  // The code page of the installer's text (the default code page until
  // set). Set it before the first window.
  void SetCodePage(const CodePage& codePage) { codePage_ = &codePage; }

  // --- Desktop facts. Headless front ends keep these nominal values: a
  // 1024 x 768 screen and a font 8 pixels wide and 16 high (so a dialog unit
  // is 2 x 2 pixels), which makes placement testable.
  Size ScreenSize() override { return Size{1024, 768}; }
  int TitleBarHeight() override { return 20; }
  Size IconSize() override { return Size{32, 32}; }
  FontMetrics DefaultFontMetrics() override { return FontMetrics{8, 16}; }
  Color SystemColor(SysColor which) override;

  // --- Windows.
  Hwnd CreateMainWindow(WindowProcedure* client) override;
  void SetMainFrame(Hwnd client, const Rect& frame) override;
  Hwnd CreateStaticText(Hwnd parent, std::uint16_t id) override;
  bool IsWindow(Hwnd window) override;
  void DestroyWindow(Hwnd window) override;
  Hwnd ControlOf(Hwnd dialog, std::uint16_t id) override;
  std::uint16_t IdOf(Hwnd window) override;
  Rect WindowRect(Hwnd window) override;
  Hwnd ParentOf(Hwnd window) override;
  void MoveWindow(Hwnd window, int x, int y, bool redraw) override;
  void SetWindowRect(Hwnd window, const Rect& rect) override;
  void ShowWindow(Hwnd window, bool show) override;
  void FlashWindow(Hwnd window, bool on) override;
  void EnableWindow(Hwnd window, bool enable) override;
  void SetFocus(Hwnd window) override;
  void SetWindowText(Hwnd window, std::string_view text) override;
  std::string WindowText(Hwnd window) override;
  void SetTextLimit(Hwnd entryField, int maxChars) override;
  void InvalidateWindow(Hwnd window) override;
  void UpdateWindow(Hwnd window) override;
  std::unique_ptr<Painter> GetPainter(Hwnd window) override;

  // --- Messages.
  MResult Send(Hwnd window, std::uint32_t msg, MParam mp1 = 0, MParam mp2 = 0) override;
  bool Post(Hwnd window, std::uint32_t msg, MParam mp1 = 0, MParam mp2 = 0) override;
  void PumpMessages() override;
  MResult DefaultProc(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2) override;

  // --- Dialogs. RunDialog returns 0 at once while stopping.
  int RunDialog(Hwnd owner, const DialogTemplate& tmpl, WindowProcedure& proc,
                void* createParam) override;
  void DismissDialog(Hwnd dialog, int result) override;
  void SetDialogNote(Hwnd dialog, std::string_view note) override;
  void NoteDialogProgress(Hwnd dialog, std::int64_t amount) override;

  // --- List boxes.
  int ListInsertItem(Hwnd list, std::string_view text) override;
  int ListItemCount(Hwnd list) override;
  std::string ListItemText(Hwnd list, int index) override;
  void ListSetItemHandle(Hwnd list, int index, std::int64_t handle) override;
  std::int64_t ListItemHandle(Hwnd list, int index) override;
  void ListSelectItem(Hwnd list, int index, bool select) override;
  int ListNextSelected(Hwnd list, int after) override;

  // --- Boxes and sounds. MessageBox records the answer; front ends answer
  // in AnswerMessageBox.
  int MessageBox(Hwnd owner, const MessageBoxRequest& given) final;
  // What a run's log hears of the window layer: each box with the answer
  // it got (its texts UTF-8), and why the front end stopped. None: nothing
  // listens. The watcher must outlive its use.
  class Watcher {
   public:
    virtual ~Watcher() = default;
    virtual void BoxAnswered(const MessageBoxRequest& box, int answer) = 0;
    virtual void Stopped(const std::string& reason) = 0;
  };
  void SetWatcher(Watcher* watcher) { watcher_ = watcher; }
  void Alarm(AlarmKind kind) override { (void)kind; }

  // --- What the user does, for front ends (and tests). Each is recorded
  // when recording. Presses of a disabled or missing button are ignored and
  // answer false. Texts are UTF-8.
  void UserSetText(Hwnd entryField, std::string_view text);  // cut at the field's limit
  void UserSelectItem(Hwnd list, int index, bool select);
  void UserToggleItem(Hwnd list, int index);
  bool UserPress(Hwnd dialog, std::uint16_t id);  // posts WM_COMMAND to the dialog
  void UserCancel(Hwnd dialog);                   // Escape: the command 2

  // --- What the window system does, for front ends. A top-level window
  // (the main frame or a dialog) was moved by the user or the window
  // manager: `x` and `y` are where it is now, as MoveWindow takes them. The
  // model takes the place, so that a dialog placed from now on lies against
  // the window as it is, and the dialogs it owns follow it: each is told
  // kRect, its place relative to its owner being unchanged.
  void WindowMovedBySystem(Hwnd window, int x, int y);

  // --- The model, for front ends and tests.
  const WindowData* Find(Hwnd window) const;
  // The innermost running modal dialog, 0 when none runs.
  Hwnd ActiveDialog() const { return modal_.empty() ? 0 : modal_.back(); }
  const std::vector<Hwnd>& ModalDialogs() const { return modal_; }
  Hwnd MainClient() const { return mainClient_; }
  Hwnd FocusWindow() const { return focus_; }
  // The dialog's default push button (style kDefault), or 0.
  Hwnd DefaultButton(Hwnd dialog) const;
  // A window's rectangle in screen pixels.
  Rect ScreenRect(Hwnd window) const;
  // What the last painter on the window drew (null when none was used).
  const PaintRecord* LastPaint(Hwnd window) const;
  // The work every dialog has done so far (NoteDialogProgress).
  std::int64_t TotalProgressBytes() const { return totalProgress_; }
  size_t QueuedMessages() const { return queue_.size(); }

  // --- Recording: writes a response file of what the user does from now
  // on into `sink`, which must outlive this window system's use of it.
  void StartRecording(RecordSink& sink);

  // --- Stopping (see the top of this file).
  void WatchStopRequest(bool (*requested)()) override { stopRequest_ = requested; }
  void Stop(const std::string& reason);
  bool Stopping() const { return stopping_; }
  const std::string& StopReason() const { return stopReason_; }

 protected:
  // A running modal dialog whose queue is empty waits for its user: apply
  // the next user action through the User... calls (or Stop). May block.
  // Returning without doing anything makes the loop call again.
  virtual void WaitForUser(Hwnd dialog) = 0;
  // Takes user input that came while the program works, without waiting
  // (Escape during a copy, a scripted press after N bytes). Called by every
  // PumpMessages and by modal loops between messages.
  virtual void PollUser() {}
  // Answers a message box: one of the MBID_ values its buttons offer.
  virtual int AnswerMessageBox(Hwnd owner, const MessageBoxRequest& box) = 0;
  // A box shown while stopping: it is answered negatively without asking;
  // a front end may still show it.
  virtual void ShowUnaskedBox(const MessageBoxRequest& box) { (void)box; }
  virtual void OnStop(const std::string& reason) { (void)reason; }

  // Presentation notifications. `what` says what changed.
  enum class Change { kText, kVisible, kEnabled, kRect, kItems, kSelection, kFocus, kFlash };
  virtual void OnWindowCreated(Hwnd window) { (void)window; }
  virtual void OnWindowChanged(Hwnd window, Change what) {
    (void)window;
    (void)what;
  }
  virtual void OnWindowDestroyed(Hwnd window) { (void)window; }
  // A dialog has been built and initialised and its modal loop starts.
  virtual void OnDialogStarted(Hwnd dialog) { (void)dialog; }
  // A painter from CreatePainter's default was released.
  virtual void OnPainted(Hwnd window, const PaintRecord& record) {
    (void)window;
    (void)record;
  }

  // Paints a window that needs it. The default delivers at once; a front end
  // whose toolkit paints in its own cycle may defer and call DeliverPaint.
  virtual void RequestPaint(Hwnd window) { DeliverPaint(window); }
  // WM_PAINT to a window with a procedure, BN_PAINT for each user button of
  // a dialog (or for the button itself).
  void DeliverPaint(Hwnd window);
  // The painter for a window. The default records and keeps the record
  // (LastPaint) and calls OnPainted when released.
  virtual std::unique_ptr<Painter> CreatePainter(Hwnd window);

  // The default answer of a box: its first button.
  static int DefaultAnswer(MessageButtons buttons);
  static bool BoxOffers(MessageButtons buttons, int answer);
  // The template id of a dialog (0 when it is none).
  std::uint16_t DialogId(Hwnd dialog) const;
  // True when a stop is asked from outside (WatchStopRequest), which then
  // stops the window system; true also while it stops for another reason.
  // Front ends whose waits a signal does not wake ask it as they wait.
  bool StopRequested();
  bool WatchesStopRequest() const { return stopRequest_ != nullptr; }
  // True while the front end is inside WaitForUser (a user action taken
  // when the dialog was idle), false during pumps.
  bool Waiting() const { return waiting_; }

 private:
  struct Queued {
    Hwnd window;
    std::uint32_t msg;
    MParam mp1, mp2;
  };
  struct PendingAnswer;

  WindowData* Data(Hwnd window);
  // The installer's text as the model keeps it.
  std::string Shown(std::string_view text) const { return codePage_->ToUtf8(text); }
  Hwnd NewWindow(WindowData data);
  Hwnd DialogOf(Hwnd window) const;
  void Notify(Hwnd window, Change what) { OnWindowChanged(window, what); }
  void DestroyTree(Hwnd window);
  void NotifyOwnedDialogs(Hwnd owner);
  void Dispatch(const Queued& message);
  void PaintInvalid();
  Hwnd BuildDialog(Hwnd owner, const DialogTemplate& tmpl, WindowProcedure& proc);
  PendingAnswer& Pending(Hwnd dialog);
  void RecordPress(Hwnd dialog, std::uint16_t id);
  void WriteRecord(const std::string& text);

  const CodePage* codePage_ = &CodePage::Default();
  std::map<Hwnd, std::unique_ptr<WindowData>> windows_;
  Hwnd nextHandle_ = 1;
  std::deque<Queued> queue_;
  std::vector<Hwnd> modal_;
  std::map<Hwnd, int> results_;  // dismissed dialogs whose loop has not ended yet
  std::map<Hwnd, PaintRecord> paints_;
  Hwnd mainClient_ = 0;
  Hwnd mainFrame_ = 0;
  Hwnd focus_ = 0;
  std::int64_t totalProgress_ = 0;
  bool waiting_ = false;
  bool stopping_ = false;
  Watcher* watcher_ = nullptr;
  bool (*stopRequest_)() = nullptr;
  std::string stopReason_;

  RecordSink* record_ = nullptr;
  std::map<Hwnd, std::unique_ptr<PendingAnswer>> pending_;
};

}  // namespace varno

#endif  // VARNO_WINDOW_WINDOW_SYSTEM_BASE_H_
