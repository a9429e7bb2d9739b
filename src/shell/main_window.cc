/*
 * Runs the main client window, from its messages to its drawing, and works out the frame it opens
 * in. Rectangles run left, bottom, right, top with y growing upward, so the title band lies at the
 * high end of y. Handle passes creation, painting and the two comment messages to the steps below
 * it, which share the comment box handle and the number last taken. The box must exist before a
 * comment can appear, and once it is removed later comment messages change nothing.
 * FittedMainFrame stands apart from the messages: it may shrink the font, so it has to run before
 * windows are sized from it.
 */
#include "shell/main_window.h"

#include <algorithm>

#include "resources/resources.h"
#include "resources/string_ids.h"
#include "script/script_model.h"
#include "session/message_text.h"

namespace varno {

namespace {

constexpr std::size_t kAppNameBytes = 120;
constexpr std::size_t kCommentLineBytes = 256;

// The client area in its own pixels.
Rect ClientRect(WindowSystem& ui, Hwnd window) {
  Rect r = ui.WindowRect(window);
  return Rect{0, 0, r.Width(), r.Height()};
}

// Each "\n" (backslash, small n) becomes a line break; returns how many.
int ExpandLineBreaks(std::string& text) {
  int breaks = 0;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The length test keeps a lone backslash at the end of the text as it is.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out.push_back('\n');
      ++breaks;
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  text.swap(out);
  return breaks;
}

}  // namespace

MResult MainWindow::Handle(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2) {
  WindowSystem& ui = ui_;
  switch (msg) {
    case WM_CREATE:
      CreateCommentBox(window);
      return ui.DefaultProc(window, msg, mp1, mp2);
    case WM_PAINT:
      if (std::unique_ptr<Painter> painter = ui.GetPainter(window)) {
        PaintMainWindow(window, *painter);
      }
      return 0;
    case WM_SIZE:
      return 0;
    case UM_SHOWCOMMENT:
      // The low word is read as signed, so 0xFFFF arrives as -1, the value that stands for no
      // comment yet.
      ShowComment(window, static_cast<std::int16_t>(LowWord(mp1)));
      return ui.DefaultProc(window, msg, mp1, mp2);
    case UM_REMOVECOMMENT:
    case WM_DESTROY:
      RemoveCommentBox(window);
      return ui.DefaultProc(window, msg, mp1, mp2);
    default:
      return ui.DefaultProc(window, msg, mp1, mp2);
  }
}

// Makes the box empty and hidden; ShowComment gives it its size and text. Resetting the number to
// -1 lets comment 0 count as new.
void MainWindow::CreateCommentBox(Hwnd window) {
  commentBox_ = ui_.CreateStaticText(window, 0);
  if (commentBox_) {
    ui_.SetWindowRect(commentBox_, Rect{0, 0, 0, 0});
    ui_.ShowWindow(commentBox_, false);
  }
  currentComment_ = -1;
}

// Runs for both the removal message and the window's destruction. Zeroing the handle makes the
// second call do nothing and turns ShowComment away.
void MainWindow::RemoveCommentBox(Hwnd window) {
  if (commentBox_ && ui_.IsWindow(commentBox_)) {
    ui_.DestroyWindow(commentBox_);
    commentBox_ = 0;
    if (ui_.IsWindow(window)) ui_.UpdateWindow(window);
  }
}

void MainWindow::PaintMainWindow(Hwnd window, Painter& painter) {
  Rect client = ClientRect(ui_, window);
  int w = client.Width() + 1;
  int h = client.Height() + 1;
  int right = client.right;
  int top = client.top;

  painter.FillRect(client, CLR_DARKBLUE);
  painter.DrawLine(Point{0, top - 1}, Point{right - 1, top - 1}, CLR_WHITE);
  painter.DrawLine(Point{0, 0}, Point{0, top - 1}, CLR_WHITE);

  // With a client area 800 by 600, h / 10 is 60, so t is 540; the red rule fills y 533 to 540, 20
  // pixels in from each side, and the title gets the 60 above it.
  int t = top - h / 10;
  painter.FillRect(Rect{w / 40, t - (h / 10) / 8, right - w / 40, t}, CLR_RED);

  if (std::optional<std::string> title = ShownMainTitle(script_.get())) {
    *title += ' ';
    DrawTitleText(painter, *title, Rect{w / 40, t, right - w / 40, top});
  }
  DrawMainBitmap(painter, client);
}

std::optional<std::string> FormatMainTitle(const ScriptModel* script) {
  std::string name = CutToBuffer(GetApplicationName(script), kAppNameBytes);
  const char* format = FindString(kStringTitle);
  if (name.empty() || format == nullptr) return std::nullopt;
  return FormatName(format, name, kMessageTextBytes);
}

// Only the first comma of the whole formatted title goes, and the space after it stays: "Editor,
// Plus" becomes "Editor Plus".
std::optional<std::string> ShownMainTitle(const ScriptModel* script) {
  std::optional<std::string> title = FormatMainTitle(script);
  if (!title) return std::nullopt;
  std::size_t comma = title->find(',');
  if (comma != std::string::npos) title->erase(comma, 1);
  return title;
}

void DrawTitleText(Painter& painter, std::string_view title, const Rect& band) {
  int averageCharWidth = 0;
  int maxBaselineExtent = 0;
  if (!painter.QueryFontMetrics(&averageCharWidth, &maxBaselineExtent)) return;
  constexpr unsigned kFlags = DT_LEFT | DT_VCENTER;
  Rect shadow = band;
  shadow.left += averageCharWidth / 4;
  shadow.right += averageCharWidth / 4;
  // The shadow is drawn first so that the white text lies over it.
  painter.DrawText(title, shadow, CLR_BLACK, CLR_DARKBLUE, kFlags);
  Rect raised = band;
  // Raising only the bottom edge lifts the centred text by half as much: an extent of 16 moves the
  // edge by 2 and the text by 1.
  raised.bottom += maxBaselineExtent / 8;
  painter.DrawText(title, raised, CLR_WHITE, CLR_DARKBLUE, kFlags);
}

void DrawMainBitmap(Painter& painter, const Rect& client) {
  int w = client.Width() + 1;
  int top = client.top;
  painter.DrawBitmap(ProductBitmap(), Point{w / 40, top - 175 - top / 10});
}

void MainWindow::ShowComment(Hwnd window, std::int16_t number) {
  WindowSystem& ui = ui_;
  if (!commentBox_) return;
  // A repeated number returns here, so the box is not measured and flashed again.
  if (number == currentComment_ || number >= kCommentNumberLimit) return;

  const CommentGroup* group = script_ ? script_->FindCommentGroup(number) : nullptr;
  std::unique_ptr<Painter> painter = group ? ui.GetPainter(commentBox_) : nullptr;
  if (group && painter) {
    std::string boxText;
    int lines = 0;
    Size widest;
    for (StringIndex index : group->lines) {
      // Index 0 marks the end of the group's lines.
      if (index == 0) break;
      std::string line = CutToBuffer(script_->GetPoolString(index), kCommentLineBytes);
      std::string shown = line;
      int breaks = shown.empty() ? 0 : ExpandLineBreaks(shown);
      // A line that does not fit ends the text, and the box is sized for
      // the lines it shows only.
      if (boxText.size() + shown.size() >= kCommentTextBytes) break;
      Size measure = painter->MeasureText(line);  // as written, "\n" and all
      if (measure.cx > widest.cx) widest = measure;
      // A line with one break in it takes two rows of the box.
      lines += breaks + 1;
      boxText += shown;
      boxText += '\n';
    }
    painter.reset();
    // Without any measured text the box keeps its former place, text and visibility.
    if (widest.cx != 0) {
      Size icon = ui.IconSize();
      int cx = widest.cx + icon.cx;
      // Three rows of height 16 and an icon 32 high give 80; y then sets the box one icon height
      // above the window's bottom edge.
      int cy = lines * widest.cy + icon.cy;
      // Centred in the main window, whose child the box is. (Centring by the
      // screen's width, in the window's coordinates, pushes the box off the
      // window's right edge on any screen wider than the window.)
      int x = (ClientRect(ui, window).Width() - cx) / 2;
      int y = icon.cy;
      ui.SetWindowRect(commentBox_, Rect{x, y, x + cx, y + cy});
      ui.ShowWindow(commentBox_, true);
      ui.FlashWindow(commentBox_, false);
      ui.FlashWindow(commentBox_, true);
      ui.SetWindowText(commentBox_, boxText);
      ui.UpdateWindow(commentBox_);
      ui.UpdateWindow(window);
    }
  }
  // Noted even when no group was found, so the same number is not looked up again until another
  // one has come.
  currentComment_ = number;
}

namespace {

bool Fits(const Rect& frame, const Rect& area) {
  return frame.Width() <= area.Width() && frame.Height() <= area.Height();
}

}  // namespace

Rect FittedMainFrame(WindowSystem& ui) {
  // Each step makes the font a tenth smaller; a font a third of its size is
  // as far as it goes.
  constexpr double kStep = 0.9;
  constexpr int kMostSteps = 10;
  const Rect area = ui.WorkArea();
  Rect frame = MainFrameRect(ui.ScreenSize(), ui.DefaultFontMetrics(), ui.TitleBarHeight());
  // The metrics are read anew after each step, since the frame's size follows the font. The loop
  // also ends when ShrinkFont reports false.
  for (int step = 0; step < kMostSteps && !Fits(frame, area) && ui.ShrinkFont(kStep); ++step) {
    frame = MainFrameRect(ui.ScreenSize(), ui.DefaultFontMetrics(), ui.TitleBarHeight());
  }
  // A frame of fitting size can still stick out, because it is centred on the screen and not in
  // the work area.
  const bool inside = frame.left >= area.left && frame.right <= area.right &&
                      frame.bottom >= area.bottom && frame.top <= area.top;
  if (inside) return frame;
  // Kept inside: no larger than the area, its top (the title bar) first.
  const int cx = std::min(frame.Width(), area.Width());
  const int cy = std::min(frame.Height(), area.Height());
  // Cutting cx and cy to the area first keeps each upper bound from falling below its lower one,
  // which std::clamp requires.
  const int x = std::clamp(frame.left, area.left, area.right - cx);
  const int y = std::clamp(frame.bottom, area.bottom, area.top - cy);
  return Rect{x, y, x + cx, y + cy};
}

// Multiplying before dividing keeps the fraction: a character width of 8 gives 8 * 354 / 4 + 2 =
// 710, where 354 / 4 taken first would lose 4 pixels. On a screen 1024 wide, x is then 157.
Rect MainFrameRect(Size screen, const FontMetrics& font, int titleBarHeight) {
  int cx = font.averageCharWidth * 354 / 4 + 2;
  int cy = font.maxBaselineExtent * 191 / 8 + 2 + titleBarHeight;
  int x = (screen.cx - cx) / 2;
  int y = (screen.cy - cy) / 2;
  return Rect{x, y, x + cx, y + cy};
}

}  // namespace varno
