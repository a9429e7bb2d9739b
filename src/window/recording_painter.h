// A painter that paints nothing and remembers what it was asked to paint.
// The headless front ends hand it out, so tests can check what a window
// would show and the text front end can read the progress bar's percentage.

#ifndef VARNO_WINDOW_RECORDING_PAINTER_H_
#define VARNO_WINDOW_RECORDING_PAINTER_H_

#include <functional>
#include <string>
#include <vector>

#include "window/painter.h"

namespace varno {

struct PaintOp {
  enum Kind { kFillRect, kLine, kText, kClip, kClearClip, kBitmap };
  Kind kind = kFillRect;
  Rect rect;             // fill, text, clip
  Point from, to;        // line; `from` is a bitmap's corner
  Color foreground = 0;  // fill and line colour, text colour
  Color background = 0;
  unsigned flags = 0;
  std::string text;
  const Bitmap* bitmap = nullptr;
};

using PaintRecord = std::vector<PaintOp>;

class RecordingPainter : public Painter {
 public:
  // `done` receives the record when the painter is destroyed (may be empty).
  // Without `keep` nothing is recorded: a painter for a front end that
  // shows nothing and whose paint nobody reads.
  RecordingPainter(int averageCharWidth, int maxBaselineExtent,
                   std::function<void(PaintRecord&&)> done = {}, bool keep = true);
  ~RecordingPainter() override;

  void FillRect(const Rect& rect, Color color) override;
  void DrawLine(Point from, Point to, Color color) override;
  void DrawText(std::string_view text, const Rect& rect, Color foreground, Color background,
                unsigned flags) override;
  void SetClip(const Rect& rect) override;
  void ClearClip() override;
  void DrawBitmap(const Bitmap& bitmap, Point at) override;
  // Every character is `averageCharWidth` wide and a line is
  // `maxBaselineExtent` high: fixed metrics keep layouts testable.
  Size MeasureText(std::string_view text) override;
  bool QueryFontMetrics(int* averageCharWidth, int* maxBaselineExtent) override;

  const PaintRecord& record() const { return record_; }

 private:
  int charWidth_;
  int lineHeight_;
  std::function<void(PaintRecord&&)> done_;
  bool keep_;
  PaintRecord record_;
};

}  // namespace varno

#endif  // VARNO_WINDOW_RECORDING_PAINTER_H_
