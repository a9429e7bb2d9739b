#include "shell/main_window.h"

#include <gtest/gtest.h>

#include "script/script_model.h"
#include "support/sample_script.h"
#include "support/session_fixture.h"

namespace varno {
namespace {

using testing::SessionTest;

// The headless front ends have an 8 x 16 font, a 1024 x 768 screen, 32 x 32
// icons and a 20-pixel title bar.
class MainWindowTest : public SessionTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadScript(testing::kSampleScript));
    session_.mainClient = ui_.CreateMainWindow(&window_);
    ASSERT_NE(session_.mainClient, 0u);
    ui_.SetMainFrame(session_.mainClient,
                     MainFrameRect(ui_.ScreenSize(), ui_.DefaultFontMetrics(), ui_.TitleBarHeight()));
  }
  void SetAppName(const char* name) {
    session_.script->setup[kAppName] = session_.script->AddPoolString(name);
  }
  // Puts a comment group into slot `slot`.
  void SetComment(int slot, std::int16_t number, std::vector<std::string> lines) {
    ScriptModel& s = *session_.script;
    CommentGroup group;
    group.number = number;
    for (std::size_t i = 0; i < lines.size(); ++i) group.lines[i] = s.AddPoolString(lines[i]);
    s.commentGroups[slot] = group;
    if (s.commentGroupCount <= slot) s.commentGroupCount = static_cast<std::int16_t>(slot + 1);
  }
  const WindowData& Box() { return *ui_.Find(window_.commentBox()); }
  void Show(int number) { ui_.Send(session_.mainClient, UM_SHOWCOMMENT, number); }

  MainWindow window_{session_.ui, session_.script};
};

TEST_F(MainWindowTest, IsSizedFromTheFontAndCentred) {
  Rect frame = MainFrameRect(Size{1024, 768}, FontMetrics{8, 16}, 20);
  EXPECT_EQ(frame.Width(), 8 * 354 / 4 + 2);
  EXPECT_EQ(frame.Height(), 16 * 191 / 8 + 2 + 20);
  EXPECT_EQ(frame.left, (1024 - 710) / 2);
  EXPECT_EQ(frame.bottom, (768 - 404) / 2);
}

// A window system with a screen and a work area of its own and a font that
// may shrink (by whole pixels, to at least `smallest` wide).
class SmallScreenUi : public testing::ScriptedUi {
 public:
  Size screen;
  Rect area;
  int width = 8, height = 16, smallest = 8;
  Size ScreenSize() override { return screen; }
  Rect WorkArea() override { return area; }
  FontMetrics DefaultFontMetrics() override { return FontMetrics{width, height}; }
  bool ShrinkFont(double factor) override {
    const int smaller = static_cast<int>(width * factor);
    if (smaller < smallest) return false;
    width = smaller;
    height = static_cast<int>(height * factor);
    return true;
  }
};

// The main window on a screen where it may not fit: centred by the formula
// where it fits, on a smaller font where the font can shrink, and kept
// inside the work area, title bar first, where nothing else helps.
TEST_F(MainWindowTest, IsFittedToTheWorkArea) {
  struct Case {
    const char* name;
    Size screen;
    Rect area;
    int smallest;  // the narrowest font
    Rect frame;
  } cases[] = {
      {"it fits", {1024, 768}, {0, 0, 1024, 768}, 8, {157, 182, 867, 586}},
      // 8 x 16 makes 710 x 404, 7 x 14 621 x 356, 6 x 12 533 x 308.
      {"a smaller font fits", {600, 400}, {0, 0, 600, 400}, 1, {33, 46, 566, 354}},
      {"a panel at the top, the window below it", {1024, 768}, {0, 0, 1024, 500}, 8,
       {157, 96, 867, 500}},
      {"larger than the area", {1024, 768}, {100, 50, 700, 350}, 8, {100, 50, 700, 350}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallScreenUi ui;
    ui.screen = c.screen;
    ui.area = c.area;
    ui.smallest = c.smallest;
    const Rect frame = FittedMainFrame(ui);
    EXPECT_EQ(frame.left, c.frame.left);
    EXPECT_EQ(frame.bottom, c.frame.bottom);
    EXPECT_EQ(frame.right, c.frame.right);
    EXPECT_EQ(frame.top, c.frame.top);
  }
}

TEST_F(MainWindowTest, PaintsBackdropTitleRuleAndPicture) {
  SetAppName("Spreadsheet, Deluxe");
  ui_.InvalidateWindow(session_.mainClient);
  ui_.UpdateWindow(session_.mainClient);
  const PaintRecord* paint = ui_.LastPaint(session_.mainClient);
  ASSERT_NE(paint, nullptr);
  ASSERT_EQ(paint->size(), 7u);
  // Client 710 x 384: W = 711, H = 385.
  const PaintRecord& p = *paint;
  EXPECT_EQ(p[0].kind, PaintOp::kFillRect);
  EXPECT_EQ(p[0].foreground, CLR_DARKBLUE);
  EXPECT_EQ(p[0].rect.right, 710);
  EXPECT_EQ(p[0].rect.top, 384);
  EXPECT_EQ(p[1].kind, PaintOp::kLine);  // top edge
  EXPECT_EQ(p[1].from.y, 383);
  EXPECT_EQ(p[2].kind, PaintOp::kLine);  // left edge
  EXPECT_EQ(p[2].to.x, 0);
  EXPECT_EQ(p[1].foreground, CLR_WHITE);
  // The red rule: from W/40 to right - W/40, its top at top - H/10, H/10/8 high.
  EXPECT_EQ(p[3].foreground, CLR_RED);
  EXPECT_EQ(p[3].rect.left, 17);
  EXPECT_EQ(p[3].rect.right, 693);
  EXPECT_EQ(p[3].rect.top, 346);
  EXPECT_EQ(p[3].rect.bottom, 342);
  // The title without its first comma, with a trailing space: a black
  // shadow moved right by a quarter character, the white text raised.
  EXPECT_EQ(p[4].text, "Spreadsheet Deluxe Installation ");
  EXPECT_EQ(p[4].foreground, CLR_BLACK);
  EXPECT_EQ(p[4].rect.left, 19);
  EXPECT_EQ(p[4].rect.bottom, 346);
  EXPECT_EQ(p[5].text, p[4].text);
  EXPECT_EQ(p[5].foreground, CLR_WHITE);
  EXPECT_EQ(p[5].rect.left, 17);
  EXPECT_EQ(p[5].rect.bottom, 348);
  EXPECT_EQ(p[4].flags, static_cast<unsigned>(DT_LEFT | DT_VCENTER));
  EXPECT_EQ(p[6].kind, PaintOp::kBitmap);
  EXPECT_EQ(p[6].from.x, 17);
  EXPECT_EQ(p[6].from.y, 384 - 175 - 38);
}

TEST_F(MainWindowTest, NoProductNameMeansNoTitle) {
  SetAppName("");
  ui_.InvalidateWindow(session_.mainClient);
  ui_.UpdateWindow(session_.mainClient);
  for (const PaintOp& op : *ui_.LastPaint(session_.mainClient)) {
    EXPECT_NE(op.kind, PaintOp::kText);
  }
}

TEST_F(MainWindowTest, CommentBoxShowsTheGroupSizedAndCentred) {
  EXPECT_FALSE(Box().visible);
  EXPECT_EQ(window_.currentComment(), -1);
  Show(0);
  EXPECT_TRUE(Box().visible);
  EXPECT_TRUE(Box().flashing);
  EXPECT_EQ(Box().text, "Welcome to Spreadsheet\n");
  // 22 characters of 8 pixels plus an icon; one line of 16 plus an icon.
  EXPECT_EQ(Box().rect.Width(), 22 * 8 + 32);
  EXPECT_EQ(Box().rect.Height(), 16 + 32);
  // Centred in the 710-pixel client, not by the 1024-pixel screen.
  EXPECT_EQ(Box().rect.left, (710 - (22 * 8 + 32)) / 2);
  EXPECT_EQ(Box().rect.bottom, 32);
  EXPECT_EQ(window_.currentComment(), 0);
}

TEST_F(MainWindowTest, CommentNumbersThatChangeNothingAndOnesWithoutAGroup) {
  Show(0);
  ui_.SetWindowText(window_.commentBox(), "marker");
  Show(0);   // the current one
  Show(64);  // out of range
  EXPECT_EQ(Box().text, "marker");
  EXPECT_EQ(window_.currentComment(), 0);
  Show(5);  // no such group: the box keeps its text, 5 becomes current
  EXPECT_EQ(Box().text, "marker");
  EXPECT_EQ(window_.currentComment(), 5);
  Show(0);  // shown anew
  EXPECT_EQ(Box().text, "Welcome to Spreadsheet\n");
}

TEST_F(MainWindowTest, LineBreaksCountAsLinesAndLongCommentsAreCut) {
  SetComment(1, 7, {"First\\nSecond"});
  Show(7);
  EXPECT_EQ(Box().text, "First\nSecond\n");
  EXPECT_EQ(Box().rect.Height(), 2 * 16 + 32);
  EXPECT_EQ(Box().rect.Width(), 13 * 8 + 32);  // measured as written

  SetComment(2, 8, std::vector<std::string>(16, std::string(100, 'x')));
  Show(8);
  // Nine lines of 101 characters fit below 999; the tenth would not.
  EXPECT_EQ(Box().text.size(), 9u * 101u);
  EXPECT_EQ(Box().rect.Height(), 9 * 16 + 32);

  // The cut is exact: a line that brings the text to 998 characters is
  // taken, one that brings it to 999 is not, and a line not taken sizes
  // the box neither by its width nor by its line breaks.
  const std::string full(250, 'a');  // 250 of the 255 a line holds
  SetComment(3, 9, {full, full, full, std::string(245, 'b')});
  Show(9);
  EXPECT_EQ(Box().text.size(), 3u * 251u + 246u);
  SetComment(4, 10, {full, full, full, std::string(246, 'b')});
  Show(10);
  EXPECT_EQ(Box().text.size(), 3u * 251u);
  std::vector<std::string> shortLines(8, std::string(120, 'a'));
  shortLines.push_back(std::string(200, 'b') + "\\nc");
  SetComment(5, 11, shortLines);
  Show(11);
  EXPECT_EQ(Box().text.size(), 8u * 121u);
  EXPECT_EQ(Box().rect.Height(), 8 * 16 + 32);
  EXPECT_EQ(Box().rect.Width(), 120 * 8 + 32);
}

TEST_F(MainWindowTest, RemovedCommentBoxStaysGone) {
  Hwnd box = window_.commentBox();
  ui_.Send(session_.mainClient, UM_REMOVECOMMENT);
  EXPECT_EQ(window_.commentBox(), 0u);
  EXPECT_FALSE(ui_.IsWindow(box));
  Show(0);
  EXPECT_EQ(window_.commentBox(), 0u);
}

}  // namespace
}  // namespace varno
