// The painter: the drawing operations the main window, the component list and
// the progress bar use. Coordinates are pixels of the window being painted,
// origin at the bottom left; a Rect's right and top are exclusive.
// The Qt front end paints with QPainter; the others record or ignore, which
// lets tests check what would be drawn.

#ifndef VARNO_WINDOW_PAINTER_H_
#define VARNO_WINDOW_PAINTER_H_

#include <cstdint>
#include <string_view>

namespace varno {

struct Point {
  int x = 0;
  int y = 0;
};

struct Size {
  int cx = 0;
  int cy = 0;
};

struct Rect {
  int left = 0;
  int bottom = 0;
  int right = 0;
  int top = 0;
  int Width() const { return right - left; }
  int Height() const { return top - bottom; }
};

// 0xRRGGBB.
using Color = std::uint32_t;

// The named colours of the installer's drawing, with their usual values.
constexpr Color CLR_WHITE = 0xFFFFFF;
constexpr Color CLR_BLACK = 0x000000;
constexpr Color CLR_BLUE = 0x0000FF;
constexpr Color CLR_RED = 0xFF0000;
constexpr Color CLR_DARKBLUE = 0x000080;
constexpr Color CLR_PALEGRAY = 0xCCCCCC;

enum class SysColor { kHiliteForeground, kHiliteBackground, kWindowText, kWindow };

// DrawText flags: one horizontal and one vertical alignment, plus options.
enum DrawTextFlags : unsigned {
  DT_LEFT = 0x0000,
  DT_CENTER = 0x0100,
  DT_RIGHT = 0x0200,
  DT_TOP = 0x0000,
  DT_VCENTER = 0x0400,
  DT_BOTTOM = 0x0800,
  DT_WORDBREAK = 0x4000,
  DT_ERASERECT = 0x8000,  // fill the rect with the background colour first
};

// A 16-colour picture, rows from the top, one palette index per pixel.
struct Bitmap {
  int width = 0;
  int height = 0;
  const Color* palette = nullptr;         // 16 entries
  const std::uint8_t* pixels = nullptr;  // width * height indexes, top row first
};

class Painter {
 public:
  virtual ~Painter() = default;
  virtual void FillRect(const Rect& rect, Color color) = 0;
  // A line from `from` to `to`, both ends included.
  virtual void DrawLine(Point from, Point to, Color color) = 0;
  virtual void DrawText(std::string_view text, const Rect& rect, Color foreground,
                        Color background, unsigned flags) = 0;
  // Drawing is limited to `rect` until ClearClip.
  virtual void SetClip(const Rect& rect) = 0;
  virtual void ClearClip() = 0;
  // Draws the bitmap with its bottom-left corner at `at`.
  virtual void DrawBitmap(const Bitmap& bitmap, Point at) = 0;
  // Width and height of a text in the painter's font.
  virtual Size MeasureText(std::string_view text) = 0;
  virtual bool QueryFontMetrics(int* averageCharWidth, int* maxBaselineExtent) = 0;
};

}  // namespace varno

#endif  // VARNO_WINDOW_PAINTER_H_
