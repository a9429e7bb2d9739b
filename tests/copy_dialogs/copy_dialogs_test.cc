// What the copy's dialogs show and how their answers steer the copy: the
// disk prompt and the verification question, the Drive Problem dialog, the
// overwrite question, and the copy dialog's counters and bar.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "install_fixture.h"
#include "resources/dialog_ids.h"
#include "resources/string_ids.h"

namespace varno::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

std::string TextOf(HookedSilentFrontEnd& ui, Hwnd dialog, std::uint16_t id) {
  return ui.WindowText(ui.ControlOf(dialog, id));
}

// The second disk is not in B: when the prompt is first answered; Cancel at
// the verification question brings the prompt back with the typed place, and
// a Cancel there answered No keeps it open and the copy alive.
TEST_F(InstallTest, TheDiskPromptShowsTheDiskAndKeepsTheTypedPlace) {
  WriteHostFile(Disk1() + "/ONE.TXT", "disk one");
  WriteHostFile(Disk2() + "/TWO.TXT", "disk two");
  fs::rename(Disk2(), root_ + "/outside");
  const std::string script = std::string(kScriptHead) + R"(0,R,0,,ONE.TXT,,,,1
1,R,0,,TWO.TXT,,,,1
)";
  struct Shown {
    std::string label, place, note;
  };
  std::vector<Shown> prompts;
  std::vector<std::string> boxes;
  const int code = Install(
      script,
      "dialog 100\n type 100 \"B:\"\n press 1\nbox 60 cancel\n"
      "dialog 100\n press 2\nbox 118 no\ndialog 100\n press 1\n",
      {},
      [&](const MessageBoxRequest& box) {
        boxes.push_back(std::to_string(box.textId) + " " + box.text);
        if (box.textId == kStringExitNamed) fs::rename(root_ + "/outside", Disk2());
      },
      [&](HookedSilentFrontEnd& ui, Hwnd dialog, std::uint16_t id, InstallHost&) {
        if (id != DiskPromptIds::kDialog) return;
        const WindowData* d = ui.Find(dialog);
        prompts.push_back({TextOf(ui, dialog, DiskPromptIds::kDiskLabel),
                           TextOf(ui, dialog, DiskPromptIds::kPlaceField), d ? d->note : ""});
      });
  ASSERT_EQ(code, 1) << err_.str();
  EXPECT_EQ(ReadHostFile(OnC("GADGET/TWO.TXT")), "disk two");

  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0].label, "Gadget Disk 2");
  EXPECT_EQ(prompts[0].place, "A:");  // the source location
  EXPECT_THAT(prompts[0].note, HasSubstr("A:\\TWO.TXT"));
  EXPECT_EQ(prompts[1].place, "B:");  // what the user typed
  EXPECT_THAT(prompts[1].note, HasSubstr("B:\\TWO.TXT"));
  ASSERT_GE(boxes.size(), 2u);
  EXPECT_EQ(boxes[0],
            "60 Please verify that the Gadget Disk 2 is in drive B.  Click OK to continue, or "
            "Cancel to change disk location.");
  EXPECT_THAT(boxes[1], HasSubstr("118 "));

  // Every file was opened on its drive: A: (a floppy drive) after C:, the
  // destination on C: alone.
  ASSERT_GE(defaultDrives_.size(), 3u);
  EXPECT_THAT(std::vector<int>(defaultDrives_.begin(), defaultDrives_.begin() + 3),
              ElementsAre(3, 1, 3));
}

// The disk's label and the drive are put into message 60 as they stand: a
// label that holds "%c" is not taken for the drive's place.
TEST_F(InstallTest, TheVerificationQuestionTakesTheLabelAsItStands) {
  WriteHostFile(Disk2() + "/TWO.TXT", "disk two");
  fs::rename(Disk2(), root_ + "/outside");
  std::string script = std::string(kScriptHead) + "1,R,0,,TWO.TXT,,,,1\n";
  script.replace(script.find("\"Gadget Disk 2\""), 15, "\"Disk %c of 2\"");
  std::vector<std::string> boxes;
  const int code = Install(script, "dialog 100\n type 100 \"B:\"\n press 1\nbox 60 ok\n", {},
                           [&](const MessageBoxRequest& box) {
                             if (box.textId != kStringVerifyDisk) return;
                             boxes.push_back(box.text);
                             fs::rename(root_ + "/outside", Disk2());  // the disk goes in
                           });
  EXPECT_EQ(code, 1) << err_.str();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0],
            "Please verify that the Disk %c of 2 is in drive B.  Click OK to continue, or "
            "Cancel to change disk location.");
}

// A destination that cannot be created is offered again through dialog 500
// for its drive; Try Again after the cause is gone installs the file.
TEST_F(InstallTest, TryAgainAtTheDriveProblemCreatesTheFile) {
  struct Case {
    const char* name;
    bool lookupFails;  // the destination directory cannot even be looked into
  } cases[] = {{"cannot create", false}, {"cannot look up", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearDriveC();
    WriteHostFile(Disk1() + "/ONE.TXT", "one");
    std::string driveField;
    const int code = Install(
        std::string(kScriptHead) + "0,R,0,,ONE.TXT,,,,1\n", "dialog 500\n press 1\n",
        [&](InstallHost& host) {
          host.createError = HostError::kAccessDenied;
          if (c.lookupFails) host.lookupError = HostError::kAccessDenied;
        },
        {},
        [&](HookedSilentFrontEnd& ui, Hwnd dialog, std::uint16_t id, InstallHost& host) {
          if (id != DriveProblemIds::kDialog) return;
          driveField = TextOf(ui, dialog, DriveProblemIds::kDrive);
          host.createError = HostError::kNone;
          host.lookupError = HostError::kNone;
        });
    EXPECT_EQ(code, 1) << err_.str();
    EXPECT_EQ(driveField, "C:\\");
    EXPECT_EQ(ReadHostFile(OnC("GADGET/ONE.TXT")), "one");
    EXPECT_THAT(err_.str(), Not(HasSubstr("An error occurred")));
  }
}

// A directory standing where a plain file goes is a destination that cannot
// be created: the Drive Problem dialog asks, and Try Again after the user
// moved the directory away installs the file. An expansion's destination
// gets no dialog: the copy fails with message 24.
TEST_F(InstallTest, ADirectoryWhereAFileGoesAsksTheDriveProblem) {
  struct Case {
    const char* name;
    bool compressed;
    const char* responses;
    bool installed;
  } cases[] = {
      {"plain, try again", false, "dialog 500\n press 1\n", true},
      {"plain, exit installation", false, "dialog 500\n press 2\nbox 118 yes\n", false},
      {"compressed", true, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearDriveC();
    fs::remove_all(Disk1());
    WriteHostFile(Disk1() + (c.compressed ? "/ONE.TX$" : "/ONE.TXT"),
                  c.compressed ? Compressed("one") : "one");
    WriteHostFile(OnC("GADGET/ONE.TXT/INSIDE.TXT"), "in the way");
    bool asked = false;
    const int code = Install(
        std::string(kScriptHead) + (c.compressed ? "0,RC" : "0,R") + ",0,,ONE.TXT,,,,1\n",
        c.responses, {}, {}, [&](HookedSilentFrontEnd&, Hwnd, std::uint16_t id, InstallHost&) {
          if (id != DriveProblemIds::kDialog) return;
          asked = true;
          if (c.installed) fs::rename(OnC("GADGET/ONE.TXT"), OnC("GADGET/MOVED"));
        });
    EXPECT_EQ(code, c.installed ? 1 : 0) << err_.str();
    EXPECT_EQ(asked, !c.compressed);
    if (c.installed) {
      EXPECT_EQ(ReadHostFile(OnC("GADGET/ONE.TXT")), "one");
      EXPECT_THAT(err_.str(), Not(HasSubstr("An error occurred")));
    } else {
      EXPECT_EQ(ReadHostFile(OnC("GADGET/ONE.TXT/INSIDE.TXT")), "in the way");
      EXPECT_THAT(err_.str(), HasSubstr("An error occurred while copying files"));
    }
    EXPECT_TRUE(TemporaryFiles(DriveC()).empty());
  }
}

// The question names the file, with the focus on Yes; every file that stays
// counts its length as progress, and one of no bytes sends nothing.
TEST_F(InstallTest, TheOverwriteQuestionAndTheBytesOfKeptFiles) {
  const std::vector<std::string> names = {"ASK1", "NEVER", "EMPTY", "ASK2"};
  for (const std::string& name : names) WriteHostFile(Disk1() + "/" + name, "new " + name);
  WriteHostFile(OnC("GADGET/ASK1"), "old ASK1");
  WriteHostFile(OnC("GADGET/NEVER"), "old NEVER, longer");
  WriteHostFile(OnC("GADGET/EMPTY"), "");
  WriteHostFile(OnC("GADGET/ASK2"), "old ASK2");
  const std::string script = std::string(kScriptHead) + R"(0,R,0,,ASK1,,,,1
0,RO3,0,,NEVER,,,,1
0,RO3,0,,EMPTY,,,,1
0,R,0,,ASK2,,,,1
)";
  std::vector<std::string> questions;
  bool focusOnYes = true;
  ASSERT_EQ(Install(script, "dialog 5000\n press 2\ndialog 5000\n press 1\n", {}, {},
                    [&](HookedSilentFrontEnd& ui, Hwnd dialog, std::uint16_t id, InstallHost&) {
                      if (id != OverwriteIds::kDialog) return;
                      questions.push_back(TextOf(ui, dialog, OverwriteIds::kQuestion));
                      focusOnYes = focusOnYes &&
                                   ui.FocusWindow() == ui.ControlOf(dialog, OverwriteIds::kYes);
                    }),
            1)
      << err_.str();
  EXPECT_THAT(questions,
              ElementsAre("File C:\\GADGET\\ASK1 already exists.  Do you want to overwrite it ?",
                          "File C:\\GADGET\\ASK2 already exists.  Do you want to overwrite it ?"));
  EXPECT_TRUE(focusOnYes);
  EXPECT_EQ(ReadHostFile(OnC("GADGET/ASK1")), "old ASK1");
  EXPECT_EQ(ReadHostFile(OnC("GADGET/ASK2")), "new ASK2");
  // ASK1 and NEVER stay (their lengths), EMPTY stays and sends nothing,
  // ASK2 is copied.
  EXPECT_THAT(progressCounts_, ElementsAre(8, 17, 8));
}

// The counters show the entries done and those left, the current one
// included; the bar stops at 100% when the script's sizes are too small;
// a plain file goes in blocks of 8096 bytes.
TEST_F(InstallTest, TheCopyDialogCountsEntriesAndClampsTheBar) {
  WriteHostFile(Disk1() + "/A.DAT", Noise(20000, 9));
  WriteHostFile(Disk1() + "/B.DAT", "b");
  WriteHostFile(Disk1() + "/C.DAT", Noise(3000, 10));
  const std::string script = std::string(kScriptHead) + R"(0,R,0,,A.DAT,,,,1
0,R,0,,B.DAT,,,,1
0,R,0,,C.DAT,,,,1
)";
  ASSERT_EQ(Install(script, ""), 1) << err_.str();
  EXPECT_THAT(counterTexts_, ElementsAre("124=0", "121=3", "124=1", "121=2", "124=2", "121=1"));
  EXPECT_THAT(progressCounts_, ElementsAre(8096, 8096, 3808, 1, 3000));
  ASSERT_FALSE(barTexts_.empty());
  EXPECT_EQ(barTexts_.back(), "100%");
  // 3 KiB were announced: the bar opens empty and the first block fills it.
  EXPECT_EQ(barTexts_.front(), "0%");
  for (const std::string& text : barTexts_) EXPECT_TRUE(text == "0%" || text == "100%") << text;
}

// The bar's total is what the script gives every entry of the copy list,
// followers of a follow count included, so it fills file by file and is
// full with the last one, also when the sizes promise more than the files
// hold. The components' Needed figure still leaves the followers out.
TEST_F(InstallTest, TheBarCountsEveryListedEntryAndIsFullWithTheLast) {
  struct Case {
    const char* name;
    const char* apps;
    std::vector<std::size_t> lengths;  // of A.DAT, B.DAT, C.DAT
    const char* needed;                // the components dialog's figure
    std::vector<std::string> bar;
  };
  const Case cases[] = {
      {"followers of a follow count", "0,R2,0,,A.DAT,,,,2\n0,,0,,B.DAT,,,,2\n0,,0,,C.DAT,,,,2\n",
       {2048, 2048, 2048}, "Disk Space Needed: 2K", {"0%", "33%", "66%", "100%"}},
      {"sizes that promise more", "0,R,0,,A.DAT,,,,1\n0,R,0,,B.DAT,,,,1\n0,R,0,,C.DAT,,,,1\n",
       {1000, 1000, 1000}, "Disk Space Needed: 3K", {"0%", "32%", "65%", "97%", "100%"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearDriveC();
    const char* names[] = {"A.DAT", "B.DAT", "C.DAT"};
    for (std::size_t i = 0; i < 3; ++i)
      WriteHostFile(Disk1() + "/" + names[i], Noise(c.lengths[i], static_cast<unsigned>(i)));
    std::string needed;
    ASSERT_EQ(Install(std::string(kScriptHead) + c.apps, "", {}, {},
                      [&](HookedSilentFrontEnd& ui, Hwnd dialog, std::uint16_t id, InstallHost&) {
                        if (id == ComponentsIds::kDialog)
                          needed = TextOf(ui, dialog, ComponentsIds::kNeeded);
                      }),
              1)
        << err_.str();
    EXPECT_EQ(needed, c.needed);
    // Each percentage once: repainting the dialog paints the bar again.
    std::vector<std::string> shown = barTexts_;
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    EXPECT_EQ(shown, c.bar);
  }
}

// SIGTERM during the copy is a confirmed Cancel: the file in progress is
// removed, the files done stay, and no error message follows.
TEST_F(InstallTest, ASignalDuringTheCopyCancelsIt) {
  const std::string small = Noise(5000, 11);
  WriteHostFile(Disk1() + "/SMALL.DAT", small);
  WriteHostFile(Disk1() + "/BIG.DAT", Noise(600000, 12));
  WriteHostFile(Disk1() + "/LAST.DAT", "last");
  WriteHostFile(OnC("GADGET/BIG.DAT"), "the earlier big file");
  const std::string script = std::string(kScriptHead) + R"(0,R,0,,SMALL.DAT,,,,5
0,RO2,0,,BIG.DAT,,,,600
0,R,0,,LAST.DAT,,,,1
)";
  int writes = 0;
  const int code = Install(script, "", [&](InstallHost& host) {
    host.afterWrite = [&writes] {
      if (++writes == 2) std::raise(SIGTERM);  // in the middle of BIG.DAT
    };
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(ReadHostFile(OnC("GADGET/SMALL.DAT")) == small);
  EXPECT_EQ(ReadHostFile(OnC("GADGET/BIG.DAT")), "the earlier big file");
  EXPECT_FALSE(fs::exists(OnC("GADGET/LAST.DAT")));
  EXPECT_TRUE(TemporaryFiles(DriveC()).empty());
  EXPECT_THAT(err_.str(), Not(HasSubstr("An error occurred")));
  EXPECT_THAT(err_.str(), Not(HasSubstr("Are you sure")));  // already confirmed
}

}  // namespace
}  // namespace varno::testing
