// The copy dialog's progress bar: a self-painted button that shows the share
// of bytes done as a blue bar with its percentage, the digits white over the
// blue part and blue over the white part.

#ifndef VARNO_COPY_DIALOGS_PROGRESS_BAR_H_
#define VARNO_COPY_DIALOGS_PROGRESS_BAR_H_

#include <cstdint>

#include "window/painter.h"

namespace varno {

// done * 1000 / total, truncated and clamped to 0..1000; 0 when total is 0.
int ProgressPermille(std::int64_t done, std::int64_t total);

// What the bar shows for `done` of `total` bytes in `rect` (the bar
// window's own rectangle): its percentage and how many pixels of its
// interior are filled. Two counts with the same look paint the same bar.
struct ProgressLook {
  int percent = 0;
  int fill = 0;
  bool operator==(const ProgressLook&) const = default;
};
ProgressLook ProgressBarLook(const Rect& rect, std::int64_t done, std::int64_t total);

// Paints the bar for `done` of `total` bytes into `rect` (the bar window's
// own rectangle): the interior, one pixel in from every side, filled from the
// left, the percentage drawn twice through complementary clips, and a black
// border. Nothing is painted when total is 0.
void PaintProgressBar(Painter& painter, const Rect& rect, std::int64_t done, std::int64_t total);

}  // namespace varno

#endif  // VARNO_COPY_DIALOGS_PROGRESS_BAR_H_
