/*
 * Drives RunInstaller from finding the script to starting the product's own program. A test writes
 * VEVEDA2.INF to the source directory, points the session at it with SetSourceDirectory, queues
 * the user's answers and then runs. SetSourceDirectory has to come before the run, because the
 * script is looked up under the directory it stores. The results are read from the return value,
 * the recorded boxes, the programs the host was asked to start and its default drive.
 */
#include "shell/program.h"

#include <gtest/gtest.h>

#include "resources/dialog_ids.h"
#include "resources/string_ids.h"
#include "support/sample_script.h"
#include "support/session_fixture.h"

namespace varno {
namespace {

using testing::SessionTest;
using Ids = std::vector<std::uint16_t>;

class ProgramTest : public SessionTest {
 protected:
  // Appends `execSection` to the sample script, so an empty string leaves the sample unchanged. It
  // also sets the session's source directory.
  void WriteProduct(const std::string& execSection) {
    for (const char* name : {"PROG.EXE", "HELP.TXT", "EXTRA.DAT", "TOOLS.DAT"}) {
      testing::WriteHostFile(SourceDir() + "/" + name, "data");
    }
    testing::WriteHostFile(SourceDir() + "/VEVEDA2.INF",
                       std::string(testing::kSampleScript) + execSection);
    SetSourceDirectory(session_, SourceDir());
  }
  // Answers for a default installation without desktop objects.
  void AnswerDefaults() {
    ui_.Press(DestinationIds::kDialog, DestinationIds::kContinue);
    ui_.Press(ComponentsIds::kDialog, ComponentsIds::kInstall);
    ui_.Press(WorkplaceIds::kDialog, WorkplaceIds::kNo);
  }
};

TEST_F(ProgramTest, SourceDirectoryKeepsItsTypedFormAndGainsABackslashForTheScript) {
  SetSourceDirectory(session_, "A:");
  EXPECT_EQ(session_.sourceDirectory, "A:");
  EXPECT_EQ(session_.scriptDirectory, "A:\\");
  SetSourceDirectory(session_, "A:\\");
  EXPECT_EQ(session_.scriptDirectory, "A:\\");
  // An empty directory gains no separator, so the script is then looked up by its bare name, as
  // the second case of the next test shows.
  SetSourceDirectory(session_, "");
  EXPECT_EQ(session_.scriptDirectory, "");
  // A host directory is joined the host's way.
  SetSourceDirectory(session_, "/media/disk1");
  EXPECT_EQ(session_.sourceDirectory, "/media/disk1");
  EXPECT_EQ(session_.scriptDirectory, "/media/disk1/");
  SetSourceDirectory(session_, "/media/disk1/");
  EXPECT_EQ(session_.scriptDirectory, "/media/disk1/");
}

TEST_F(ProgramTest, ScriptThatCannotBeLoadedEndsTheRunWithZero) {
  struct Case {
    const char* source;
    std::uint16_t id;
    const char* text;
  } cases[] = {
      {"A:", kStringNotFound, "'A:\\VEVEDA2.INF' not found"},
      {"", kStringNotFound, "'VEVEDA2.INF' not found"},
  };
  for (const Case& c : cases) {
    ui_.boxes.clear();
    SetSourceDirectory(session_, c.source);
    EXPECT_EQ(RunInstaller(session_), 0);
    ASSERT_EQ(ui_.BoxIds(), Ids{c.id});
    EXPECT_EQ(ui_.boxes[0].box.text, c.text);
    EXPECT_EQ(ui_.boxes[0].box.caption, "Error !");
    EXPECT_EQ(ui_.MainClient(), 0u);  // no main window was made
  }
  ui_.boxes.clear();
  // A script that exists but is empty gets a different box from a missing one, and no model is
  // left in the session.
  testing::WriteHostFile(SourceDir() + "/VEVEDA2.INF", "");
  SetSourceDirectory(session_, SourceDir());
  EXPECT_EQ(RunInstaller(session_), 0);
  EXPECT_EQ(ui_.BoxIds(), Ids{kStringBadScript});
  EXPECT_EQ(session_.script, nullptr);
}

// A window system that cannot make the main window.
class NoMainWindowUi : public testing::ScriptedUi {
 public:
  Hwnd CreateMainWindow(WindowProcedure* client) override {
    (void)client;
    // A zero handle means that no window was made.
    return 0;
  }
};

// Without a main window nothing is installed, and the result says so (the
// installer of old answered 1, "installed", here).
TEST_F(ProgramTest, AMainWindowThatCannotBeMadeEndsTheRunNotInstalled) {
  WriteProduct("");
  NoMainWindowUi ui;
  // The fixture's session is tied to ui_, so this test builds its own around the failing front end
  // and shares only the host.
  Session session(ui, host_);
  SetSourceDirectory(session, SourceDir());
  EXPECT_EQ(RunInstaller(session), 0);
  // A single box also shows that the run stopped there, with no further message such as the
  // interrupt warning.
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].box.text, "Failed to create main window.");
}

TEST_F(ProgramTest, CompletedInstallationStartsTheExecProgramAfterTheCompletionBox) {
  // `%0%` becomes the installed directory C:\SHEET, and only the first two words after the program
  // are passed on: "/x y z" arrives as "/x y".
  WriteProduct("[exec]\n%0%\\prog.exe /x y z\n");
  AnswerDefaults();
  // Drives count from A: as 1, so the run starts on D: and the later check for 3 can tell that it
  // moved to C:.
  host_.SetDefaultDrive(4);
  std::size_t boxesAtStart = 0;
  // The box count is taken at the moment of starting, since the final records alone could not show
  // which came first.
  host_.onStart = [&] { boxesAtStart = ui_.boxes.size(); };
  EXPECT_EQ(RunInstaller(session_), 1);
  ASSERT_EQ(host_.started.size(), 1u);
  EXPECT_EQ(host_.started[0].path, "C:\\SHEET\\prog.exe");
  EXPECT_EQ(host_.started[0].parameters, "/x y");
  EXPECT_EQ(ui_.BoxIds(), Ids{kStringComplete});
  EXPECT_EQ(boxesAtStart, 1u);  // the completion box came first
  EXPECT_EQ(host_.DefaultDrive(), 3);  // back on C:
  EXPECT_EQ(session_.mainClient, 0u);
}

// The default drive moves to C: even when there is no program to start.
TEST_F(ProgramTest, NoProgramStartsWithoutExecOrWhenTheUserLeft) {
  WriteProduct("");
  AnswerDefaults();
  host_.SetDefaultDrive(4);
  EXPECT_EQ(RunInstaller(session_), 1);
  EXPECT_TRUE(host_.started.empty());
  EXPECT_EQ(host_.DefaultDrive(), 3);
}

// Window managers and task bars show the frame's title: the product's title
// as the window paints it (without the first comma), set before the window
// is shown.
TEST_F(ProgramTest, MainFrameIsTitledAsTheWindowPaintsIt) {
  struct Case {
    const char* appName;
    const char* title;
  } cases[] = {
      {"Spreadsheet", "Spreadsheet Installation"},
      {"Spreadsheet, Deluxe, Plus", "Spreadsheet Deluxe, Plus Installation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appName);
    std::string script = testing::kSampleScript;
    const std::string line = "APPNAME,Spreadsheet\n";
    // The name is written in quotes because its commas would otherwise separate fields.
    script.replace(script.find(line), line.size(),
                   std::string("APPNAME,\"") + c.appName + "\"\n");
    testing::WriteHostFile(SourceDir() + "/VEVEDA2.INF", script);
    SetSourceDirectory(session_, SourceDir());
    // These markers tell a frame that was never shown, or a dialog that never opened, from one
    // with an empty title.
    std::string titleWhenShown = "(never shown)";
    std::string titleAtDialog = "(no dialog)";
    // Both handlers refer to this round's local strings, so each round has to install them anew.
    ui_.onFrameShown = [&](Hwnd frame) { titleWhenShown = ui_.WindowText(frame); };
    ui_.OnDialog(DestinationIds::kDialog, [&](testing::ScriptedUi& ui, Hwnd dialog) {
      // MainClient gives the client window, while the title belongs to the frame, its parent.
      titleAtDialog = ui.WindowText(ui.ParentOf(ui.MainClient()));
      // Cancelling once the title is read ends the run before any copying, so the script is the
      // only source file needed.
      ui.UserPress(dialog, DestinationIds::kCancel);
    });
    ui_.AnswerBox(kStringExitNamed, MBID_YES);
    EXPECT_EQ(RunInstaller(session_), 0);
    EXPECT_EQ(titleWhenShown, c.title);
    EXPECT_EQ(titleAtDialog, c.title);
  }
}

// The script does name a program here, so the empty start list comes from the user leaving. After
// a confirmed exit no interrupt box follows.
TEST_F(ProgramTest, LeftInstallationNeverStartsTheProgram) {
  WriteProduct("[exec]\nC:\\SHEET\\prog.exe\n");
  ui_.Press(DestinationIds::kDialog, DestinationIds::kCancel);
  ui_.AnswerBox(kStringExitNamed, MBID_YES);
  EXPECT_EQ(RunInstaller(session_), 0);
  EXPECT_TRUE(host_.started.empty());
  EXPECT_EQ(ui_.BoxIds(), Ids{kStringExitNamed});
}

}  // namespace
}  // namespace varno
