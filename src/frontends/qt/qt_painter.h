// The painter on Qt: QPainter on an image that a widget shows. The
// installer's coordinates have their origin at the bottom left; `height`
// says where the bottom is (for a list box it is the list's visible height,
// while its image may be taller and hold every line).

#ifndef VARNO_FRONTENDS_QT_QT_PAINTER_H_
#define VARNO_FRONTENDS_QT_QT_PAINTER_H_

#include <functional>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>

#include "window/painter.h"

namespace varno {

QColor ToQColor(Color color);
QImage ToQImage(const Bitmap& bitmap);

class QtPainter : public Painter {
 public:
  // Paints into `image`, which must outlive the painter; null only
  // measures. `done` runs when the painter is released, with the part of
  // the image that was painted (Qt's coordinates).
  using Done = std::function<void(const QRect& painted)>;
  QtPainter(QImage* image, int height, const QFont& font, Done done = {});
  ~QtPainter() override;
  QtPainter(const QtPainter&) = delete;
  QtPainter& operator=(const QtPainter&) = delete;

  void FillRect(const Rect& rect, Color color) override;
  void DrawLine(Point from, Point to, Color color) override;
  void DrawText(std::string_view text, const Rect& rect, Color foreground, Color background,
                unsigned flags) override;
  void SetClip(const Rect& rect) override;
  void ClearClip() override;
  void DrawBitmap(const Bitmap& bitmap, Point at) override;
  Size MeasureText(std::string_view text) override;
  bool QueryFontMetrics(int* averageCharWidth, int* maxBaselineExtent) override;

  // A rectangle of the installer's coordinates as Qt's (origin top left).
  QRect ToQt(const Rect& rect) const;

 private:
  void Touch(const QRect& area);
  QPainter painter_;
  bool active_ = false;
  int height_;
  QFont font_;
  Done done_;
  QRect painted_;
};

}  // namespace varno

#endif  // VARNO_FRONTENDS_QT_QT_PAINTER_H_
