/*
 * Tests how a typed destination is checked, created and stored, both by calling AcceptDestination
 * directly and through the dialog that ChooseDestination runs. AcceptDestination normalizes the
 * text in place, makes the directory and its letter-keyed subdirectories, and tries a probe file;
 * a failure at any of these steps returns 0 and shows a message of its own. Most tests run on an
 * in-memory host whose faults and access log they control, while the last uses a real host with a
 * disk image as a drive. User input is scripted before the call, because ChooseDestination returns
 * only once its dialog is over.
 */
#include "media/destination.h"

#include <gtest/gtest.h>

#include "host/posix_host.h"
#include "images/fat_image_writer.h"
#include "resources/dialog_ids.h"
#include "resources/string_ids.h"
#include "script/script_model.h"
#include "support/host_files.h"
#include "support/memory_session_fixture.h"
#include "support/sample_script.h"
#include "session/session.h"
#include "support/session_fixture.h"

namespace varno {
namespace {

using testing::kSampleScript;
using testing::MemorySessionTest;
using testing::SessionTest;

// What the install sequence gives the destination of a session.
DestinationContext DestinationOf(Session& session) {
  // The script is passed as a plain pointer and stays owned by the session, so the context is
  // built anew for a call and must not outlive the session or a change of its script.
  return {.ui = session.Ui(),
          .script = session.script.get(),
          .host = session.host,
          .answers = session.answers,
          .lastMessage = session.lastMessage,
          .exit = ExitQuestionOf(session),
          .log = session.log,
          .report = session.report};
}

class DestinationTest : public MemorySessionTest {
 protected:
  // The script supplies the default destination, C:\SHEET, and the keyed subdirectory SAMPLES that
  // the tests below look for.
  void SetUp() override { ASSERT_TRUE(LoadScript(kSampleScript)); }
  bool IsDir(std::string_view path) const { return memory_.HasDirectory(path); }
};

// Drives that only the real host has (an image).
class DestinationOnDiskTest : public SessionTest {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadScript(kSampleScript)); }
};

TEST_F(DestinationTest, AcceptsAndRefusesTypedTexts) {
  struct Case {
    const char* typed;
    // Set on the host before the call; it decides whether blanks are allowed in the name.
    FileSystemKind kind;
    const char* normal;  // null: refused with message 22
  } cases[] = {
      {"c:\\prog", FileSystemKind::kHpfs, "C:\\PROG"},
      {"  C:\\PROG2\\  ", FileSystemKind::kHpfs, "C:\\PROG2"},
      {"C:\\MY PROG", FileSystemKind::kHpfs, "C:\\MY PROG"},
      {"C:\\MY PROG", FileSystemKind::kFat, nullptr},
      {"C:\\FATPROG", FileSystemKind::kFat, "C:\\FATPROG"},
      {"C:PROG", FileSystemKind::kHpfs, nullptr},
      {"\\PROG", FileSystemKind::kHpfs, nullptr},
      {"C:", FileSystemKind::kHpfs, nullptr},
      {"E:\\PROG", FileSystemKind::kHpfs, nullptr},  // E: is not mapped
      {"", FileSystemKind::kHpfs, nullptr},
  };
  for (const Case& c : cases) {
    // Boxes and accesses pile up over the rows, so both are emptied before a row is judged. The
    // directories stay: C:\MY PROG already exists when the FAT row refuses it, so it is the name
    // that is refused.
    ui_.boxes.clear();
    memory_.accesses.clear();
    host_.kind = c.kind;
    // A copy, because an accepted text is rewritten in place.
    std::string text = c.typed;
    int accepted = AcceptDestination(DestinationOf(session_), text);
    if (c.normal) {
      EXPECT_EQ(accepted, 1) << c.typed;
      EXPECT_EQ(text, c.normal) << c.typed;
      EXPECT_TRUE(ui_.boxes.empty()) << c.typed;
    } else {
      EXPECT_EQ(accepted, 0) << c.typed;
      // ASSERT, because the lines below index the first box.
      ASSERT_EQ(ui_.BoxIds(), std::vector<std::uint16_t>{kStringInvalidName}) << c.typed;
      EXPECT_EQ(ui_.boxes[0].box.text,
                "Please enter a valid directory name, with drive letter and full path.  "
                "Example: C:\\QV");
      EXPECT_EQ(ui_.boxes[0].box.caption, "Error !");
      EXPECT_EQ(ui_.boxes[0].box.icon, MessageIcon::kError);
      // A refused text makes nothing: no directory of a name the drive
      // does not take.
      EXPECT_EQ(memory_.accesses, std::vector<std::string>{}) << c.typed;
    }
  }
  EXPECT_TRUE(IsDir("C:\\PROG"));
  EXPECT_TRUE(IsDir("C:\\MY PROG"));
}

TEST_F(DestinationTest, CreatesTheChainAndOnlyTheLetterKeyedSubdirectories) {
  std::string text = "D:\\NEW\\DEEP\\DIR";
  ASSERT_EQ(AcceptDestination(DestinationOf(session_), text), 1);
  // One directory at the bottom proves the chain above it: NEW, DEEP and DIR had to be made first.
  EXPECT_TRUE(IsDir("D:\\NEW\\DEEP\\DIR\\SAMPLES"));
  EXPECT_FALSE(memory_.Exists("D:\\NEW\\DEEP\\DIR\\SHARED"));  // key 2 is not created here
  EXPECT_FALSE(memory_.Exists("D:\\NEW\\DEEP\\DIR\\a"));       // the probe is removed
}

TEST_F(DestinationTest, DriveRootNeedsNothingAndTakesTheSubdirectoriesDirectly) {
  std::string text = "C:\\";
  ASSERT_EQ(AcceptDestination(DestinationOf(session_), text), 1);
  // The root keeps its backslash, while other destinations lose a trailing one. The subdirectory
  // must still join with a single backslash, giving C:\SAMPLES.
  EXPECT_EQ(text, "C:\\");
  EXPECT_TRUE(IsDir("C:\\SAMPLES"));
  EXPECT_FALSE(memory_.Exists("C:\\a"));
}

TEST_F(DestinationTest, KeyWithEmptyPathNamesTheDestinationItself) {
  ScriptModel& script = *session_.script;
  // Adds a letter key to the loaded script. Its strings go into the model's own pool, and the
  // count is raised along with the record so that the new entry is seen.
  script.directories[script.directoryCount++] =
      DirectoryRecord{script.AddPoolString("B"), script.AddPoolString(""), 0};
  std::string text = "C:\\PROG";
  EXPECT_EQ(AcceptDestination(DestinationOf(session_), text), 1);
  // An empty path leads to the destination, which exists by then; that must not be reported as a
  // subdirectory that could not be made.
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(DestinationTest, ExistingProbeFileStaysUntouched) {
  // The probe's name is a, so this file sits exactly where the probe would go.
  memory_.AddFile("C:\\PROG\\a", "keep me");
  std::string text = "C:\\PROG";
  ASSERT_EQ(AcceptDestination(DestinationOf(session_), text), 1);
  ASSERT_NE(memory_.Contents("C:\\PROG\\a"), nullptr);
  EXPECT_EQ(*memory_.Contents("C:\\PROG\\a"), "keep me");
  // The contents alone would not show a file that was deleted or created again with the same
  // bytes, so the access log is searched too.
  for (const std::string& access : memory_.accesses) {
    EXPECT_NE(access, "create C:\\PROG\\a");
    EXPECT_NE(access, "delete C:\\PROG\\a");
  }
}

TEST_F(DestinationTest, ReportsWhatCouldNotBeCreatedOrWritten) {
  // Nothing can be created: the destination itself fails (21).
  host_.FailOperation(1, HostError::kWriteProtect, /*sticky=*/true);
  std::string text = "C:\\PROG";
  EXPECT_EQ(AcceptDestination(DestinationOf(session_), text), 0);
  ASSERT_EQ(ui_.BoxIds(), std::vector<std::uint16_t>{kStringParentDirectory});
  EXPECT_EQ(ui_.boxes[0].box.text,
            "Install is unable to create the parent directory 'C:\\PROG'.  Please choose a "
            "different directory, or check your hard disk.");
  // The fault is sticky and would make the next stage fail with the first message again.
  host_.ClearFault();

  // The directories exist but no file can be made there (36).
  ui_.boxes.clear();
  // With both the destination and its subdirectory in place, the probe file is the only thing left
  // that can fail.
  memory_.AddDirectory("C:\\PROG\\SAMPLES");
  host_.refuseNewFiles = true;
  EXPECT_EQ(AcceptDestination(DestinationOf(session_), text), 0);
  ASSERT_EQ(ui_.BoxIds(), std::vector<std::uint16_t>{kStringNoAccess});
  EXPECT_EQ(ui_.boxes[0].box.text, "Sub-directory 'C:\\PROG' must have read and write access");
  // Lifted again, so that the last stage fails only because of the file in the subdirectory's
  // place.
  host_.refuseNewFiles = false;

  // A file where a keyed subdirectory belongs (19).
  ui_.boxes.clear();
  memory_.AddFile("C:\\OTHER\\SAMPLES", "a file");
  text = "C:\\OTHER";
  EXPECT_EQ(AcceptDestination(DestinationOf(session_), text), 0);
  ASSERT_EQ(ui_.BoxIds(), std::vector<std::uint16_t>{kStringSubdirectory});
  EXPECT_NE(ui_.boxes[0].box.text.find("'C:\\OTHER\\SAMPLES'"), std::string::npos);
}

TEST_F(DestinationTest, DialogOffersTheDefaultKeepsOpenOnErrorsAndStoresTheResult) {
  std::string offered;
  // The two handlers are two visits to one dialog. The first presses Continue on a path without a
  // backslash, which brings up the message; the second finds the dialog still open and gives a
  // good path.
  ui_.OnDialog(DestinationIds::kDialog, [&](testing::ScriptedUi& ui, Hwnd d) {
    offered = ui.WindowText(ui.ControlOf(d, DestinationIds::kPathField));
    ui.UserSetText(ui.ControlOf(d, DestinationIds::kPathField), "C:PROG");
    ui.UserPress(d, DestinationIds::kContinue);
  });
  ui_.OnDialog(DestinationIds::kDialog, [](testing::ScriptedUi& ui, Hwnd d) {
    EXPECT_EQ(ui.FocusWindow(), ui.ControlOf(d, DestinationIds::kPathField));  // back in the field
    ui.UserSetText(ui.ControlOf(d, DestinationIds::kPathField), "c:\\sheet2\\");
    ui.UserPress(d, DestinationIds::kContinue);
  });
  EXPECT_EQ(ChooseDestination(DestinationOf(session_)), 1);
  EXPECT_EQ(offered, "C:\\SHEET");
  EXPECT_EQ(ui_.BoxIds(), std::vector<std::uint16_t>{kStringInvalidName});
  EXPECT_EQ(session_.script->GetDestinationDirectory(), "C:\\SHEET2");
}

TEST_F(DestinationTest, DialogOffersTheDefaultUpToItsFirstBlank) {
  // The blank cuts the offer to C:\MY. Since the user presses Continue without typing, the
  // shortened path is also what gets stored.
  session_.script->SetDestinationDirectory("C:\\MY PROG");
  std::string offered;
  ui_.OnDialog(DestinationIds::kDialog, [&](testing::ScriptedUi& ui, Hwnd d) {
    offered = ui.WindowText(ui.ControlOf(d, DestinationIds::kPathField));
    ui.UserPress(d, DestinationIds::kContinue);
  });
  EXPECT_EQ(ChooseDestination(DestinationOf(session_)), 1);
  EXPECT_EQ(offered, "C:\\MY");
  EXPECT_EQ(session_.script->GetDestinationDirectory(), "C:\\MY");
}

TEST_F(DestinationTest, DialogShowsTheExplanationAndLeavesOnlyAfterYes) {
  std::string explanation, title;
  ui_.OnDialog(DestinationIds::kDialog, [&](testing::ScriptedUi& ui, Hwnd d) {
    explanation = ui.WindowText(ui.ControlOf(d, DestinationIds::kExplanation));
    title = ui.WindowText(d);
    ui.UserPress(d, DestinationIds::kCancel);
  });
  // The first Cancel is answered with No, so the dialog goes on and takes the second Cancel; only
  // the Yes to that one ends it.
  ui_.AnswerBox(kStringExitNamed, MBID_NO);
  ui_.Press(DestinationIds::kDialog, DestinationIds::kCancel);
  ui_.AnswerBox(kStringExitNamed, MBID_YES);
  EXPECT_EQ(ChooseDestination(DestinationOf(session_)), 0);
  // The answer reaches the session through the exit question that DestinationOf puts into the
  // context.
  EXPECT_TRUE(session_.exitConfirmed);
  EXPECT_EQ(title, "Spreadsheet Setup");
  EXPECT_EQ(explanation,
            "Install files for Spreadsheet into the following directory, which it will create "
            "on your hard disk. If you want to install the files into a different directory "
            "and/or drive, type the name of the directory in the space below. Click Continue "
            "to begin the installation.");
  EXPECT_EQ(ui_.BoxIds(), (std::vector<std::uint16_t>{kStringExitNamed, kStringExitNamed}));
  // Leaving the dialog stores nothing, so the script's default is still there.
  EXPECT_EQ(session_.script->GetDestinationDirectory(), "C:\\SHEET");
}

TEST_F(DestinationOnDiskTest, AnImageDriveIsNoDestination) {
  std::vector<FatImageFile> tree{FatImageFile{"PROG", true, "", 0, false, {}}};
  std::string image;
  const Problem built = BuildFatImage(tree, FatImageOptions{}, &image);
  ASSERT_TRUE(built.ok()) << built.message();
  const std::string imagePath = scratch_.root() / "disk.img";
  testing::WriteHostFile(imagePath, image);
  DriveMap drives = scratch_.Drives();
  // Drive 1 is A:, the letter typed in the rows below.
  drives.SetImage(1, imagePath);
  PosixHost host(drives);
  Session session(ui_, host);
  // The new session takes over the script that SetUp loaded, which leaves session_ without one;
  // from here on only the new session may be used.
  session.script = std::move(session_.script);

  // These paths pass the name check, so the message tells how far the call got: to the
  // subdirectory where the directory exists, or only to the directory itself where it does not.
  struct Case {
    const char* typed;
    std::uint16_t message;
  } cases[] = {
      {"A:\\", kStringSubdirectory},        // its keyed subdirectory cannot be made
      {"A:\\PROG", kStringSubdirectory},    // nor in an existing directory
      {"A:\\NEW", kStringParentDirectory},  // nor a new directory
  };
  for (const Case& c : cases) {
    ui_.boxes.clear();
    std::string text = c.typed;
    EXPECT_EQ(AcceptDestination(DestinationOf(session), text), 0) << c.typed;
    EXPECT_EQ(ui_.BoxIds(), std::vector<std::uint16_t>{c.message}) << c.typed;
  }
  // The failed attempts must not have changed a byte of the image.
  EXPECT_EQ(testing::ReadHostFile(imagePath), image);
}

}  // namespace
}  // namespace varno
