// The widgets of the Qt front end. They only show and report: what they
// show comes from the window model of the window layer, and what the user
// does goes back through the callbacks that the front end sets, so that the
// model and the recording see it.

#ifndef VARNO_FRONTENDS_QT_QT_WIDGETS_H_
#define VARNO_FRONTENDS_QT_QT_WIDGETS_H_

#include <functional>
#include <vector>

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>

namespace varno {

// A widget that shows an image painted through the painter: the main
// window's client and the progress bar. It never paints by itself, so what
// it shows is exactly what the installer drew.
class BackedWidget : public QWidget {
 public:
  explicit BackedWidget(QWidget* parent = nullptr) : QWidget(parent) {}
  QImage& image() { return image_; }
  // Makes the image the widget's size; true when it changed (the old
  // pixels are gone and the owner should paint again).
  bool FitImage(const QColor& fill);
  // The main window cannot be closed from its system menu: the installer
  // is left only through the dialogs' Cancel buttons.
  bool refuseClose = false;
  // A window of its own that the user or the window manager moved.
  std::function<void()> onMoved;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  QImage image_;
};

// A dialog. Enter, Escape and the close button are the front end's to
// answer; a dialog without a title bar draws its own border.
class DialogWidget : public QDialog {
 public:
  DialogWidget(QWidget* parent, bool titleBar);
  std::function<void()> onEnter;
  std::function<void()> onEscape;
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool border_;
};

// The multiple-selection list box with owner-drawn lines. The dialog draws
// a line through the painter when its selection changes; those pixels are
// kept in an image with one band per line, from which the delegate paints
// the lines wherever the list has scrolled them. A line that was never
// drawn shows its text plainly.
class ListBoxWidget : public QListWidget {
 public:
  explicit ListBoxWidget(QWidget* parent);
  // A click or Space on a line; the front end toggles it.
  std::function<void(int row)> onToggle;

  void SetLineHeight(int height);
  int lineHeight() const { return lineHeight_; }
  // The image of every line, `width` wide; grows with the lines.
  QImage& Lines(int width);
  void MarkDrawn(int firstRow, int lastRow);
  bool Drawn(int row) const;
  // Paints the selection state as the list's own lines do.
  void SetSelected(int row, bool selected);
  bool Selected(int row) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int lineHeight_ = 16;
  QImage lines_;
  std::vector<bool> drawn_;
  std::vector<bool> selected_;
};

class ListLineDelegate : public QStyledItemDelegate {
 public:
  explicit ListLineDelegate(ListBoxWidget* list) : QStyledItemDelegate(list), list_(list) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  ListBoxWidget* list_;
};

// The main window's comment box. Flashing alternates its colours with the
// highlight colours until it is turned off.
class CommentBoxWidget : public QLabel {
 public:
  explicit CommentBoxWidget(QWidget* parent);
  void SetFlashing(bool on);
  bool flashing() const { return timer_.isActive(); }

 private:
  void Flip();
  QTimer timer_;
  bool inverted_ = false;
};

}  // namespace varno

#endif  // VARNO_FRONTENDS_QT_QT_WIDGETS_H_
