/*
 * Turns each drawing call into one PaintOp and appends it to record_, so the record holds fills,
 * lines, texts and clip changes in the order they were asked for. A clip is not applied to later
 * operations; a reader has to follow the clip entries itself. The measuring calls answer from the
 * two numbers given to the constructor, whether or not anything is kept.
 */
#include "window/recording_painter.h"

#include <utility>

namespace varno {

RecordingPainter::RecordingPainter(int averageCharWidth, int maxBaselineExtent,
                                   std::function<void(PaintRecord&&)> done, bool keep)
    : charWidth_(averageCharWidth),
      lineHeight_(maxBaselineExtent),
      done_(std::move(done)),
      keep_(keep) {}

RecordingPainter::~RecordingPainter() {
  // The record is moved out, so done_ may keep it after the painter is gone. Without keep_ it is
  // still called, with an empty record.
  if (done_) done_(std::move(record_));
}

void RecordingPainter::FillRect(const Rect& rect, Color color) {
  if (!keep_) return;
  PaintOp op;
  op.kind = PaintOp::kFillRect;
  op.rect = rect;
  op.foreground = color;
  record_.push_back(std::move(op));
}

void RecordingPainter::DrawLine(Point from, Point to, Color color) {
  if (!keep_) return;
  PaintOp op;
  op.kind = PaintOp::kLine;
  op.from = from;
  op.to = to;
  op.foreground = color;
  record_.push_back(std::move(op));
}

void RecordingPainter::DrawText(std::string_view text, const Rect& rect, Color foreground,
                                Color background, unsigned flags) {
  if (!keep_) return;
  PaintOp op;
  op.kind = PaintOp::kText;
  op.rect = rect;
  op.foreground = foreground;
  op.background = background;
  op.flags = flags;
  // Copied, because the record can outlive the characters the view points to.
  op.text = std::string(text);
  record_.push_back(std::move(op));
}

void RecordingPainter::SetClip(const Rect& rect) {
  if (!keep_) return;
  PaintOp op;
  op.kind = PaintOp::kClip;
  op.rect = rect;
  record_.push_back(std::move(op));
}

void RecordingPainter::ClearClip() {
  if (!keep_) return;
  PaintOp op;
  op.kind = PaintOp::kClearClip;
  record_.push_back(std::move(op));
}

void RecordingPainter::DrawBitmap(const Bitmap& bitmap, Point at) {
  if (!keep_) return;
  PaintOp op;
  op.kind = PaintOp::kBitmap;
  op.from = at;
  // Only the address is kept, so the bitmap must live as long as the record is read.
  op.bitmap = &bitmap;
  // A 32 by 16 bitmap at (10, 20) gives left 10, bottom 20, right 42, top 36.
  op.rect = Rect{at.x, at.y, at.x + bitmap.width, at.y + bitmap.height};
  record_.push_back(std::move(op));
}

Size RecordingPainter::MeasureText(std::string_view text) {
  return Size{static_cast<int>(text.size()) * charWidth_, lineHeight_};
}

bool RecordingPainter::QueryFontMetrics(int* averageCharWidth, int* maxBaselineExtent) {
  if (averageCharWidth) *averageCharWidth = charWidth_;
  if (maxBaselineExtent) *maxBaselineExtent = lineHeight_;
  return true;
}

}  // namespace varno
