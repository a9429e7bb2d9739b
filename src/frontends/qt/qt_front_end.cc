#include "frontends/qt/qt_front_end.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include "frontends/qt/qt_painter.h"
#include "frontends/qt/qt_text.h"
#include "frontends/qt/qt_widgets.h"

namespace varno {
namespace {

// The X11 window class of the main window (and of every other window of
// the program); it is how other programs find the running installer.
constexpr const char* kWindowClass = "QV-INSTALLER";
// The property that names a widget's window handle.
constexpr const char* kHandleProperty = "varnoWindow";

Qt::Alignment StaticAlignment(unsigned style) {
  Qt::Alignment align;
  if (style & kAlignRight) align |= Qt::AlignRight;
  else if (style & kAlignCenter) align |= Qt::AlignHCenter;
  else align |= Qt::AlignLeft;
  if (style & kAlignBottom) align |= Qt::AlignBottom;
  else if (style & kAlignVCenter) align |= Qt::AlignVCenter;
  else align |= Qt::AlignTop;
  return align;
}

Color FromQColor(const QColor& c) {
  return (static_cast<Color>(c.red()) << 16) | (static_cast<Color>(c.green()) << 8) |
         static_cast<Color>(c.blue());
}

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kNone: return QMessageBox::NoIcon;
    case MessageIcon::kError: return QMessageBox::Critical;
    case MessageIcon::kInformation: return QMessageBox::Information;
    case MessageIcon::kQuestion: return QMessageBox::Question;
    case MessageIcon::kExclamation: return QMessageBox::Warning;
  }
  return QMessageBox::NoIcon;
}

struct BoxButton {
  QMessageBox::StandardButton button;
  int answer;
};

// The buttons of a box, the default first.
std::vector<BoxButton> BoxButtons(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk: return {{QMessageBox::Ok, MBID_OK}};
    case MessageButtons::kOkCancel:
      return {{QMessageBox::Ok, MBID_OK}, {QMessageBox::Cancel, MBID_CANCEL}};
    case MessageButtons::kYesNo: return {{QMessageBox::Yes, MBID_YES}, {QMessageBox::No, MBID_NO}};
    case MessageButtons::kRetryCancel:
      return {{QMessageBox::Retry, MBID_RETRY}, {QMessageBox::Cancel, MBID_CANCEL}};
  }
  return {{QMessageBox::Ok, MBID_OK}};
}

// The width a box needs for its caption in the title bar a window manager
// gives it: Qt sizes a box for its text alone, and a window manager cuts a
// caption that does not fit beside the bar's buttons ("Er... !"). Title
// bars draw their captions bold; the window icon and three buttons with
// their spacing take about five title bars' heights (Openbox's take 104
// pixels beside a 20-pixel bar). The same holds where Qt draws the title
// bar itself (Wayland's client-side decorations: a 30-pixel bar, its
// caption centred between the edge and three buttons) with the bar's real
// height, which is known only once the window is on screen: `barHeight` is
// that, or 0 before.
int CaptionWidth(const QString& caption, const QStyle& style, int barHeight = 0) {
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(caption) +
         5 * std::max(barHeight, style.pixelMetric(QStyle::PM_TitleBarHeight));
}

// A top-level window's client area moved, where it has to be, into the
// screen's available area with its title bar (`titleBar` high, above the
// client area): a window manager lets no title bar above the screen be
// grabbed. A window larger than the area keeps its top left corner in it.
QRect KeptOnScreen(const QRect& client, int titleBar) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return client;
  const QRect area = screen->availableGeometry();
  QPoint at = client.topLeft();
  if (at.x() + client.width() > area.x() + area.width())
    at.setX(area.x() + area.width() - client.width());
  if (at.x() < area.x()) at.setX(area.x());
  if (at.y() + client.height() > area.y() + area.height())
    at.setY(area.y() + area.height() - client.height());
  if (at.y() - titleBar < area.y()) at.setY(area.y() + titleBar);
  return QRect(at, client.size());
}

// A message box in the middle of the installer's main window (of the
// screen while there is none), whichever window owns it: Qt would centre
// it over its owner, which for the exit question is the small dialog that
// asks. Widened for its caption and placed once Qt has sized it, before it
// is mapped; centred again when the main window moves.
class CentredMessageBox : public QMessageBox {
 public:
  CentredMessageBox(QWidget* owner, QWidget* centre) : QMessageBox(owner), centre_(centre) {}

  void Centre() {
    QRect area;
    if (centre_) area = centre_->geometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->geometry();
    // The client area, as the main window's geometry is (move() would place
    // the frame once the window manager has given it one).
    if (!area.isValid()) return;
    const QRect centred(area.center() - rect().center(), size());
    setGeometry(KeptOnScreen(centred, style()->pixelMetric(QStyle::PM_TitleBarHeight)));
  }

 protected:
  void showEvent(QShowEvent* event) override {
    if (!widened_) WidenForCaption();
    QMessageBox::showEvent(event);
    Centre();
    // Once on screen the title bar's height is known where Qt draws it.
    QTimer::singleShot(0, this, [this] {
      const int bar = windowHandle() ? windowHandle()->frameMargins().top() : 0;
      if (WidenForCaption(bar)) Centre();
    });
  }

 private:
  // Qt sizes a box from its layout's minimum each time the layout changes,
  // so the caption's need goes into the layout: an empty item as wide as
  // the caption asks, across the row of the icon and the text. True when
  // the box had to grow.
  bool WidenForCaption(int barHeight = 0) {
    widened_ = true;
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (!grid) return false;
    const QMargins margins = contentsMargins() + grid->contentsMargins();
    const int need = std::max(
        CaptionWidth(windowTitle(), *style(), barHeight) - margins.left() - margins.right(), 0);
    if (spacer_ == nullptr) {
      spacer_ = new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
      grid->addItem(spacer_, 0, 0, 1, grid->columnCount());
      return true;
    }
    if (need <= spacer_->sizeHint().width()) return false;
    spacer_->changeSize(need, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    grid->invalidate();
    adjustSize();
    return true;
  }

  QPointer<QWidget> centre_;
  QSpacerItem* spacer_ = nullptr;  // the layout's
  bool widened_ = false;
};

}  // namespace

QtFrontEnd::QtFrontEnd(std::unique_ptr<QApplication> app) : app_(std::move(app)) {
  // Qt takes the X11 class of every window from the application's name,
  // so it is set before the first window exists.
  QCoreApplication::setApplicationName(kWindowClass);
  font_ = QApplication::font();
}

QtFrontEnd::~QtFrontEnd() {
  // The widgets go before the application object does.
  for (auto& [handle, widget] : widgets_) {
    if (widget && !widget->parentWidget()) delete widget.data();
  }
  widgets_.clear();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// --- Desktop facts.

Size QtFrontEnd::ScreenSize() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    return Size{screen->geometry().width(), screen->geometry().height()};
  }
  return WindowSystemBase::ScreenSize();
}

Rect QtFrontEnd::WorkArea() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return WindowSystemBase::WorkArea();
  // Qt counts from the screen's top, the window layer from its bottom.
  const QRect area = screen->availableGeometry();
  const int height = ScreenSize().cy;
  return Rect{area.x(), height - (area.y() + area.height()), area.x() + area.width(),
              height - area.y()};
}

bool QtFrontEnd::ShrinkFont(double factor) {
  // Smaller than this, no text is read.
  constexpr double kSmallestPoints = 5.0;
  constexpr int kSmallestPixels = 7;
  if (!(factor > 0.0 && factor < 1.0)) return false;
  QFont smaller = font_;
  if (font_.pointSizeF() > 0) {
    const double points = font_.pointSizeF() * factor;
    if (points < kSmallestPoints) return false;
    smaller.setPointSizeF(points);
  } else {
    const int pixels = static_cast<int>(font_.pixelSize() * factor);
    if (pixels < kSmallestPixels) return false;
    smaller.setPixelSize(pixels);
  }
  font_ = smaller;
  // The widgets' texts (labels, buttons, boxes) take the same font as the
  // measures the dialogs are laid out by.
  QApplication::setFont(font_);
  return true;
}

int QtFrontEnd::TitleBarHeight() {
  return QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

Size QtFrontEnd::IconSize() {
  const int side = QApplication::style()->pixelMetric(QStyle::PM_LargeIconSize);
  return Size{side, side};
}

FontMetrics QtFrontEnd::DefaultFontMetrics() {
  QFontMetrics metrics(font_);
  return FontMetrics{metrics.averageCharWidth(), metrics.height()};
}

Color QtFrontEnd::SystemColor(SysColor which) {
  const QPalette palette = QApplication::palette();
  switch (which) {
    case SysColor::kHiliteForeground: return FromQColor(palette.color(QPalette::HighlightedText));
    case SysColor::kHiliteBackground: return FromQColor(palette.color(QPalette::Highlight));
    case SysColor::kWindowText: return FromQColor(palette.color(QPalette::Text));
    case SysColor::kWindow: return FromQColor(palette.color(QPalette::Base));
  }
  return CLR_BLACK;
}

// --- The model's changes, shown.

QWidget* QtFrontEnd::WidgetOf(Hwnd window) const {
  auto it = widgets_.find(window);
  return it == widgets_.end() ? nullptr : it->second.data();
}

QWidget* QtFrontEnd::OwnerWidget(Hwnd window) const {
  for (const WindowData* w = Find(window); w; w = Find(w->parent)) {
    if (QWidget* widget = WidgetOf(w->handle)) return widget->window();
  }
  return nullptr;
}

void QtFrontEnd::OnWindowCreated(Hwnd window) {
  const WindowData* w = Find(window);
  if (!w) return;
  QWidget* widget = nullptr;
  switch (w->kind) {
    case WindowKind::kFrame:
      return;  // the client's widget is the whole window
    case WindowKind::kClient: {
      auto* client = new BackedWidget(nullptr);
      client->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint);
      client->setAttribute(Qt::WA_OpaquePaintEvent);
      client->refuseClose = true;
      client->onMoved = [this, window] { MainWindowMoved(window); };
      if (const WindowData* frame = Find(w->parent)) client->setWindowTitle(FromUtf8(frame->text));
      widget = client;
      break;
    }
    case WindowKind::kDialog: {
      auto* dialog = new DialogWidget(OwnerWidget(w->parent), w->titleBar);
      dialog->setWindowTitle(FromUtf8(w->text));
      dialog->onEscape = [this, window] {
        UserCancel(window);
        Wake();
      };
      dialog->onEnter = [this, window] { Enter(window); };
      widget = dialog;
      break;
    }
    case WindowKind::kControl:
      CreateControl(window);
      return;
  }
  widget->setProperty(kHandleProperty, window);
  widgets_[window] = widget;
  Place(window);
}

void QtFrontEnd::CreateControl(Hwnd control) {
  const WindowData* c = Find(control);
  QWidget* parent = WidgetOf(c->parent);
  if (!parent) return;
  const Hwnd dialog = c->parent;
  QWidget* widget = nullptr;
  switch (c->control) {
    case ControlKind::kStatic:
      if (c->parent == MainClient()) {
        widget = new CommentBoxWidget(parent);
      } else if (c->style & kFrame) {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(QFrame::Box);
        frame->setFrameShadow(QFrame::Plain);
        frame->setLineWidth(1);
        widget = frame;
      } else {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(StaticAlignment(c->style));
        label->setWordWrap(c->style & kWordWrap);
        widget = label;
      }
      break;
    case ControlKind::kEntryField: {
      auto* edit = new QLineEdit(parent);
      edit->setMaxLength(std::max(c->textLimit, 0));
      QObject::connect(edit, &QLineEdit::textEdited, edit, [this, control](const QString& text) {
        UserSetText(control, ToUtf8(text));
        Wake();
      });
      widget = edit;
      break;
    }
    case ControlKind::kPushButton: {
      auto* button = new QPushButton(parent);
      button->setAutoDefault(false);
      button->setDefault(c->style & kDefault);
      const std::uint16_t id = c->id;
      QObject::connect(button, &QPushButton::clicked, button, [this, dialog, id] {
        UserPress(dialog, id);
        Wake();
      });
      widget = button;
      break;
    }
    case ControlKind::kListBox: {
      auto* list = new ListBoxWidget(parent);
      list->SetLineHeight(c->itemHeight);
      list->onToggle = [this, control](int row) {
        UserToggleItem(control, row);
        Wake();
      };
      widget = list;
      break;
    }
    case ControlKind::kUserButton:
      widget = new BackedWidget(parent);
      widget->setAttribute(Qt::WA_OpaquePaintEvent);
      break;
  }
  widget->setProperty(kHandleProperty, control);
  widgets_[control] = widget;
  Update(control, Change::kText);
  Place(control);
  widget->setEnabled(c->enabled);
  widget->setVisible(c->visible);
}

// Positions: the model's rectangles have their origin at the bottom left
// of the parent; Qt's at the top left.
void QtFrontEnd::Place(Hwnd window) {
  const WindowData* w = Find(window);
  QWidget* widget = WidgetOf(window);
  if (!w || !widget) return;
  const Rect& r = w->rect;
  const int screenHeight = ScreenSize().cy;
  switch (w->kind) {
    case WindowKind::kFrame:
      return;
    case WindowKind::kClient: {
      const Rect s = ScreenRect(window);
      // The geometry of a top-level widget is its client area: a window
      // manager puts the title bar above it, inside the frame's rectangle.
      widget->setFixedSize(std::max(r.Width(), 1), std::max(r.Height(), 1));
      widget->setGeometry(s.left, screenHeight - s.top, widget->width(), widget->height());
      auto* client = static_cast<BackedWidget*>(widget);
      if (client->FitImage(ToQColor(CLR_DARKBLUE))) InvalidateWindow(window);
      return;
    }
    case WindowKind::kDialog: {
      // The template's rectangle is the dialog's client area, where its
      // controls lie; a title bar goes above it. (The installer's fonts
      // were larger than ours, so that their controls cleared a title bar
      // inside the rectangle; ours would not.)
      const Rect s = ScreenRect(window);
      widget->setFixedSize(std::max(r.Width(), 1), std::max(r.Height(), 1));
      // A dialog placed against a main window that does not fit the screen
      // stays on the screen.
      widget->setGeometry(
          KeptOnScreen(QRect(s.left, screenHeight - s.top, widget->width(), widget->height()),
                       w->titleBar ? TitleBarHeight() : 0));
      return;
    }
    case WindowKind::kControl: {
      const WindowData* parent = Find(w->parent);
      const int height = parent ? parent->rect.Height() : 0;
      widget->setGeometry(r.left, height - r.top, std::max(r.Width(), 0), std::max(r.Height(), 0));
      if (auto* bar = dynamic_cast<BackedWidget*>(widget)) {
        if (bar->FitImage(QApplication::palette().color(QPalette::Window))) InvalidateWindow(window);
      }
      return;
    }
  }
}

// The user or the window manager moved the main window: the model takes
// its real place, so that the dialogs it owns follow it and the next ones
// are placed against it as it is now; a box over it is centred again.
void QtFrontEnd::MainWindowMoved(Hwnd client) {
  const WindowData* c = Find(client);
  QWidget* widget = WidgetOf(client);
  if (!c || !widget) return;
  const QRect g = widget->geometry();
  WindowMovedBySystem(c->parent, g.x(), ScreenSize().cy - (g.y() + g.height()));
  if (auto* box = dynamic_cast<CentredMessageBox*>(box_.data()); box && box->isVisible()) {
    box->Centre();
  }
}

void QtFrontEnd::OnWindowChanged(Hwnd window, Change what) {
  const WindowData* w = Find(window);
  if (!w) return;
  if (w->kind == WindowKind::kFrame) {
    // The frame's changes show on the client's widget.
    for (Hwnd child : w->children) {
      if (what == Change::kRect || what == Change::kVisible) Place(child);
      if (what == Change::kText) Update(child, Change::kText);
    }
    return;
  }
  Update(window, what);
}

void QtFrontEnd::Update(Hwnd window, Change what) {
  const WindowData* w = Find(window);
  QWidget* widget = WidgetOf(window);
  if (!w || !widget) return;
  switch (what) {
    case Change::kText:
      if (w->kind == WindowKind::kClient) {
        if (const WindowData* frame = Find(w->parent))
          widget->setWindowTitle(FromUtf8(frame->text));
      } else if (w->kind == WindowKind::kDialog) {
        widget->setWindowTitle(FromUtf8(w->text));
      } else if (auto* edit = dynamic_cast<QLineEdit*>(widget)) {
        const QString text = FromUtf8(w->text);
        if (edit->text() != text) edit->setText(text);
      } else if (auto* button = dynamic_cast<QPushButton*>(widget)) {
        button->setText(ButtonLabel(w->text));
      } else if (auto* label = dynamic_cast<QLabel*>(widget)) {
        label->setText(FromUtf8(w->text));
      }
      break;
    case Change::kVisible:
      // A dialog appears when its loop starts, at the place its
      // initialisation gave it.
      if (w->kind == WindowKind::kDialog && !widget->property("started").toBool()) break;
      widget->setVisible(w->visible);
      if (w->kind == WindowKind::kClient && w->visible) InvalidateWindow(window);
      break;
    case Change::kEnabled:
      widget->setEnabled(w->enabled);
      break;
    case Change::kRect:
      Place(window);
      if (w->kind == WindowKind::kClient && w->visible && !widget->isVisible()) {
        widget->show();
        InvalidateWindow(window);
      }
      break;
    case Change::kItems:
      if (auto* list = dynamic_cast<ListBoxWidget*>(widget)) {
        list->SetLineHeight(w->itemHeight);
        for (int i = list->count(); i < static_cast<int>(w->items.size()); ++i) {
          list->addItem(FromUtf8(w->items[i].text));
        }
      }
      break;
    case Change::kSelection:
      if (auto* list = dynamic_cast<ListBoxWidget*>(widget)) {
        for (int i = 0; i < static_cast<int>(w->items.size()); ++i) {
          list->SetSelected(i, w->items[i].selected);
        }
      }
      break;
    case Change::kFocus:
      widget->setFocus(Qt::OtherFocusReason);
      break;
    case Change::kFlash:
      if (auto* box = dynamic_cast<CommentBoxWidget*>(widget)) box->SetFlashing(w->flashing);
      break;
  }
}

void QtFrontEnd::OnWindowDestroyed(Hwnd window) {
  auto it = widgets_.find(window);
  if (it == widgets_.end()) return;
  QPointer<QWidget> widget = it->second;
  widgets_.erase(it);
  if (!widget) return;
  // Later, not now: the widget may be the one whose signal got us here.
  widget->hide();
  widget->deleteLater();
}

void QtFrontEnd::OnDialogStarted(Hwnd dialog) {
  const WindowData* d = Find(dialog);
  QWidget* widget = WidgetOf(dialog);
  if (!d || !widget) return;
  for (Hwnd child : d->children) {
    const WindowData* c = Find(child);
    if (auto* list = dynamic_cast<ListBoxWidget*>(WidgetOf(child)); list && c) {
      list->SetLineHeight(c->itemHeight);
    }
  }
  widget->setProperty("started", true);
  Place(dialog);
  if (!d->visible) return;
  widget->show();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) widget->raise();
  widget->activateWindow();
  if (QWidget* focus = WidgetOf(d->focus)) focus->setFocus(Qt::OtherFocusReason);
}

// --- Painting.

std::unique_ptr<Painter> QtFrontEnd::CreatePainter(Hwnd window) {
  const WindowData* w = Find(window);
  QWidget* widget = WidgetOf(window);
  if (!w) return nullptr;
  const int height = w->rect.Height();
  if (auto* backed = dynamic_cast<BackedWidget*>(widget)) {
    backed->FitImage(ToQColor(w->kind == WindowKind::kClient ? CLR_DARKBLUE : CLR_WHITE));
    QPointer<BackedWidget> shown = backed;
    return std::make_unique<QtPainter>(&backed->image(), backed->image().height(), font_,
                                       [shown](const QRect& painted) {
                                         if (shown) shown->update(painted);
                                       });
  }
  if (auto* list = dynamic_cast<ListBoxWidget*>(widget)) {
    QPointer<ListBoxWidget> shown = list;
    const int line = list->lineHeight();
    return std::make_unique<QtPainter>(&list->Lines(w->rect.Width()), height, font_,
                                       [shown, line](const QRect& painted) {
                                         if (!shown || painted.isEmpty() || line <= 0) return;
                                         shown->MarkDrawn(painted.top() / line,
                                                          painted.bottom() / line);
                                       });
  }
  // Other windows only measure (the comment box asks its text's size).
  return std::make_unique<QtPainter>(nullptr, height, font_);
}

// --- The user.

void QtFrontEnd::Wake() {
  if (waitLoop_) waitLoop_->quit();
}

// Enter presses the push button that has the focus, or else the default
// button.
void QtFrontEnd::Enter(Hwnd dialog) {
  Hwnd button = 0;
  if (auto* focus = dynamic_cast<QPushButton*>(QApplication::focusWidget())) {
    const Hwnd focused = focus->property(kHandleProperty).value<Hwnd>();
    const WindowData* f = Find(focused);
    if (f && f->parent == dialog) button = focused;
  }
  if (!button) button = DefaultButton(dialog);
  if (const WindowData* b = Find(button)) UserPress(dialog, b->id);
  Wake();
}

void QtFrontEnd::WaitForUser(Hwnd dialog) {
  if (QueuedMessages() > 0 || !IsWindow(dialog) || Stopping()) return;
  // The modal dialog that waits has the keyboard. Qt can leave no window
  // active, or the dialog behind it, once a message box has gone or a
  // dialog was opened from inside another one's work (the overwrite
  // question during the copy); keys and mnemonics would then reach the
  // wrong window. The focus that the installer gave meanwhile comes with
  // the activation.
  if (QWidget* widget = WidgetOf(dialog);
      widget && widget->isVisible() && QApplication::activeWindow() != widget) {
    widget->activateWindow();
    // Activation arrives as a window-system event: take it before the
    // user can type.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (QueuedMessages() > 0 || !IsWindow(dialog) || Stopping()) return;
  }
  QEventLoop loop;
  QEventLoop* outer = waitLoop_;
  waitLoop_ = &loop;
  ++waitCount_;
  StopWatch watch(*this);
  loop.exec(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  waitLoop_ = outer;
}

// Qt's event loop goes on waiting when a signal interrupts it, so a wait
// asks for a stop request now and then; OnStop then ends the wait and
// closes the box on screen.
QtFrontEnd::StopWatch::StopWatch(QtFrontEnd& frontEnd) {
  if (!frontEnd.WatchesStopRequest()) return;
  timer_ = std::make_unique<QTimer>();
  QObject::connect(timer_.get(), &QTimer::timeout, [&frontEnd] { frontEnd.StopRequested(); });
  timer_->start(kStopPollInterval);
}

QtFrontEnd::StopWatch::~StopWatch() = default;

void QtFrontEnd::PollUser() {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastPoll_ < kPollInterval) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // A local loop without an event loop of its own never deletes what was
  // closed: ask for it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  lastPoll_ = std::chrono::steady_clock::now();
}

bool QtFrontEnd::Post(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2) {
  const bool posted = WindowSystemBase::Post(window, msg, mp1, mp2);
  Wake();
  return posted;
}

void QtFrontEnd::DismissDialog(Hwnd dialog, int result) {
  WindowSystemBase::DismissDialog(dialog, result);
  Wake();
}

void QtFrontEnd::SetTextLimit(Hwnd entryField, int maxChars) {
  WindowSystemBase::SetTextLimit(entryField, maxChars);
  if (auto* edit = dynamic_cast<QLineEdit*>(WidgetOf(entryField))) {
    if (const WindowData* w = Find(entryField)) edit->setMaxLength(std::max(w->textLimit, 0));
  }
}

int QtFrontEnd::AnswerMessageBox(Hwnd owner, const MessageBoxRequest& box) {
  CentredMessageBox dialog(OwnerWidget(owner), WidgetOf(MainClient()));
  // A box without a caption gets the window system's usual one.
  dialog.setWindowTitle(box.caption.empty() ? QStringLiteral("Error") : FromUtf8(box.caption));
  dialog.setTextFormat(Qt::PlainText);
  dialog.setText(FromUtf8(box.text));
  dialog.setIcon(BoxIcon(box.icon));
  std::vector<BoxButton> buttons = BoxButtons(box.buttons);
  QMessageBox::StandardButtons all;
  for (const BoxButton& b : buttons) all |= b.button;
  dialog.setStandardButtons(all);
  dialog.setDefaultButton(buttons.front().button);
  dialog.setEscapeButton(buttons.back().button);
  box_ = &dialog;
  StopWatch watch(*this);
  const int clicked = dialog.exec();
  box_ = nullptr;
  for (const BoxButton& b : buttons) {
    if (clicked == b.button) return b.answer;
  }
  return buttons.back().answer;  // closed without a button: as Escape
}

void QtFrontEnd::Alarm(AlarmKind kind) {
  (void)kind;
  QApplication::beep();
}

void QtFrontEnd::OnStop(const std::string& reason) {
  std::fprintf(stderr, "varno: %s\n", reason.c_str());
  if (auto* box = qobject_cast<QDialog*>(box_.data())) box->done(0);  // as Escape answers
  Wake();
}

}  // namespace varno
