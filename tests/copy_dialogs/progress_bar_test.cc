// The progress bar's percentage and how it is painted.

#include "copy_dialogs/progress_bar.h"

#include <gtest/gtest.h>

#include "window/recording_painter.h"

namespace varno {
namespace {

TEST(ProgressPermille, TruncatesAndClamps) {
  struct Case {
    std::int64_t done, total;
    int permille;
  } cases[] = {
      {0, 0, 0},       {5, 0, 0},         {999, 1000, 999}, {1000, 1000, 1000},
      {2000, 1000, 1000}, {1, 3, 333},    {-5, 10, 0},
      // 64-bit counts: past 4 GiB the figures stay right.
      {std::int64_t{3} << 32, std::int64_t{6} << 32, 500},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressPermille(c.done, c.total), c.permille);
}

// The paint of a 102-pixel bar: interior 100 wide from x = 1.
PaintRecord Paint(std::int64_t done, std::int64_t total) {
  RecordingPainter painter(8, 16);
  PaintProgressBar(painter, Rect{0, 0, 102, 20}, done, total);
  return painter.record();
}

TEST(PaintProgressBar, DrawsTheTextTwiceThroughComplementaryClips) {
  const PaintRecord ops = Paint(999, 1000);
  ASSERT_GE(ops.size(), 6u);
  ASSERT_EQ(ops[0].kind, PaintOp::kClip);
  EXPECT_EQ(ops[0].rect.left, 1);
  EXPECT_EQ(ops[0].rect.right, 1 + 99);  // 999/1000 of 100, truncated
  EXPECT_EQ(ops[0].rect.bottom, 1);
  EXPECT_EQ(ops[0].rect.top, 19);
  ASSERT_EQ(ops[1].kind, PaintOp::kText);
  EXPECT_EQ(ops[1].text, "99%");
  EXPECT_EQ(ops[1].foreground, CLR_WHITE);
  EXPECT_EQ(ops[1].background, CLR_BLUE);
  EXPECT_EQ(ops[1].rect.right, 102);  // over the whole bar
  EXPECT_NE(ops[1].flags & DT_ERASERECT, 0u);
  EXPECT_EQ(ops[2].kind, PaintOp::kClearClip);
  ASSERT_EQ(ops[3].kind, PaintOp::kClip);
  EXPECT_EQ(ops[3].rect.left, 100);  // the unfilled part starts where the fill ends
  EXPECT_EQ(ops[3].rect.right, 101);
  EXPECT_EQ(ops[4].foreground, CLR_BLUE);
  EXPECT_EQ(ops[4].background, CLR_WHITE);
  int lines = 0;
  for (const PaintOp& op : ops)
    if (op.kind == PaintOp::kLine) {
      ++lines;
      EXPECT_EQ(op.foreground, CLR_BLACK);
    }
  EXPECT_EQ(lines, 4);
}

TEST(PaintProgressBar, EndsShowFullAndEmpty) {
  const PaintRecord full = Paint(1000, 1000);
  EXPECT_EQ(full[1].text, "100%");
  EXPECT_EQ(full[0].rect.right, 101);  // filled to the interior's right edge
  EXPECT_EQ(full[3].rect.left, full[3].rect.right);  // nothing left unfilled

  const PaintRecord empty = Paint(0, 1000);
  EXPECT_EQ(empty[1].text, "0%");
  EXPECT_EQ(empty[0].rect.left, empty[0].rect.right);  // nothing filled
  EXPECT_EQ(empty[3].rect.left, 1);

  EXPECT_TRUE(Paint(5, 0).empty());  // nothing to copy: nothing painted
}

}  // namespace
}  // namespace varno
