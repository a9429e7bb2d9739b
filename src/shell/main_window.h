// The main window: the dark blue backdrop with the product's title, a red
// rule and the product picture, and its comment box, which shows the
// script's comment groups while the installation runs.

#ifndef VARNO_SHELL_MAIN_WINDOW_H_
#define VARNO_SHELL_MAIN_WINDOW_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "window/window_system.h"

namespace varno {

class ScriptModel;

// The main window's own messages: show comment group mp1 in the comment
// box; remove the comment box for the rest of the run.
constexpr std::uint32_t UM_SHOWCOMMENT = WM_USER + 1;
constexpr std::uint32_t UM_REMOVECOMMENT = WM_USER + 2;

// The largest comment number shown, plus one.
constexpr int kCommentNumberLimit = 64;
// The comment box's text holds fewer than this many characters.
constexpr std::size_t kCommentTextBytes = 999;

// The window procedure of the main client window, with its window data.
// It is drawn by `ui` and reads the run's `script` for the title and the
// comment groups, through the run's own pointer: the procedure is made
// before the script is found, and the script is null until then.
class MainWindow : public WindowProcedure {
 public:
  MainWindow(WindowSystem& ui, const std::unique_ptr<ScriptModel>& script)
      : ui_(ui), script_(script) {}

  MResult Handle(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2) override;

  Hwnd commentBox() const { return commentBox_; }
  int currentComment() const { return currentComment_; }

  // Steps of the window's messages.
  void CreateCommentBox(Hwnd window);
  void PaintMainWindow(Hwnd window, Painter& painter);
  void ShowComment(Hwnd window, std::int16_t number);
  void RemoveCommentBox(Hwnd window);

 private:
  WindowSystem& ui_;
  const std::unique_ptr<ScriptModel>& script_;
  Hwnd commentBox_ = 0;
  int currentComment_ = -1;
};

// The title: string 50 with the product's name, or none when the script
// (null: none loaded) gives no name.
std::optional<std::string> FormatMainTitle(const ScriptModel* script);

// The title as the window shows it: FormatMainTitle's without its first
// comma. The painting adds a space after it; the frame carries it as it is,
// so that window managers and task bars name the product.
std::optional<std::string> ShownMainTitle(const ScriptModel* script);

// The title in white over a black shadow, vertically centred in `band`.
void DrawTitleText(Painter& painter, std::string_view title, const Rect& band);

// The product picture at its place under the title.
void DrawMainBitmap(Painter& painter, const Rect& client);

// The size and place of the main window's frame on a screen of `screen`.
Rect MainFrameRect(Size screen, const FontMetrics& font, int titleBarHeight);

// The main window's frame on this window system's screen: MainFrameRect
// where it fits the work area. Where it does not, the font is made smaller
// until it does (every dialog is sized from the same font, and each is
// smaller than the main window), and a frame that still does not fit is
// kept inside the work area with its title bar, no larger than it.
Rect FittedMainFrame(WindowSystem& ui);

}  // namespace varno

#endif  // VARNO_SHELL_MAIN_WINDOW_H_
