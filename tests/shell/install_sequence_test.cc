/*
 * Runs RunInstallSequence against a scripted front end: a test queues its dialog presses and
 * message-box answers first, makes the call, then reads back what happened. The evidence is the
 * return value (1 for a completed installation, 0 otherwise), the dialogs in the order they
 * started, the boxes shown and the files on drive C:. The fixture sets up what the sequence
 * expects to find: source files, a loaded script, a source directory and an open main window.
 */
#include "shell/install_sequence.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "resources/dialog_ids.h"
#include "resources/string_ids.h"
#include "shell/main_window.h"
#include "shell/program.h"
#include "support/sample_script.h"
#include "support/session_fixture.h"

namespace varno {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedUi;
using testing::SessionTest;
using Ids = std::vector<std::uint16_t>;

// The sequence with the main window up, as the program runs it.
class InstallSequenceTest : public SessionTest {
 protected:
  void SetUp() override {
    for (const char* name : {"PROG.EXE", "HELP.TXT", "EXTRA.DAT", "TOOLS.DAT"}) {
      testing::WriteHostFile(SourceDir() + "/" + name, std::string("data of ") + name);
    }
    // A fatal failure here ends SetUp, and the test body is then skipped.
    ASSERT_TRUE(LoadScript(testing::kSampleScript));
    SetSourceDirectory(session_, SourceDir());
    // The sequence is called directly here, so the fixture itself has to make the window and store
    // its client in the session.
    session_.mainClient = ui_.CreateMainWindow(&window_);
    ui_.SetMainFrame(session_.mainClient,
                     MainFrameRect(ui_.ScreenSize(), ui_.DefaultFontMetrics(), ui_.TitleBarHeight()));
  }
  MainWindow window_{session_.ui, session_.script};
};

TEST_F(InstallSequenceTest, LeavingAtTheDestinationSaysNothingMoreAndKeepsTheComment) {
  ui_.Press(DestinationIds::kDialog, DestinationIds::kCancel);
  ui_.AnswerBox(kStringExitNamed, MBID_YES);
  EXPECT_EQ(RunInstallSequence(session_), 0);
  EXPECT_EQ(ui_.dialogsStarted, Ids{DestinationIds::kDialog});
  EXPECT_EQ(ui_.BoxIds(), Ids{kStringExitNamed});
  EXPECT_NE(window_.commentBox(), 0u);  // never removed
  // A new window reports -1, so 0 shows that comment group 0 was displayed before the user left.
  EXPECT_EQ(window_.currentComment(), 0);
}

TEST_F(InstallSequenceTest, LeavingInTheComponentsNeverCopies) {
  ui_.Press(DestinationIds::kDialog, DestinationIds::kContinue);
  ui_.Press(ComponentsIds::kDialog, ComponentsIds::kCancel);
  ui_.AnswerBox(kStringExitNamed, MBID_YES);
  EXPECT_EQ(RunInstallSequence(session_), 0);
  // The extra parentheses keep the macro from splitting the list at its comma.
  EXPECT_EQ(ui_.dialogsStarted, (Ids{DestinationIds::kDialog, ComponentsIds::kDialog}));
  EXPECT_EQ(ui_.BoxIds(), Ids{kStringExitNamed});
  EXPECT_EQ(window_.commentBox(), 0u);  // removed after the phases
  // No path was typed, so the files would have gone to the script's own destination, SHEET.
  EXPECT_FALSE(fs::exists(OnC("SHEET/PROG.EXE")));
}

TEST_F(InstallSequenceTest, EndingWithoutTheExitQuestionShowsInstallInterrupt) {
  // The components dialog gets no answer: the front end gives up, which
  // ends it with 0 as if it failed.
  ui_.Press(DestinationIds::kDialog, DestinationIds::kContinue);
  EXPECT_EQ(RunInstallSequence(session_), 0);
  EXPECT_EQ(ui_.dialogsStarted, (Ids{DestinationIds::kDialog, ComponentsIds::kDialog}));
  ASSERT_EQ(ui_.BoxIds(), Ids{kStringInterrupt});
  EXPECT_EQ(ui_.boxes[0].box.text, "Install interrupt");
  EXPECT_EQ(ui_.boxes[0].box.caption, "Warning !");
}

TEST_F(InstallSequenceTest, FailedCopyShowsItsErrorThenInstallInterrupt) {
  ui_.Press(DestinationIds::kDialog, DestinationIds::kContinue);
  // The refusal is switched on inside the components dialog's handler, so the destination step
  // still meets a drive that accepts files.
  ui_.OnDialog(ComponentsIds::kDialog, [this](ScriptedUi& ui, Hwnd d) {
    host_.refuseNewFiles = true;  // the destination drive now refuses files
    ui.UserPress(d, ComponentsIds::kInstall);
  });
  EXPECT_EQ(RunInstallSequence(session_), 0);
  EXPECT_EQ(std::count(ui_.dialogsStarted.begin(), ui_.dialogsStarted.end(), WorkplaceIds::kDialog),
            0);
  ASSERT_FALSE(ui_.boxes.empty());
  EXPECT_EQ(ui_.boxes.back().box.textId, kStringInterrupt);
}

// Both rounds share one session, so the records and the workplace request are cleared first. Each
// round installs into its own directory, NO for answer 2 and YES for answer 1, so files left by
// the first cannot satisfy the second's checks.
TEST_F(InstallSequenceTest, CompletesWhenTheDesktopQuestionIsAnsweredEitherWay) {
  for (std::uint16_t answer : {2, 1}) {
    ui_.dialogsStarted.clear();
    ui_.boxes.clear();
    session_.workplaceRequest.reset();
    std::string where = answer == 1 ? "YES" : "NO";
    ui_.TypeAndPress(DestinationIds::kDialog, DestinationIds::kPathField, "C:\\" + where,
                     DestinationIds::kContinue);
    ui_.Press(ComponentsIds::kDialog, ComponentsIds::kInstall);
    ui_.Press(WorkplaceIds::kDialog, answer);
    EXPECT_EQ(RunInstallSequence(session_), 1);
    EXPECT_EQ(ui_.dialogsStarted, (Ids{DestinationIds::kDialog, ComponentsIds::kDialog,
                                       CopyProgressIds::kDialog, WorkplaceIds::kDialog}));
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes.front().box.text;
    EXPECT_TRUE(fs::exists(OnC(where + "/PROG.EXE")));
    EXPECT_TRUE(fs::exists(OnC(where + "/EXTRA.DAT")));
    EXPECT_EQ(session_.workplaceRequest != nullptr, answer == 1);
  }
}

}  // namespace
}  // namespace varno
