/*
 * Keeps windows as table entries keyed by handle and runs the message queue, modal dialogs,
 * painting and recording that a front end builds on. User actions such as UserPress post commands;
 * RunDialog and PumpMessages take them off the queue, and Dispatch hands them to the window's
 * procedure, or to DefaultProc when it has none. Notify tells the front end what changed in the
 * table, and PaintInvalid paints marked windows once the queue has run empty. A procedure may
 * destroy windows while it handles a message, so handles rather than pointers are carried across
 * such calls.
 */
#include "window/window_system_base.h"

#include <algorithm>
#include <utility>

#include "text/utf8.h"
#include "window/window_response.h"

namespace varno {
namespace {

// A painter that takes the system's text and draws it as UTF-8.
class CodePagePainter : public Painter {
 public:
  // Keeps a reference to the code page, not a copy, so the code page must outlive the painter.
  CodePagePainter(std::unique_ptr<Painter> target, const CodePage& codePage)
      : target_(std::move(target)), codePage_(codePage) {}
  void FillRect(const Rect& rect, Color color) override { target_->FillRect(rect, color); }
  void DrawLine(Point from, Point to, Color color) override { target_->DrawLine(from, to, color); }
  void DrawText(std::string_view text, const Rect& rect, Color foreground, Color background,
                unsigned flags) override {
    target_->DrawText(codePage_.ToUtf8(text), rect, foreground, background, flags);
  }
  void SetClip(const Rect& rect) override { target_->SetClip(rect); }
  void ClearClip() override { target_->ClearClip(); }
  void DrawBitmap(const Bitmap& bitmap, Point at) override { target_->DrawBitmap(bitmap, at); }
  // Measures the converted text, the same bytes DrawText passes on, so that a measured width fits
  // what is drawn.
  Size MeasureText(std::string_view text) override {
    return target_->MeasureText(codePage_.ToUtf8(text));
  }
  bool QueryFontMetrics(int* averageCharWidth, int* maxBaselineExtent) override {
    return target_->QueryFontMetrics(averageCharWidth, maxBaselineExtent);
  }

 private:
  std::unique_ptr<Painter> target_;
  const CodePage& codePage_;
};

}  // namespace

// The answer being built for one running dialog while it is recorded: the
// texts typed and the lines toggled since its last press.
struct WindowSystemBase::PendingAnswer {
  // In the order of the user's last changes: a new change to the same field or line removes the
  // older entry and goes to the end.
  std::vector<ResponseAction> actions;
};

WindowSystemBase::WindowSystemBase() = default;
// Defined here because PendingAnswer is complete only in this source file, and destroying pending_
// needs the complete type.
WindowSystemBase::~WindowSystemBase() = default;

Color WindowSystemBase::SystemColor(SysColor which) {
  switch (which) {
    case SysColor::kHiliteForeground: return CLR_WHITE;
    case SysColor::kHiliteBackground: return CLR_DARKBLUE;
    case SysColor::kWindowText: return CLR_BLACK;
    case SysColor::kWindow: return CLR_WHITE;
  }
  return CLR_BLACK;
}

// --- The window table.

WindowData* WindowSystemBase::Data(Hwnd window) {
  // The result is null for a handle whose window has gone, which callers take as the sign to do
  // nothing. The entry sits behind a unique_ptr, so the pointer survives the creation of other
  // windows but not the destruction of its own.
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second.get();
}

const WindowData* WindowSystemBase::Find(Hwnd window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second.get();
}

// Handles are never reused, so a handle kept after its window has gone can
// never name a newer window.
Hwnd WindowSystemBase::NewWindow(WindowData data) {
  Hwnd handle = nextHandle_++;
  data.handle = handle;
  Hwnd parent = data.parent;
  windows_[handle] = std::make_unique<WindowData>(std::move(data));
  // A window also becomes a child of its owner here, so DestroyTree takes owned dialogs along with
  // controls. A parent that is not in the table gets no child entry.
  if (WindowData* p = Data(parent)) p->children.push_back(handle);
  return handle;
}

// Climbs from the window itself, so a dialog gives its own handle and a control gives its
// dialog's. The main client and frame give 0 as no dialog lies above them.
Hwnd WindowSystemBase::DialogOf(Hwnd window) const {
  for (const WindowData* w = Find(window); w; w = Find(w->parent)) {
    if (w->kind == WindowKind::kDialog) return w->handle;
  }
  return 0;
}

std::uint16_t WindowSystemBase::DialogId(Hwnd dialog) const {
  const WindowData* w = Find(dialog);
  return w && w->kind == WindowKind::kDialog ? w->id : 0;
}

Hwnd WindowSystemBase::CreateMainWindow(WindowProcedure* client) {
  WindowData frame;
  frame.kind = WindowKind::kFrame;
  frame.text = "";
  mainFrame_ = NewWindow(std::move(frame));
  WindowData data;
  data.kind = WindowKind::kClient;
  data.parent = mainFrame_;
  data.proc = client;
  mainClient_ = NewWindow(std::move(data));
  // The front end learns of both windows before WM_CREATE runs, so the client's procedure can
  // already use them.
  OnWindowCreated(mainFrame_);
  OnWindowCreated(mainClient_);
  // Kept apart from mainClient_, which DestroyTree sets to 0 if the procedure destroys the window
  // during WM_CREATE. The check below then returns 0, meaning failure.
  Hwnd handle = mainClient_;
  Send(handle, WM_CREATE, 0, 0);
  return IsWindow(handle) ? handle : 0;
}

void WindowSystemBase::SetMainFrame(Hwnd client, const Rect& frame) {
  WindowData* c = Data(client);
  if (!c || c->kind != WindowKind::kClient) return;
  WindowData* f = Data(c->parent);
  if (!f) return;
  f->rect = frame;
  f->visible = true;
  // The client starts at the frame's bottom left corner and leaves the title bar's height free at
  // the top: a frame 400 high with a title bar of 20 gives a client 380 high. A frame lower than
  // its title bar gives height 0, not a negative one.
  c->rect = Rect{0, 0, frame.Width(), std::max(0, frame.Height() - TitleBarHeight())};
  c->visible = true;
  c->invalid = true;  // painted at the next UpdateWindow or idle moment
  focus_ = client;
  Notify(f->handle, Change::kRect);
  Notify(client, Change::kRect);
  // Sent last, when both rectangles are stored, since the message carries no size and the
  // procedure has to ask for it.
  Send(client, WM_SIZE, 0, 0);
}

Hwnd WindowSystemBase::CreateStaticText(Hwnd parent, std::uint16_t id) {
  if (!Find(parent)) return 0;
  WindowData data;
  data.parent = parent;
  data.control = ControlKind::kStatic;
  data.id = id;
  data.visible = false;
  Hwnd handle = NewWindow(std::move(data));
  OnWindowCreated(handle);
  return handle;
}

bool WindowSystemBase::IsWindow(Hwnd window) { return Find(window) != nullptr; }

void WindowSystemBase::DestroyWindow(Hwnd window) {
  const WindowData* w = Find(window);
  if (!w) return;
  // The client goes with its frame, as the frame owns it.
  if (w->kind == WindowKind::kClient) window = w->parent;
  DestroyTree(window);
}

// WM_DESTROY reaches a window before its children; the window leaves the
// table only after all of them.
void WindowSystemBase::DestroyTree(Hwnd window) {
  WindowData* w = Data(window);
  if (!w) return;
  // The window is still in the table here, with its children, so the procedure can read its
  // controls one last time.
  if (w->proc) w->proc->Handle(window, WM_DESTROY, 0, 0);
  w = Data(window);
  if (!w) return;  // destroyed by its own WM_DESTROY handling
  // A copy, because each child removes itself from the parent's list as it goes.
  std::vector<Hwnd> children = w->children;
  for (Hwnd child : children) DestroyTree(child);
  w = Data(window);
  if (!w) return;
  if (WindowData* p = Data(w->parent)) {
    auto& siblings = p->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  }
  if (focus_ == window) focus_ = 0;
  if (window == mainClient_) mainClient_ = 0;
  if (window == mainFrame_) mainFrame_ = 0;
  // Called before the entry is erased, so the front end can still look the window up. Messages
  // left in the queue for it are dropped by Dispatch.
  OnWindowDestroyed(window);
  windows_.erase(window);
  paints_.erase(window);
  // Texts and selections recorded since the last press are dropped with the dialog. Its entry in
  // results_ stays, for RunDialog to collect.
  pending_.erase(window);
}

Hwnd WindowSystemBase::ControlOf(Hwnd dialog, std::uint16_t id) {
  const WindowData* d = Find(dialog);
  if (!d) return 0;
  // The first control with the id, in template order (a template may give
  // two controls one id; the first is the one the program changes).
  for (Hwnd child : d->children) {
    const WindowData* c = Find(child);
    if (c && c->id == id) return child;
  }
  return 0;
}

std::uint16_t WindowSystemBase::IdOf(Hwnd window) {
  const WindowData* w = Find(window);
  return w ? w->id : 0;
}

Rect WindowSystemBase::WindowRect(Hwnd window) {
  const WindowData* w = Find(window);
  return w ? w->rect : Rect{};
}

Hwnd WindowSystemBase::ParentOf(Hwnd window) {
  const WindowData* w = Find(window);
  return w ? w->parent : 0;
}

// Adds the origin of every window above, as each rectangle is relative to its parent. A dialog at
// (20, 30) in a client at (0, 0) of a frame at (100, 50) comes out at (120, 80).
Rect WindowSystemBase::ScreenRect(Hwnd window) const {
  const WindowData* w = Find(window);
  if (!w) return Rect{};
  Rect r = w->rect;
  for (const WindowData* p = Find(w->parent); p; p = Find(p->parent)) {
    r.left += p->rect.left;
    r.right += p->rect.left;
    r.bottom += p->rect.bottom;
    r.top += p->rect.bottom;
  }
  return r;
}

void WindowSystemBase::MoveWindow(Hwnd window, int x, int y, bool redraw) {
  WindowData* w = Data(window);
  if (!w) return;
  int cx = w->rect.Width();
  int cy = w->rect.Height();
  w->rect = Rect{x, y, x + cx, y + cy};
  Notify(window, Change::kRect);
  if (redraw) InvalidateWindow(window);
}

void WindowSystemBase::SetWindowRect(Hwnd window, const Rect& rect) {
  WindowData* w = Data(window);
  if (!w) return;
  w->rect = rect;
  Notify(window, Change::kRect);
}

// For moves that come from the window system and not from the program. The window itself gets no
// Notify; only the dialogs below it do. A call with the position already stored ends here, so
// nothing is told twice.
void WindowSystemBase::WindowMovedBySystem(Hwnd window, int x, int y) {
  WindowData* w = Data(window);
  if (!w || (w->kind != WindowKind::kFrame && w->kind != WindowKind::kDialog)) return;
  if (w->rect.left == x && w->rect.bottom == y) return;
  w->rect = Rect{x, y, x + w->rect.Width(), y + w->rect.Height()};
  NotifyOwnedDialogs(window);
}

// The dialogs below `owner` (through the main client and through dialogs
// that own dialogs) lie relative to it, so their places on the screen moved
// with it.
void WindowSystemBase::NotifyOwnedDialogs(Hwnd owner) {
  const WindowData* o = Find(owner);
  if (!o) return;
  // A copy, so that the loop does not depend on the list staying unchanged during Notify.
  std::vector<Hwnd> children = o->children;
  for (Hwnd child : children) {
    const WindowData* c = Find(child);
    // Controls move with their dialog and need no notice. The main client gets none either, but is
    // passed through to reach the dialogs it owns.
    if (!c || c->kind == WindowKind::kControl) continue;
    if (c->kind == WindowKind::kDialog) Notify(child, Change::kRect);
    NotifyOwnedDialogs(child);
  }
}

void WindowSystemBase::ShowWindow(Hwnd window, bool show) {
  WindowData* w = Data(window);
  // Setting the state a window already has tells the front end nothing; EnableWindow does the
  // same.
  if (!w || w->visible == show) return;
  w->visible = show;
  Notify(window, Change::kVisible);
}

void WindowSystemBase::FlashWindow(Hwnd window, bool on) {
  WindowData* w = Data(window);
  if (!w) return;
  w->flashing = on;
  Notify(window, Change::kFlash);
}

void WindowSystemBase::EnableWindow(Hwnd window, bool enable) {
  WindowData* w = Data(window);
  if (!w || w->enabled == enable) return;
  // UserPress refuses a disabled push button. Messages sent or posted to the window are still
  // delivered.
  w->enabled = enable;
  Notify(window, Change::kEnabled);
}

void WindowSystemBase::SetFocus(Hwnd window) {
  if (!Find(window)) return;
  focus_ = window;
  // The dialog remembers its own focus beside the global one, so each of several nested dialogs
  // keeps its place. Focus on a dialog itself is stored there too.
  if (WindowData* d = Data(DialogOf(window))) d->focus = window;
  Notify(window, Change::kFocus);
}

void WindowSystemBase::SetWindowText(Hwnd window, std::string_view text) {
  WindowData* w = Data(window);
  if (!w) return;
  w->text = Shown(text);
  Notify(window, Change::kText);
}

std::string WindowSystemBase::WindowText(Hwnd window) {
  const WindowData* w = Find(window);
  // The table holds UTF-8, while the program works in the code page, so its text is converted back
  // on the way out.
  return w ? codePage_->FromUtf8(w->text) : std::string();
}

void WindowSystemBase::SetTextLimit(Hwnd entryField, int maxChars) {
  WindowData* w = Data(entryField);
  // A negative limit is ignored and leaves the earlier one in force. Text already in the field is
  // not cut; the limit is applied when the user next changes it.
  if (!w || maxChars < 0) return;
  w->textLimit = maxChars;
}

void WindowSystemBase::InvalidateWindow(Hwnd window) {
  if (WindowData* w = Data(window)) w->invalid = true;
}

void WindowSystemBase::UpdateWindow(Hwnd window) {
  WindowData* w = Data(window);
  if (!w) return;
  // A dialog or frame paints the children that wait for it too.
  std::vector<Hwnd> marked;
  // Handles are gathered first and looked up again before painting, so a window that goes while
  // another is painted is skipped. Only direct children are looked at.
  if (w->invalid) marked.push_back(window);
  for (Hwnd child : w->children) {
    const WindowData* c = Find(child);
    if (c && c->invalid) marked.push_back(child);
  }
  for (Hwnd h : marked) {
    if (WindowData* m = Data(h)) {
      // Cleared before the paint, so that a window marked again while it is painted stays marked
      // for the next round.
      m->invalid = false;
      RequestPaint(h);
    }
  }
}

void WindowSystemBase::DeliverPaint(Hwnd window) {
  const WindowData* w = Find(window);
  if (!w) return;
  // A dialog gets no WM_PAINT from here. It is asked to paint its user buttons, one BN_PAINT each,
  // in template order.
  if (w->kind == WindowKind::kDialog) {
    std::vector<Hwnd> children = w->children;
    for (Hwnd child : children) {
      const WindowData* c = Find(child);
      if (c && c->kind == WindowKind::kControl && c->control == ControlKind::kUserButton) {
        DeliverPaint(child);
      }
    }
    return;
  }
  if (w->kind == WindowKind::kControl && w->control == ControlKind::kUserButton) {
    // Lives on the stack, so the procedure may use it only until Send returns.
    UserButton button{window};
    Send(w->parent, WM_CONTROL, MakeControlParam(w->id, BN_PAINT),
         reinterpret_cast<MParam>(&button));
    return;
  }
  if (w->proc) Send(window, WM_PAINT, 0, 0);
}

void WindowSystemBase::PaintInvalid() {
  std::vector<Hwnd> marked;
  for (const auto& [handle, data] : windows_) {
    if (data->invalid) marked.push_back(handle);
  }
  for (Hwnd h : marked) {
    WindowData* w = Data(h);
    // An earlier paint in this loop may have called UpdateWindow and painted this one already.
    if (!w || !w->invalid) continue;
    w->invalid = false;
    RequestPaint(h);
  }
}

std::unique_ptr<Painter> WindowSystemBase::GetPainter(Hwnd window) {
  if (!Find(window)) return nullptr;
  std::unique_ptr<Painter> painter = CreatePainter(window);
  if (!painter) return nullptr;
  return std::make_unique<CodePagePainter>(std::move(painter), *codePage_);
}

std::unique_ptr<Painter> WindowSystemBase::CreatePainter(Hwnd window) {
  FontMetrics fm = DefaultFontMetrics();
  return std::make_unique<RecordingPainter>(
      fm.averageCharWidth, fm.maxBaselineExtent, [this, window](PaintRecord&& record) {
        // A record for a window that has gone is dropped. Storing it would leave an entry in
        // paints_ that no DestroyTree removes. The callback holds `this`, so the painter must not
        // outlive the window system.
        if (!Find(window)) return;
        PaintRecord& kept = paints_[window];
        kept = std::move(record);
        OnPainted(window, kept);
      });
}

// Each finished painting replaces the record before it. Null until the first one arrives.
const PaintRecord* WindowSystemBase::LastPaint(Hwnd window) const {
  auto it = paints_.find(window);
  return it == paints_.end() ? nullptr : &it->second;
}

// --- Messages.

MResult WindowSystemBase::Send(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2) {
  // Runs the procedure at once, inside the caller, so on return the window or its dialog may have
  // gone. A missing window answers 0, the same as a procedure that returns 0.
  WindowData* w = Data(window);
  if (!w) return 0;
  if (w->proc) return w->proc->Handle(window, msg, mp1, mp2);
  return DefaultProc(window, msg, mp1, mp2);
}

bool WindowSystemBase::Post(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2) {
  if (!Find(window)) return false;
  queue_.push_back(Queued{window, msg, mp1, mp2});
  return true;
}

void WindowSystemBase::Dispatch(const Queued& message) {
  const WindowData* w = Find(message.window);
  if (!w) return;  // its window has gone meanwhile
  if (message.msg == WM_QUIT) {
    // A quit request ends the modal loop of the dialog it was posted to.
    if (w->kind == WindowKind::kDialog) DismissDialog(message.window, 0);
    return;
  }
  Send(message.window, message.msg, message.mp1, message.mp2);
}

void WindowSystemBase::PumpMessages() {
  PollUser();
  // Also takes messages posted by the handlers it runs, so it returns only when nothing is left.
  while (!queue_.empty()) {
    Queued message = queue_.front();
    // Removed before it is dispatched, because the handler may pump messages or run a dialog on
    // the same queue and would otherwise meet this message again.
    queue_.pop_front();
    Dispatch(message);
  }
  PaintInvalid();
}

MResult WindowSystemBase::DefaultProc(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2) {
  (void)mp2;
  const WindowData* w = Find(window);
  if (!w) return 0;
  if (w->kind == WindowKind::kDialog) {
    if (msg == WM_COMMAND) {
      DismissDialog(window, LowWord(mp1));
      return 0;
    }
    if (msg == WM_CLOSE) {
      // Posted rather than dismissed directly, so the dialog's procedure sees the command 2 and
      // can refuse or ask first, just as with Escape.
      Post(window, WM_COMMAND, MakeControlParam(2, 0), 0);
      return 0;
    }
  }
  if (msg == WM_MEASUREITEM) return DefaultFontMetrics().maxBaselineExtent;
  return 0;
}

// --- Dialogs.

Hwnd WindowSystemBase::BuildDialog(Hwnd owner, const DialogTemplate& tmpl, WindowProcedure& proc) {
  FontMetrics fm = DefaultFontMetrics();
  // Without usable font measures every rectangle would collapse, so nothing is built and RunDialog
  // returns -1.
  if (fm.averageCharWidth <= 0 || fm.maxBaselineExtent <= 0) return 0;
  // Dialog units: x a quarter of the average character width, y an eighth
  // of the line height.
  auto px = [&](int du) { return du * fm.averageCharWidth / 4; };
  auto py = [&](int du) { return du * fm.maxBaselineExtent / 8; };
  auto toRect = [&](int x, int y, int cx, int cy) {
    // Position and size are rounded down separately, so equal sizes stay equal wherever they lie.
    // With an average width of 6, x = 3 and cx = 3 each give 18 / 4 = 4 and a right edge of 8,
    // while px(6) would give 9.
    return Rect{px(x), py(y), px(x) + px(cx), py(y) + py(cy)};
  };

  WindowData data;
  data.kind = WindowKind::kDialog;
  // An owner that has gone counts as none, which places the dialog relative to the screen.
  data.parent = Find(owner) ? owner : 0;
  data.id = tmpl.id;
  data.text = Shown(tmpl.title ? tmpl.title : "");
  data.rect = toRect(tmpl.x, tmpl.y, tmpl.cx, tmpl.cy);
  data.titleBar = tmpl.titleBar;
  // The procedure is borrowed and must live as long as the dialog. RunDialog ensures this by
  // returning only after the dialog has gone.
  data.proc = &proc;
  Hwnd dialog = NewWindow(std::move(data));
  for (const ControlTemplate& c : tmpl.controls) {
    WindowData control;
    control.parent = dialog;
    control.control = c.kind;
    control.id = c.id;
    control.style = c.style;
    control.text = Shown(c.text ? c.text : "");
    control.rect = toRect(c.x, c.y, c.cx, c.cy);
    control.itemHeight = fm.maxBaselineExtent;
    NewWindow(std::move(control));
  }
  // Announced only when all controls are in the table, the dialog before its children, so the
  // front end finds a complete dialog.
  OnWindowCreated(dialog);
  std::vector<Hwnd> children = Find(dialog)->children;
  for (Hwnd child : children) OnWindowCreated(child);
  // Owner-drawn list boxes ask their line height before the dialog starts.
  for (Hwnd child : children) {
    const WindowData* c = Find(child);
    if (!c || c->control != ControlKind::kListBox || !(c->style & kOwnerDraw)) continue;
    MeasureItem measure{child, c->id};
    MResult height = Send(dialog, WM_MEASUREITEM, c->id, reinterpret_cast<MParam>(&measure));
    if (height > 0) {
      if (WindowData* l = Data(child)) l->itemHeight = static_cast<int>(height);
    }
  }
  return dialog;
}

int WindowSystemBase::RunDialog(Hwnd owner, const DialogTemplate& tmpl, WindowProcedure& proc,
                                void* createParam) {
  // After a stop no dialog is built, and its procedure gets no message at all.
  if (StopRequested()) return 0;
  Hwnd dialog = BuildDialog(owner, tmpl, proc);
  if (!dialog) return -1;
  modal_.push_back(dialog);
  Send(dialog, WM_INITDLG, 0, reinterpret_cast<MParam>(createParam));
  // The procedure may dismiss the dialog during WM_INITDLG. The loop below is then never entered
  // and the result is read straight away.
  if (IsWindow(dialog)) {
    InvalidateWindow(dialog);
    OnDialogStarted(dialog);
  }
  // The queue is shared, so this loop also dispatches messages for other windows. Dialogs run from
  // a handler nest inside it. If an outer dialog is destroyed meanwhile, the inner one it owns
  // goes too and both loops end.
  while (IsWindow(dialog)) {
    if (StopRequested()) {
      DismissDialog(dialog, 0);
      break;
    }
    PollUser();
    if (!IsWindow(dialog)) break;
    if (!queue_.empty()) {
      Queued message = queue_.front();
      queue_.pop_front();
      Dispatch(message);
      // One message a turn, so that a stop request and the user's input are looked at between any
      // two messages.
      continue;
    }
    PaintInvalid();
    // Painting runs program code that may post messages or end the dialog. Waiting now would leave
    // those messages lying until the user acts.
    if (!IsWindow(dialog) || !queue_.empty()) continue;
    // Tells RecordPress that a press came while the dialog was idle, so it is recorded without a
    // progress figure.
    waiting_ = true;
    WaitForUser(dialog);
    waiting_ = false;
  }
  modal_.erase(std::remove(modal_.begin(), modal_.end(), dialog), modal_.end());
  int result = 0;  // a dialog destroyed without being dismissed
  if (auto it = results_.find(dialog); it != results_.end()) {
    result = it->second;
    results_.erase(it);
  }
  return result;
}

void WindowSystemBase::DismissDialog(Hwnd dialog, int result) {
  const WindowData* d = Find(dialog);
  if (!d || d->kind != WindowKind::kDialog) return;
  // Stored before the dialog is destroyed, since RunDialog finds the result by handle once the
  // window is gone.
  results_[dialog] = result;
  DestroyTree(dialog);
}

void WindowSystemBase::NoteDialogProgress(Hwnd dialog, std::int64_t amount) {
  // Accepts a control as well as a dialog, and counts for the nearest dialog above it. Amounts of
  // 0 or less are ignored, so progress never runs backwards.
  WindowData* d = Data(DialogOf(dialog));
  if (!d || amount <= 0) return;
  d->progressBytes += amount;
  totalProgress_ += amount;
}

void WindowSystemBase::SetDialogNote(Hwnd dialog, std::string_view note) {
  if (WindowData* d = Data(DialogOf(dialog))) d->note = Shown(note);
}

// Takes the first push button with the default style, in template order, whether enabled or not. 0
// when the dialog has none.
Hwnd WindowSystemBase::DefaultButton(Hwnd dialog) const {
  const WindowData* d = Find(dialog);
  if (!d) return 0;
  for (Hwnd child : d->children) {
    const WindowData* c = Find(child);
    if (c && c->control == ControlKind::kPushButton && (c->style & kDefault)) return child;
  }
  return 0;
}

// --- List boxes.

int WindowSystemBase::ListInsertItem(Hwnd list, std::string_view text) {
  WindowData* l = Data(list);
  if (!l || l->control != ControlKind::kListBox) return -1;
  l->items.push_back(ListItem{Shown(text), 0, false});
  Notify(list, Change::kItems);
  return static_cast<int>(l->items.size()) - 1;
}

int WindowSystemBase::ListItemCount(Hwnd list) {
  const WindowData* l = Find(list);
  return l ? static_cast<int>(l->items.size()) : 0;
}

std::string WindowSystemBase::ListItemText(Hwnd list, int index) {
  const WindowData* l = Find(list);
  if (!l || index < 0 || index >= static_cast<int>(l->items.size())) return {};
  return codePage_->FromUtf8(l->items[index].text);
}

void WindowSystemBase::ListSetItemHandle(Hwnd list, int index, std::int64_t handle) {
  WindowData* l = Data(list);
  if (!l || index < 0 || index >= static_cast<int>(l->items.size())) return;
  l->items[index].handle = handle;
}

std::int64_t WindowSystemBase::ListItemHandle(Hwnd list, int index) {
  const WindowData* l = Find(list);
  if (!l || index < 0 || index >= static_cast<int>(l->items.size())) return 0;
  return l->items[index].handle;
}

// Works for the program and, through UserSelectItem, for the user. An unchanged line is not drawn
// again, but LN_SELECT is sent either way.
void WindowSystemBase::ListSelectItem(Hwnd list, int index, bool select) {
  WindowData* l = Data(list);
  if (!l || index < 0 || index >= static_cast<int>(l->items.size())) return;
  ListItem& item = l->items[index];
  bool changed = item.selected != select;
  item.selected = select;
  std::uint16_t id = l->id;
  Hwnd dialog = l->parent;
  if (changed) {
    Notify(list, Change::kSelection);
    // The line is drawn by its dialog: it is as wide as the list, and line
    // 0 lies at the top.
    Rect area = l->rect;
    int height = l->itemHeight > 0 ? l->itemHeight : DefaultFontMetrics().maxBaselineExtent;
    OwnerItem owner;
    owner.list = list;
    owner.index = index;
    owner.rect = Rect{0, area.Height() - (index + 1) * height, area.Width(),
                      area.Height() - index * height};
    owner.selected = select;
    owner.selectionChanged = true;
    owner.handle = item.handle;
    std::unique_ptr<Painter> painter = GetPainter(list);
    owner.painter = painter.get();
    Send(dialog, WM_DRAWITEM, id, reinterpret_cast<MParam>(&owner));
  }
  // Uses only the values copied before WM_DRAWITEM was sent, as the list may have gone by then.
  Send(dialog, WM_CONTROL, MakeControlParam(id, LN_SELECT), static_cast<MParam>(list));
}

int WindowSystemBase::ListNextSelected(Hwnd list, int after) {
  const WindowData* l = Find(list);
  if (!l) return -1;
  for (int i = std::max(after + 1, 0); i < static_cast<int>(l->items.size()); ++i) {
    if (l->items[i].selected) return i;
  }
  return -1;
}

// --- Boxes.

int WindowSystemBase::DefaultAnswer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk: return MBID_OK;
    case MessageButtons::kOkCancel: return MBID_OK;
    case MessageButtons::kYesNo: return MBID_YES;
    case MessageButtons::kRetryCancel: return MBID_RETRY;
  }
  return MBID_OK;
}

bool WindowSystemBase::BoxOffers(MessageButtons buttons, int answer) {
  switch (buttons) {
    case MessageButtons::kOk: return answer == MBID_OK;
    case MessageButtons::kOkCancel: return answer == MBID_OK || answer == MBID_CANCEL;
    case MessageButtons::kYesNo: return answer == MBID_YES || answer == MBID_NO;
    case MessageButtons::kRetryCancel: return answer == MBID_RETRY || answer == MBID_CANCEL;
  }
  return false;
}

int WindowSystemBase::MessageBox(Hwnd owner, const MessageBoxRequest& given) {
  // The answer a box gets when nobody can give one: the one that goes no
  // further.
  auto GivingUpAnswer = [](MessageButtons buttons) {
    // Cancel is tried before No, so OK/Cancel and Retry/Cancel give Cancel, Yes/No gives No, and a
    // box with OK alone gives OK.
    if (BoxOffers(buttons, MBID_CANCEL)) return MBID_CANCEL;
    if (BoxOffers(buttons, MBID_NO)) return MBID_NO;
    return MBID_OK;
  };
  MessageBoxRequest box = given;
  box.caption = Shown(given.caption);
  box.text = Shown(given.text);
  int answer;
  // The user is not asked after a stop, but the box is still handed to the front end so that its
  // text is not lost.
  if (StopRequested()) {
    ShowUnaskedBox(box);
    answer = GivingUpAnswer(box.buttons);
  } else {
    answer = AnswerMessageBox(owner, box);
    if (stopping_) {
      // The front end gave up while it was asked.
      answer = GivingUpAnswer(box.buttons);
    } else {
      // An answer the box has no button for is replaced by the affirmative one: MBID_OK (1) for a
      // Yes/No box becomes MBID_YES (6). The recording gets the corrected answer, and answers
      // forced by a stop are not recorded.
      if (!BoxOffers(box.buttons, answer)) answer = DefaultAnswer(box.buttons);
      if (record_) WriteRecord(FormatBoxAnswer(BoxAnswer{box.textId, answer, 0}));
    }
  }
  if (watcher_) watcher_->BoxAnswered(box, answer);
  return answer;
}

// --- User actions.

void WindowSystemBase::UserSetText(Hwnd entryField, std::string_view text) {
  WindowData* w = Data(entryField);
  if (!w || w->control != ControlKind::kEntryField) return;
  // The limit counts characters, each a byte of the code page.
  if (w->textLimit >= 0) text = Utf8Prefix(text, static_cast<std::size_t>(w->textLimit));
  w->text = std::string(text);
  std::uint16_t id = w->id;
  Hwnd dialog = w->parent;
  Notify(entryField, Change::kText);
  if (record_) {
    // Typing sends one call after another, so the earlier text for this field is removed and a
    // press records just the last one.
    std::vector<ResponseAction>& actions = Pending(dialog).actions;
    auto same = std::find_if(actions.begin(), actions.end(), [&](const ResponseAction& a) {
      return a.kind == ResponseAction::kType && a.control == id;
    });
    if (same != actions.end()) actions.erase(same);
    ResponseAction action;
    action.kind = ResponseAction::kType;
    action.control = id;
    action.text = std::string(text);
    actions.push_back(std::move(action));
  }
}

void WindowSystemBase::UserSelectItem(Hwnd list, int index, bool select) {
  const WindowData* l = Find(list);
  if (!l || index < 0 || index >= static_cast<int>(l->items.size())) return;
  std::uint16_t id = l->id;
  Hwnd dialog = l->parent;
  // Recorded before the selection is made, because that runs the dialog's procedure. If the
  // procedure ended the dialog, Pending would create an entry for a window already gone.
  if (record_) {
    std::vector<ResponseAction>& actions = Pending(dialog).actions;
    auto same = std::find_if(actions.begin(), actions.end(), [&](const ResponseAction& a) {
      return (a.kind == ResponseAction::kSelect || a.kind == ResponseAction::kDeselect) &&
             a.control == id && a.line == index + 1;
    });
    if (same != actions.end()) actions.erase(same);
    ResponseAction action;
    action.kind = select ? ResponseAction::kSelect : ResponseAction::kDeselect;
    action.control = id;
    action.line = index + 1;
    actions.push_back(std::move(action));
  }
  ListSelectItem(list, index, select);
}

void WindowSystemBase::UserToggleItem(Hwnd list, int index) {
  const WindowData* l = Find(list);
  if (!l || index < 0 || index >= static_cast<int>(l->items.size())) return;
  UserSelectItem(list, index, !l->items[index].selected);
}

bool WindowSystemBase::UserPress(Hwnd dialog, std::uint16_t id) {
  const WindowData* d = Find(dialog);
  if (!d || d->kind != WindowKind::kDialog) return false;
  Hwnd button = ControlOf(dialog, id);
  const WindowData* b = Find(button);
  // The first control with the id decides: if it is not an enabled push button, nothing is
  // recorded or posted.
  if (!b || b->control != ControlKind::kPushButton || !b->enabled) return false;
  RecordPress(dialog, id);
  // Posted, so the procedure runs when the loop takes the command and not inside the front end's
  // input handling.
  Post(dialog, WM_COMMAND, MakeControlParam(id, 0), 0);
  return true;
}

void WindowSystemBase::UserCancel(Hwnd dialog) {
  const WindowData* d = Find(dialog);
  if (!d || d->kind != WindowKind::kDialog) return;
  // Escape gives the command 2 whether or not a button carries it.
  RecordPress(dialog, 2);
  Post(dialog, WM_COMMAND, MakeControlParam(2, 0), 0);
}

// --- Recording.

void WindowSystemBase::StartRecording(RecordSink& sink) {
  // The sink is borrowed and must stay alive while this object may still record.
  record_ = &sink;
  WriteRecord("# varno response file, recorded; replay with --frontend silent --response FILE\n");
}

WindowSystemBase::PendingAnswer& WindowSystemBase::Pending(Hwnd dialog) {
  std::unique_ptr<PendingAnswer>& p = pending_[dialog];
  if (!p) p = std::make_unique<PendingAnswer>();
  return *p;
}

// A press ends one answer of the dialog. A press that came while the program
// worked (not while the dialog waited) is written with the progress the
// dialog had then, so that a replay presses at the same point of the copy.
void WindowSystemBase::RecordPress(Hwnd dialog, std::uint16_t id) {
  if (!record_) return;
  DialogAnswer answer;
  answer.dialog = DialogId(dialog);
  if (auto it = pending_.find(dialog); it != pending_.end()) {
    // Moves the collected actions ahead of the press and clears them, so the next answer of this
    // dialog starts empty.
    answer.actions = std::move(it->second->actions);
    pending_.erase(it);
  }
  ResponseAction press;
  press.kind = ResponseAction::kPress;
  press.control = id;
  if (!waiting_) {
    press.hasAfter = true;
    // Both callers have checked that the dialog exists, so Find cannot give null. A press of 2
    // after 65536 bytes is stored with afterBytes 65536.
    press.afterBytes = Find(dialog)->progressBytes;
  }
  answer.actions.push_back(std::move(press));
  WriteRecord(FormatDialogAnswer(answer));
}

// Needs a sink: callers test record_ first, and StartRecording has just set it.
void WindowSystemBase::WriteRecord(const std::string& text) { record_->Write(text); }

// --- Stopping.

bool WindowSystemBase::StopRequested() {
  // A stop is final. Once stopping_ is set the callback is no longer asked, and clearing its flag
  // does not bring the dialogs back.
  if (!stopping_ && stopRequest_ != nullptr && stopRequest_()) Stop("stopped by a signal");
  return stopping_;
}

void WindowSystemBase::Stop(const std::string& reason) {
  if (stopping_) return;
  // Set before OnStop and the watcher are called, so a second Stop from inside them returns at
  // once and the first reason is kept.
  stopping_ = true;
  stopReason_ = reason;
  OnStop(reason);
  if (watcher_) watcher_->Stopped(reason);
}

}  // namespace varno
