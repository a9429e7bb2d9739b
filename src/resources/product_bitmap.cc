// Bitmap 1, the product picture: a product box in perspective beside a
// diskette, on the main window's dark blue, 265 x 122 pixels in the 16
// standard colours. It is drawn here from shapes when first asked for, so
// the program carries no image file.

#include <algorithm>
#include <array>
#include <vector>

#include "resources/resources.h"

namespace varno {
namespace {

constexpr int kWidth = 265;
constexpr int kHeight = 122;

enum Index : std::uint8_t {
  kBlack, kDarkBlue, kDarkGreen, kDarkCyan, kDarkRed, kDarkMagenta, kBrown, kPaleGray,
  kDarkGray, kBlue, kGreen, kCyan, kRed, kMagenta, kYellow, kWhite,
};

constexpr std::array<Color, 16> kPalette = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xCCCCCC,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

struct P {
  int x, y;  // y counts from the top row
};

class Canvas {
 public:
  Canvas() : pixels_(kWidth * kHeight, kDarkBlue) {}

  void Set(int x, int y, std::uint8_t c) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) pixels_[y * kWidth + x] = c;
  }

  void Rect(int x0, int y0, int x1, int y1, std::uint8_t c) {  // inclusive
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Set(x, y, c);
  }

  // A convex quadrilateral, corners in order (either direction). Only the
  // pixels within its corners' bounds can be inside it.
  void Quad(P a, P b, P c, P d, std::uint8_t colour) {
    const P q[4] = {a, b, c, d};
    const int left = std::max(0, std::min({a.x, b.x, c.x, d.x}));
    const int right = std::min(kWidth - 1, std::max({a.x, b.x, c.x, d.x}));
    const int top = std::max(0, std::min({a.y, b.y, c.y, d.y}));
    const int bottom = std::min(kHeight - 1, std::max({a.y, b.y, c.y, d.y}));
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) {
        int sign = 0;
        bool inside = true;
        for (int i = 0; i < 4 && inside; ++i) {
          const P& p0 = q[i];
          const P& p1 = q[(i + 1) % 4];
          long cross = static_cast<long>(p1.x - p0.x) * (y - p0.y) -
                       static_cast<long>(p1.y - p0.y) * (x - p0.x);
          int s = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
          if (s != 0) {
            if (sign == 0) sign = s;
            else if (s != sign) inside = false;
          }
        }
        if (inside) Set(x, y, colour);
      }
    }
  }

  void Line(P a, P b, std::uint8_t c) {
    int dx = b.x > a.x ? b.x - a.x : a.x - b.x;
    int dy = b.y > a.y ? a.y - b.y : b.y - a.y;
    int sx = a.x < b.x ? 1 : -1;
    int sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      Set(a.x, a.y, c);
      if (a.x == b.x && a.y == b.y) break;
      int e2 = 2 * err;
      if (e2 >= dy) { err += dy; a.x += sx; }
      if (e2 <= dx) { err += dx; a.y += sy; }
    }
  }

  const std::vector<std::uint8_t>& pixels() const { return pixels_; }

 private:
  std::vector<std::uint8_t> pixels_;
};

void DrawBox(Canvas& c) {
  const P frontTopLeft{22, 32}, frontTopRight{122, 32};
  const P frontBottomLeft{22, 116}, frontBottomRight{122, 116};
  const P backTopLeft{48, 8}, backTopRight{148, 8}, backBottomRight{148, 92};
  c.Quad(frontTopLeft, frontTopRight, backTopRight, backTopLeft, kCyan);
  c.Quad(frontTopRight, backTopRight, backBottomRight, frontBottomRight, kDarkCyan);
  c.Rect(frontTopLeft.x, frontTopLeft.y, frontBottomRight.x, frontBottomRight.y, kBlue);
  // A dithered shade towards the bottom of the front.
  for (int y = 90; y <= 116; ++y)
    for (int x = 22; x <= 122; ++x)
      if ((x + y) % 2 == 0 && (y > 103 || (x / 2 + y) % 3 == 0)) c.Set(x, y, kDarkBlue);
  // The red band and the white chevron of the logo.
  c.Rect(22, 44, 122, 49, kRed);
  for (int t = 0; t < 6; ++t) {
    c.Line(P{46 + t, 56}, P{72, 86 - t / 2}, kWhite);
    c.Line(P{98 - t, 56}, P{72, 86 - t / 2}, kWhite);
  }
  c.Rect(36, 96, 108, 99, kPaleGray);
  c.Rect(36, 103, 88, 105, kPaleGray);
  // Edges.
  c.Line(frontTopLeft, frontTopRight, kBlack);
  c.Line(frontTopRight, frontBottomRight, kBlack);
  c.Line(frontBottomRight, frontBottomLeft, kBlack);
  c.Line(frontBottomLeft, frontTopLeft, kBlack);
  c.Line(frontTopLeft, backTopLeft, kBlack);
  c.Line(backTopLeft, backTopRight, kBlack);
  c.Line(backTopRight, frontTopRight, kBlack);
  c.Line(backTopRight, backBottomRight, kBlack);
  c.Line(backBottomRight, frontBottomRight, kBlack);
}

void DrawDiskette(Canvas& c) {
  const int x0 = 170, y0 = 38, x1 = 248, y1 = 116;
  c.Rect(x0, y0, x1, y1, kDarkGray);
  // A cut corner, as a diskette has.
  for (int i = 0; i < 7; ++i) c.Rect(x1 - 6 + i, y0, x1, y0 + i, kDarkBlue);
  // The metal shutter with its window.
  c.Rect(190, y0, 228, 62, kPaleGray);
  c.Rect(212, 43, 220, 57, kDarkGray);
  // The label with its ruled lines.
  c.Rect(178, 74, 240, 112, kWhite);
  for (int y = 84; y <= 106; y += 7) c.Rect(182, y, 236, y, kRed);
  c.Rect(180, 76, 238, 79, kBlue);
  // Edges.
  c.Line(P{x0, y0}, P{x1 - 7, y0}, kBlack);
  c.Line(P{x1 - 7, y0}, P{x1, y0 + 7}, kBlack);
  c.Line(P{x1, y0 + 7}, P{x1, y1}, kBlack);
  c.Line(P{x1, y1}, P{x0, y1}, kBlack);
  c.Line(P{x0, y1}, P{x0, y0}, kBlack);
}

void DrawSparkles(Canvas& c) {
  const P stars[] = {{160, 14}, {252, 20}, {8, 12}, {200, 10}, {12, 70}};
  for (const P& s : stars) {
    c.Set(s.x, s.y, kWhite);
    for (int d = 1; d <= 2; ++d) {
      c.Set(s.x - d, s.y, kYellow);
      c.Set(s.x + d, s.y, kYellow);
      c.Set(s.x, s.y - d, kYellow);
      c.Set(s.x, s.y + d, kYellow);
    }
  }
}

struct Picture {
  Picture() {
    Canvas canvas;
    DrawBox(canvas);
    DrawDiskette(canvas);
    DrawSparkles(canvas);
    pixels = canvas.pixels();
    bitmap.width = kWidth;
    bitmap.height = kHeight;
    bitmap.palette = kPalette.data();
    bitmap.pixels = pixels.data();
  }
  std::vector<std::uint8_t> pixels;
  Bitmap bitmap;
};

}  // namespace

const Bitmap& ProductBitmap() {
  static const Picture picture;
  return picture.bitmap;
}

}  // namespace varno
