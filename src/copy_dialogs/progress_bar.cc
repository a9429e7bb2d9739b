// The progress bar's arithmetic and painting.

#include "copy_dialogs/progress_bar.h"

#include <string>

namespace varno {

int ProgressPermille(std::int64_t done, std::int64_t total) {
  if (total == 0) return 0;
  // The product is formed in floating point because done * 1000 could overflow 64 bits for very
  // large counts.
  const double permille = static_cast<double>(done) * 1000.0 / static_cast<double>(total);
  // Both ends are clamped before the cast, since converting a double outside the range of int is
  // undefined. A negative count ends here as 0.
  if (!(permille > 0.0)) return 0;  // also NaN
  if (permille >= 1000.0) return 1000;
  return static_cast<int>(permille);
}

namespace {

// The origin is at the lower left: bottom is the smaller y, so one is added to it and taken from
// top.
Rect Interior(const Rect& rect) {
  return Rect{rect.left + 1, rect.bottom + 1, rect.right - 1, rect.top - 1};
}

}  // namespace

// For a rect from 0 to 102 across, the interior is 100 pixels wide; 1 of 3 bytes gives 333
// permille, hence 33 percent and a fill of 33 pixels.
ProgressLook ProgressBarLook(const Rect& rect, std::int64_t done, std::int64_t total) {
  const Rect interior = Interior(rect);
  const int permille = ProgressPermille(done, total);
  const int width = interior.right > interior.left ? interior.right - interior.left : 0;
  return ProgressLook{permille / 10,
                      static_cast<int>(static_cast<double>(permille) / 1000.0 * width)};
}

void PaintProgressBar(Painter& painter, const Rect& rect, std::int64_t done, std::int64_t total) {
  if (total == 0) return;
  const Rect interior = Interior(rect);
  const ProgressLook look = ProgressBarLook(rect, done, total);
  const std::string text = std::to_string(look.percent) + "%";
  const int width = interior.right > interior.left ? interior.right - interior.left : 0;
  const int fill = look.fill;

  // The two parts meet at left + fill without overlapping, so each interior pixel belongs to
  // exactly one of the two drawings below.
  const Rect filled{interior.left, interior.bottom, interior.left + fill, interior.top};
  const Rect unfilled{interior.left + fill, interior.bottom, interior.left + width, interior.top};
  const unsigned flags = DT_CENTER | DT_VCENTER | DT_ERASERECT;

  painter.SetClip(filled);
  // Both drawings centre the text in the whole rect, not in their own part, so a digit cut by the
  // edge of the bar lines up across the two colours.
  painter.DrawText(text, rect, CLR_WHITE, CLR_BLUE, flags);
  painter.ClearClip();

  painter.SetClip(unfilled);
  painter.DrawText(text, rect, CLR_BLUE, CLR_WHITE, flags);
  painter.ClearClip();

  // The border: rect's right and top are exclusive, so the lines run along
  // the last column and row inside it.
  painter.SetClip(rect);
  const int l = rect.left, b = rect.bottom, r = rect.right - 1, t = rect.top - 1;
  painter.DrawLine({l, b}, {r, b}, CLR_BLACK);
  painter.DrawLine({r, b}, {r, t}, CLR_BLACK);
  painter.DrawLine({r, t}, {l, t}, CLR_BLACK);
  painter.DrawLine({l, t}, {l, b}, CLR_BLACK);
  painter.ClearClip();
}

}  // namespace varno
