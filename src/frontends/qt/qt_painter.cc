/*
 * Draws with QPainter onto an image in coordinates that count upward from the bottom. Drawing
 * calls flip y against `height_`, paint, and pass the affected area to Touch, which unites it into
 * `painted_`; the destructor hands that union to `done_`. Without an image that QPainter accepts,
 * `active_` stays false: drawing does nothing, while measuring still works because it needs only
 * `font_`.
 */
#include "frontends/qt/qt_painter.h"

#include <algorithm>
#include <utility>

#include <QFontMetrics>

#include "frontends/qt/qt_text.h"

namespace varno {

QColor ToQColor(Color color) {
  // The color is 0xRRGGBB, and higher bits are ignored: 0xFF8000 gives 255, 128, 0.
  return QColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

QImage ToQImage(const Bitmap& bitmap) {
  if (bitmap.width <= 0 || bitmap.height <= 0 || !bitmap.palette || !bitmap.pixels) return {};
  QImage image(bitmap.width, bitmap.height, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (int i = 0; i < 16; ++i) table.push_back(ToQColor(bitmap.palette[i]).rgb());
  image.setColorTable(table);
  for (int y = 0; y < bitmap.height; ++y) {
    uchar* row = image.scanLine(y);
    // One byte per pixel, top row first. The mask keeps the index inside the 16-entry table: 0x1F
    // becomes 15.
    for (int x = 0; x < bitmap.width; ++x) row[x] = bitmap.pixels[y * bitmap.width + x] & 0x0F;
  }
  return image;
}

QtPainter::QtPainter(QImage* image, int height, const QFont& font, Done done)
    : height_(height), font_(font), done_(std::move(done)) {
  if (image && !image->isNull()) {
    active_ = painter_.begin(image);
    if (active_) painter_.setFont(font_);
  }
}

QtPainter::~QtPainter() {
  // Painting must end first, so that `done_` gets an image no painter is active on. It runs even
  // when nothing was painted, with a null rectangle.
  if (active_) painter_.end();
  if (done_) done_(painted_);
}

void QtPainter::Touch(const QRect& area) {
  QRect visible = area;
  // toAlignedRect rounds outward, so no partly covered pixel is lost.
  if (painter_.hasClipping()) visible &= painter_.clipBoundingRect().toAlignedRect();
  painted_ |= visible;
}

QRect QtPainter::ToQt(const Rect& rect) const {
  // With height 100, a rectangle from bottom 10 to top 30 starts at Qt row 70 and ends with row
  // 89.
  return QRect(rect.left, height_ - rect.top, rect.Width(), rect.Height());
}

void QtPainter::FillRect(const Rect& rect, Color color) {
  if (!active_ || rect.Width() <= 0 || rect.Height() <= 0) return;
  painter_.fillRect(ToQt(rect), ToQColor(color));
  Touch(ToQt(rect));
}

// Both ends are drawn. Straight lines are filled rectangles, which puts
// every pixel exactly where the installer's coordinates say.
void QtPainter::DrawLine(Point from, Point to, Color color) {
  if (!active_) return;
  if (from.x == to.x || from.y == to.y) {
    // Right and top are exclusive, hence the + 1: (5,10) to (9,10) fills five pixels, and equal
    // ends fill one.
    Rect r{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + 1,
           std::max(from.y, to.y) + 1};
    painter_.fillRect(ToQt(r), ToQColor(color));
    Touch(ToQt(r));
    return;
  }
  painter_.setPen(QPen(ToQColor(color), 0));
  // A point names a pixel, not an edge, so y 0 is row `height_` - 1.
  const QPoint a(from.x, height_ - 1 - from.y);
  const QPoint b(to.x, height_ - 1 - to.y);
  painter_.drawLine(a, b);
  Touch(QRect(a, b).normalized());
}

void QtPainter::DrawText(std::string_view text, const Rect& rect, Color foreground,
                         Color background, unsigned flags) {
  if (!active_ || rect.Width() <= 0 || rect.Height() <= 0) return;
  QRect area = ToQt(rect);
  if (flags & DT_ERASERECT) painter_.fillRect(area, ToQColor(background));
  int align = 0;
  if (flags & DT_RIGHT) align |= Qt::AlignRight;
  else if (flags & DT_CENTER) align |= Qt::AlignHCenter;
  else align |= Qt::AlignLeft;
  if (flags & DT_BOTTOM) align |= Qt::AlignBottom;
  else if (flags & DT_VCENTER) align |= Qt::AlignVCenter;
  else align |= Qt::AlignTop;
  align |= (flags & DT_WORDBREAK) ? Qt::TextWordWrap : Qt::TextSingleLine;
  painter_.setPen(ToQColor(foreground));
  painter_.drawText(area, align, FromUtf8(text));
  Touch(area);
}

void QtPainter::SetClip(const Rect& rect) {
  if (!active_) return;
  // This replaces an earlier clip rather than intersecting with it.
  painter_.setClipRect(ToQt(rect));
}

void QtPainter::ClearClip() {
  if (!active_) return;
  painter_.setClipping(false);
}

void QtPainter::DrawBitmap(const Bitmap& bitmap, Point at) {
  if (!active_) return;
  QImage image = ToQImage(bitmap);
  if (image.isNull()) return;
  // `at` is the bitmap's bottom left corner, while Qt wants the top left.
  const QPoint corner(at.x, height_ - at.y - bitmap.height);
  painter_.drawImage(corner, image);
  Touch(QRect(corner, image.size()));
}

Size QtPainter::MeasureText(std::string_view text) {
  QFontMetrics metrics(font_);
  return Size{metrics.horizontalAdvance(FromUtf8(text)), metrics.height()};
}

bool QtPainter::QueryFontMetrics(int* averageCharWidth, int* maxBaselineExtent) {
  QFontMetrics metrics(font_);
  if (averageCharWidth) *averageCharWidth = metrics.averageCharWidth();
  if (maxBaselineExtent) *maxBaselineExtent = metrics.height();
  return metrics.averageCharWidth() > 0 && metrics.height() > 0;
}

}  // namespace varno
