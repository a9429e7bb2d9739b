/*
 * Shows pixels that its owner supplies and hands user input back through callbacks. BackedWidget
 * copies one stored image to the screen. ListBoxWidget keeps a tall image with one band per line,
 * together with drawn and selected flags, and ListLineDelegate reads all three through the list
 * whenever the view paints a row. A click or Space changes no flag here; it only calls onToggle. A
 * line's new look appears once SetSelected, or painting into Lines followed by MarkDrawn, has
 * changed that state.
 */
#include "frontends/qt/qt_widgets.h"

#include <algorithm>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QStyle>

namespace varno {

// --- BackedWidget

bool BackedWidget::FitImage(const QColor& fill) {
  if (image_.size() == size() && !image_.isNull()) return false;
  // An empty widget drops its image and still answers false, as there is nothing to paint on. The
  // next real size cannot match the null image, so that call answers true.
  if (width() <= 0 || height() <= 0) {
    image_ = QImage();
    return false;
  }
  image_ = QImage(size(), QImage::Format_RGB32);
  // A QImage made from a size has uninitialized pixels, so it must be filled before it can be
  // shown.
  image_.fill(fill);
  return true;
}

void BackedWidget::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter painter(this);
  if (image_.isNull()) {
    painter.fillRect(rect(), palette().window());
    return;
  }
  painter.drawImage(0, 0, image_);
}

void BackedWidget::closeEvent(QCloseEvent* event) {
  if (refuseClose) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void BackedWidget::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // Moves of a child within its parent, or of a window still hidden, are not reported. The
  // callback is tested because calling an empty std::function throws.
  if (isWindow() && isVisible() && onMoved) onMoved();
}

// --- DialogWidget

DialogWidget::DialogWidget(QWidget* parent, bool titleBar)
    : QDialog(parent, titleBar ? Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                     Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint
                               : Qt::Dialog | Qt::FramelessWindowHint),
      border_(!titleBar) {
  setModal(true);
  setWindowModality(Qt::ApplicationModal);
  setSizeGripEnabled(false);
}

// QDialog's own reject would hide the dialog. The base is not called here, so the dialog stays
// open until its owner ends it.
void DialogWidget::reject() {
  if (onEscape) onEscape();
}

void DialogWidget::keyPressEvent(QKeyEvent* event) {
  // The Enter key of the keypad arrives with KeypadModifier, so that modifier must not divert it
  // from onEnter.
  if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
    QDialog::keyPressEvent(event);  // Alt with a mnemonic letter, and the like
    return;
  }
  switch (event->key()) {
    case Qt::Key_Escape:
      if (onEscape) onEscape();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Returning without the base call keeps QDialog from clicking its default button on top of
      // onEnter.
      if (onEnter) onEnter();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void DialogWidget::closeEvent(QCloseEvent* event) {
  // The dialog closes only when the installer ends it; the close button
  // asks as Escape does.
  event->ignore();
  if (onEscape) onEscape();
}

void DialogWidget::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  if (!border_) return;
  // A dialog border: dark outside, light inside.
  QPainter painter(this);
  // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size, hence
  // the -1. In a 200 by 100 dialog the dark frame ends at column 199 and row 99, the light one at
  // 198 and 98.
  QRect r = rect().adjusted(0, 0, -1, -1);
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawRect(r);
  painter.setPen(palette().color(QPalette::Light));
  painter.drawRect(r.adjusted(1, 1, -1, -1));
}

// --- ListBoxWidget

ListBoxWidget::ListBoxWidget(QWidget* parent) : QListWidget(parent) {
  // Qt's selection is switched off because selected_ holds the state; the current row still works
  // for the keyboard.
  setSelectionMode(QAbstractItemView::NoSelection);
  setUniformItemSizes(true);
  // The delegate makes the list its parent and is deleted with it; setItemDelegate takes no
  // ownership.
  setItemDelegate(new ListLineDelegate(this));
  setFrameShape(QFrame::Box);
  setFrameShadow(QFrame::Plain);
  setLineWidth(1);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

// Bands are found by row times height, so a new height makes the old pixels useless. Image and
// drawn flags are dropped and the lines show as text until drawn again; the selection is kept.
void ListBoxWidget::SetLineHeight(int height) {
  if (height <= 0 || height == lineHeight_) return;
  lineHeight_ = height;
  lines_ = QImage();
  std::fill(drawn_.begin(), drawn_.end(), false);
  doItemsLayout();
}

// Five lines of 16 pixels need a height of 80; a sixth makes it 96, and the old pixels are copied
// into the larger image. Fewer lines never shrink it, but another width also replaces it, so fetch
// the image anew after adding lines or resizing.
QImage& ListBoxWidget::Lines(int width) {
  const int rows = std::max(count(), 1);
  const QSize want(std::max(width, 1), rows * lineHeight_);
  if (lines_.width() != want.width() || lines_.height() < want.height()) {
    QImage grown(want.width(), std::max(want.height(), lines_.height()), QImage::Format_RGB32);
    grown.fill(palette().color(QPalette::Base));
    if (!lines_.isNull()) {
      QPainter painter(&grown);
      painter.drawImage(0, 0, lines_);
    }
    lines_ = grown;
  }
  return lines_;
}

void ListBoxWidget::MarkDrawn(int firstRow, int lastRow) {
  // Rows outside the list are cut off: -1 to 99 in a list of five marks rows 0 to 4.
  for (int row = std::max(firstRow, 0); row <= lastRow && row < count(); ++row) {
    if (drawn_.size() < static_cast<size_t>(count())) drawn_.resize(count(), false);
    drawn_[row] = true;
  }
  viewport()->update();
}

bool ListBoxWidget::Drawn(int row) const {
  // The flag alone is not enough, as the image must also reach the band's lower edge: row 4 at
  // height 16 needs 80 pixels.
  return row >= 0 && static_cast<size_t>(row) < drawn_.size() && drawn_[row] &&
         lines_.height() >= (row + 1) * lineHeight_;
}

void ListBoxWidget::SetSelected(int row, bool selected) {
  if (row < 0) return;
  // The row is not checked against count(), so a line's state may be set before the line is added.
  if (selected_.size() <= static_cast<size_t>(row)) selected_.resize(row + 1, false);
  selected_[row] = selected;
  viewport()->update();
}

bool ListBoxWidget::Selected(int row) const {
  return row >= 0 && static_cast<size_t>(row) < selected_.size() && selected_[row];
}

// A press toggles the line under the pointer, as in the installer's own
// list boxes; moving with the button down selects nothing more.
void ListBoxWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex index = indexAt(event->position().toPoint());
  if (!index.isValid()) return;
  setFocus(Qt::MouseFocusReason);
  // The line becomes current before the callback runs, so onToggle already finds the keyboard's
  // frame on it.
  setCurrentIndex(index);
  if (onToggle) onToggle(index.row());
}

// Qt reports the second press of a double click as this event instead of a press; passing it on
// makes two quick clicks toggle twice.
void ListBoxWidget::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void ListBoxWidget::mouseMoveEvent(QMouseEvent* event) { (void)event; }

void ListBoxWidget::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    if (currentRow() < 0 && count() > 0) setCurrentRow(0);
    if (currentRow() >= 0 && onToggle) onToggle(currentRow());
    return;
  }
  QListWidget::keyPressEvent(event);
}

// --- ListLineDelegate

void ListLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const int row = index.row();
  const int h = list_->lineHeight();
  if (list_->Drawn(row)) {
    QImage& lines = list_->Lines(option.rect.width());
    // The source is the line's band and the target its scrolled place: row 3 at height 16 is read
    // from y 48.
    painter->drawImage(option.rect.topLeft(), lines,
                       QRect(0, row * h, option.rect.width(), h));
  } else {
    // The list is asked because option.state never reports a selection under NoSelection.
    const bool selected = list_->Selected(row);
    const QPalette& palette = option.palette;
    painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
    painter->setPen(selected ? palette.color(QPalette::HighlightedText)
                             : palette.color(QPalette::Text));
    painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
  }
  // The keyboard's line, which Space toggles: a dotted frame in the line's
  // text colour, as list boxes mark it. (The style's own focus frame shows
  // only after the focus was moved by Tab, and the dialog gives the list
  // its focus itself.)
  if (list_->hasFocus() && row == list_->currentRow()) {
    const bool selected = list_->Selected(row);
    QPen pen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    pen.setStyle(Qt::DotLine);
    pen.setWidth(1);
    painter->save();
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter->restore();
  }
}

QSize ListLineDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  (void)index;
  return QSize(option.rect.width(), list_->lineHeight());
}

// --- CommentBoxWidget

CommentBoxWidget::CommentBoxWidget(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignCenter);
  // Without this the label would not paint its Window colour, and Flip would change only the text.
  setAutoFillBackground(true);
  setFrameShape(QFrame::Box);
  setFrameShadow(QFrame::Plain);
  timer_.setInterval(500);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Flip(); });
}

void CommentBoxWidget::SetFlashing(bool on) {
  if (on) {
    // Starting a running QTimer begins its interval again, so repeated calls could put off the
    // flip for good.
    if (!timer_.isActive()) timer_.start();
    return;
  }
  timer_.stop();
  // Stopping in the inverted half would leave the wrong colours, so one more swap restores them.
  if (inverted_) Flip();
}

// Swaps the box's colours with the highlight colours; twice restores them.
void CommentBoxWidget::Flip() {
  inverted_ = !inverted_;
  QPalette p = palette();
  const QColor window = p.color(QPalette::Window);
  const QColor text = p.color(QPalette::WindowText);
  p.setColor(QPalette::Window, p.color(QPalette::Highlight));
  p.setColor(QPalette::WindowText, p.color(QPalette::HighlightedText));
  p.setColor(QPalette::Highlight, window);
  p.setColor(QPalette::HighlightedText, text);
  setPalette(p);
}

}  // namespace varno
