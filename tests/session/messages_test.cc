/*
 * Checks the texts, captions, icons and owners of the session's message boxes, and where its
 * dialogs are placed, against a scripted user interface that records each box. Every test starts
 * with the sample script loaded, calls a message function and then reads back the newest recorded
 * box. An answer to a question has to be registered under its string id before the question is
 * asked. The dialog tests run a small window procedure that does its work in WM_INITDLG, stores
 * what it saw in its own fields and dismisses itself, so the results can be checked once RunDialog
 * returns.
 */
#include "session/messages.h"

#include <gtest/gtest.h>

#include <array>

#include "script/script_model.h"
#include "resources/string_ids.h"
#include "support/sample_script.h"
#include "support/session_fixture.h"

namespace varno {
namespace {

using testing::SessionTest;

class MessagesTest : public SessionTest {
 protected:
  // A failed load is fatal, so gtest skips the test body, which would otherwise use
  // session_.script without a loaded script.
  void SetUp() override { ASSERT_TRUE(LoadScript(testing::kSampleScript)); }
  // The title bar's height is added to the frame so that the client area itself measures width by
  // height. The expected dialog positions are computed from that size.
  void MakeMainWindow(int width, int height) {
    session_.mainClient = ui_.CreateMainWindow(nullptr);
    ui_.SetMainFrame(session_.mainClient, Rect{0, 0, width, height + ui_.TitleBarHeight()});
  }
  void SetAppName(const std::string& name) {
    session_.script->setup[kAppName] = session_.script->AddPoolString(name);
  }
  // Needs at least one box to have been shown, since back() on an empty list is undefined. The
  // owner is stored beside the box, not in it, so tests read it from ui_.boxes directly.
  const MessageBoxRequest& Last() { return ui_.boxes.back().box; }
};

TEST_F(MessagesTest, ErrorsAndWarningsCarryTheirCaptionAndIcon) {
  ShowMessage(session_.Ui(), kStringNotFound, "A:\\VEVEDA2.INF", false);
  EXPECT_EQ(Last().text, "'A:\\VEVEDA2.INF' not found");
  EXPECT_EQ(Last().caption, "Error !");
  EXPECT_EQ(Last().icon, MessageIcon::kError);
  EXPECT_EQ(Last().buttons, MessageButtons::kOk);
  EXPECT_EQ(ui_.boxes.back().owner, 0u);  // no main window yet: the desktop

  MakeMainWindow(600, 400);
  ShowInterrupted(session_.Ui());
  EXPECT_EQ(Last().text, "Install interrupt");
  EXPECT_EQ(Last().caption, "Warning !");
  EXPECT_EQ(Last().icon, MessageIcon::kInformation);
  EXPECT_EQ(ui_.boxes.back().owner, session_.mainClient);

  // A string without text still shows its box; an argument without a '%'
  // place changes nothing.
  ShowMessage(session_.Ui(), 9999, "x", false);
  EXPECT_EQ(Last().text, "");
  ShowMessage(session_.Ui(), kStringBadScript, "x", false);
  EXPECT_EQ(Last().text, "Bad INF file");
}

TEST_F(MessagesTest, LongArgumentIsCutAtTheTextBuffer) {
  std::string path(500, 'D');
  ShowMessage(session_.Ui(), kStringSubdirectory, path.c_str(), false);
  // The fixed text before the argument takes 47 characters, so at most 352 of the 500 D's fit into
  // the 399.
  EXPECT_EQ(Last().text.size(), 399u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(Last().text.rfind("Install is unable to create the sub-directory 'DDD", 0), 0u);
}

TEST_F(MessagesTest, StartupErrorCompletionAndTheirBoxes) {
  ShowStartupError(session_.ui, "Failed to create main window.");
  EXPECT_EQ(Last().text, "Failed to create main window.");
  EXPECT_EQ(Last().caption, "");
  EXPECT_EQ(Last().icon, MessageIcon::kError);
  ShowCompletion(session_.Ui());
  EXPECT_EQ(Last().text, "Installation Complete!");
  EXPECT_EQ(Last().caption, "Installation");
  EXPECT_EQ(Last().icon, MessageIcon::kInformation);
}

// A name is used when it has 4 to 80 characters. The rows sit on both sides of each limit: 3 and
// 4, 80 and 81.
TEST_F(MessagesTest, ExitQuestionNamesTheProductOnlyWhenItsNameIsUsable) {
  const std::string neutral = "Are you sure you want to exit the Installation?";
  const std::string longest(80, 'n');
  struct Case {
    std::string name;
    std::uint16_t id;
    std::string question;
  } cases[] = {
      {"Abc", kStringExitNeutral, neutral},
      {"Abcd", kStringExitNamed, "Are you sure you want to exit the Abcd Installation?"},
      {longest, kStringExitNamed,
       "Are you sure you want to exit the " + longest + " Installation?"},
      {longest + "n", kStringExitNeutral, neutral},
  };
  for (const Case& c : cases) {
    SetAppName(c.name);
    // Reset for each row, so that the flag found set below comes from this row's Yes.
    session_.exitConfirmed = false;
    // The answer is tied to the string id the row expects.
    ui_.AnswerBox(c.id, MBID_YES);
    EXPECT_EQ(ConfirmExit(session_.ui, 0, ExitQuestionOf(session_)), 1) << c.name;
    EXPECT_TRUE(session_.exitConfirmed);
    EXPECT_EQ(Last().textId, c.id);
    EXPECT_EQ(Last().text, c.question);
    EXPECT_EQ(Last().caption, "Installation");
    EXPECT_EQ(Last().buttons, MessageButtons::kYesNo);
    EXPECT_EQ(Last().icon, MessageIcon::kQuestion);
  }
}

// A dialog whose procedure places itself and then records where it is.
class PlacedDialog : public WindowProcedure {
 public:
  PlacedDialog(Session& session, bool center) : session_(session), center_(center) {}
  MResult Handle(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2) override {
    if (msg == WM_INITDLG) {
      if (center_) {
        CenterDialog(session_.ui, dialog);
      } else {
        PlaceDialog(session_.ui, dialog);
        SetDialogTitle(session_.Ui(), dialog);
      }
      where = session_.ui.WindowRect(dialog);
      title = session_.ui.WindowText(dialog);
      session_.ui.DismissDialog(dialog, 1);
      return 1;
    }
    return session_.ui.DefaultProc(dialog, msg, mp1, mp2);
  }
  Rect where;
  std::string title;

 private:
  Session& session_;
  bool center_;
};

TEST_F(MessagesTest, PhaseDialogsSitBottomRightUnlessTooWideAndPromptsAreCentred) {
  // A dialog fits when its width leaves the margin free on both sides, at most 1000 - 2 * 25 = 950
  // pixels. A width of 900 then starts at 1000 - 900 - 25 = 75, while 960 is too wide and starts
  // at (1000 - 960) / 2 = 20. The centred prompt is 200 by 100 pixels, which gives 400 and 250.
  MakeMainWindow(1000, 600);  // margin m = 1001 / 40 = 25
  constexpr ControlTemplate kButton[] = {{1, ControlKind::kPushButton, "OK", 1, 1, 20, 10, kDefault}};
  struct Case {
    int cxUnits;  // 2 pixels a unit
    bool center;
    int x, y;
  } cases[] = {
      {480, false, 20, 0},   // 960 > 1000 - 50: centred
      {450, false, 75, 0},   // 900 fits: m from the right edge
      {475, false, 25, 0},   // 950 fits exactly between the margins
      {100, true, 400, 250},
  };
  for (const Case& c : cases) {
    DialogTemplate tmpl{900, "Install", 5, 5, c.cxUnits, 50, true, kButton};
    PlacedDialog proc(session_, c.center);
    ASSERT_EQ(ui_.RunDialog(session_.mainClient, tmpl, proc, nullptr), 1);
    EXPECT_EQ(proc.where.left, c.x) << c.cxUnits;
    EXPECT_EQ(proc.where.bottom, c.y) << c.cxUnits;
    EXPECT_EQ(proc.where.Width(), 2 * c.cxUnits);  // only moved
    // Only the PlaceDialog branch sets a title, which replaces the template's "Install".
    if (!c.center) {
      EXPECT_EQ(proc.title, "Spreadsheet Setup");
    }
  }
}

TEST_F(MessagesTest, NoToTheExitQuestionReturnsToTheDefaultButton) {
  MakeMainWindow(1000, 600);
  constexpr ControlTemplate kControls[] = {
      {100, ControlKind::kEntryField, "", 1, 30, 50, 10, kTabStop},
      {1, ControlKind::kPushButton, "Go", 1, 1, 20, 10, kDefault},
      {2, ControlKind::kPushButton, "Cancel", 30, 1, 20, 10, 0},
  };
  DialogTemplate tmpl{901, "Install", 5, 5, 100, 50, true, kControls};
  class Proc : public WindowProcedure {
   public:
    explicit Proc(Session& s) : s_(s) {}
    MResult Handle(Hwnd d, std::uint32_t msg, MParam mp1, MParam mp2) override {
      if (msg == WM_INITDLG) {
        // The focus starts on the entry field, so finding it on button 1 afterwards shows that
        // answering No moved it.
        s_.ui.SetFocus(s_.ui.ControlOf(d, 100));
        answer = ConfirmExit(s_.ui, d, ExitQuestionOf(s_));
        // FocusWindow belongs to the scripted interface, hence the cast. It has to be asked before
        // the dialog is dismissed.
        focusId = s_.ui.IdOf(static_cast<testing::ScriptedUi&>(s_.ui).FocusWindow());
        s_.ui.DismissDialog(d, 1);
        return 1;
      }
      return s_.ui.DefaultProc(d, msg, mp1, mp2);
    }
    // Neither start value is an expected result, so a procedure that never ran fails the checks.
    int answer = -1;
    std::uint16_t focusId = 0;
    Session& s_;
  } proc(session_);
  ui_.AnswerBox(kStringExitNamed, MBID_NO);
  ui_.RunDialog(session_.mainClient, tmpl, proc, nullptr);
  EXPECT_EQ(proc.answer, 0);
  EXPECT_FALSE(session_.exitConfirmed);
  EXPECT_EQ(proc.focusId, 1);
}

}  // namespace
}  // namespace varno
