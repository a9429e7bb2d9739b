/*
 * Checks which copied entries become desktop objects and with which class, title, setup string and
 * location. WorkplaceTest loads kScript and fills selection_ as if the copy had just ended.
 * SelectObjectEntries then narrows that list in place, and the creation functions walk what is
 * left, handing each object to a RecordingStore. The last test starts from the full list instead,
 * through RunWorkplacePhase and its dialog.
 */
#include "desktop/workplace.h"

#include <gtest/gtest.h>

#include "desktop_fixture.h"
#include "resources/dialog_ids.h"
#include "stores/desktop_store.h"

namespace varno {
namespace {

using testing::DesktopTest;
using testing::kSetupLines;

// Holds its own strings, because CreateObject receives views that need not outlive the call.
struct Created {
  std::string objectClass, title, setup, location;
  std::uint32_t flags;
};

class RecordingStore : public DesktopObjectStore {
 public:
  std::vector<Created> objects;
  bool failFolders = false;
  std::uint32_t CreateObject(std::string_view objectClass, std::string_view title,
                             std::string_view setup, std::string_view location,
                             std::uint32_t flags) override {
    // Zero means the object was not created. A refused folder is not recorded, so the objects list
    // shows successes only.
    if (failFolders && objectClass == "WPFolder") return 0;
    objects.push_back({std::string(objectClass), std::string(title), std::string(setup),
                       std::string(location), flags});
    // The count after the insertion serves as the handle: the first object gets 1, so a success is
    // never mistaken for the failure value 0.
    return static_cast<std::uint32_t>(objects.size());
  }
};

const std::string kScript = std::string(kSetupLines) +
                            "[directories]\n"
                            "0,D:\\PROG\n"
                            "BIN,\\BIN\n"
                            "[progman]\n"
                            "1,\"Sample Apps\"\n"
                            "2,Tools\n"
                            "1x,\"Same Key\"\n"
                            "a,Lower\n"
                            "9,Empty\n"
                            "[apps]\n"
                            "0,RI1W,0,,WIN.EXE,\"Windows One\"\n"    // 0
                            "0,ri1w,0BIN,,LOWER.EXE,\"Lower w\"\n"   // 1
                            "0,RI1,0,,PM.EXE,\"PM One\"\n"           // 2
                            "0,RI1I2,0,,BOTH.EXE,Both\n"            // 3
                            "0,RIA,0,,CASE.EXE,\"Upper A\"\n"        // 4
                            "0,R,0,,PLAIN.EXE,Plain\n"              // 5
                            "0,DI2,0,,UNCHOSEN.EXE,Unchosen\n"      // 6
                            "0,R,0,,QVFOLD.ICO\n";                  // 7

class WorkplaceTest : public DesktopTest {
 protected:
  void SetUp() override {
    Load(kScript);
    // The copy list as the copy phase leaves it: entry 6 was not chosen.
    selection_.componentList.fill(-1);
    int copied[] = {0, 1, 2, 3, 4, 5, 7};
    for (int i = 0; i < 7; ++i) selection_.componentList[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(copied[i]);
    selection_.entryCount = 7;
    // The position stands past the last entry, as after a finished copy, so the selection test can
    // see it go back to 0.
    selection_.nextPosition = 7;
  }
  // What the run gives the object creation and the question.
  WorkplaceObjectsContext Objects() {
    return {.host = session_.host,
            .script = session_.script.get(),
            .homeLocation = session_.homeLocation,
            .codePage = session_.codePage,
            .log = session_.log,
            .store = session_.desktopStore};
  }
  WorkplaceQuestion Question() {
    // The request member refers to the session's own, so the answer to the dialog can be read from
    // session_.workplaceRequest afterwards.
    return {.ui = session_.Ui(),
            .script = session_.script.get(),
            .shownSelection = session_.selection,
            .request = session_.workplaceRequest};
  }
  InstallSelection selection_;
};

TEST(WorkplaceSetupStrings, AreExactlyTheOnesTheDesktopTakes) {
  // Directories come with their closing backslash and file names are simply appended. The object
  // identifier is the title in angle brackets, which programs later use as their location.
  EXPECT_EQ(FolderSetupString("D:\\PROG\\", "Sample Apps"),
            "OPEN=ICON;ICONVIEW=FLOWED;ICONFILE=D:\\PROG\\QVFOLD.ICO;OBJECTID=<Sample Apps>");
  EXPECT_EQ(ProgramSetupString(false, "D:\\PROG\\BIN\\", "APP.EXE"),
            "PROGTYPE=PM;NOAUTOCLOSE=NO;EXENAME=D:\\PROG\\BIN\\APP.EXE;STARTUPDIR=D:\\PROG\\BIN\\");
  EXPECT_EQ(ProgramSetupString(true, "C:\\", "W.EXE"),
            "PROGTYPE=WIN;NOAUTOCLOSE=NO;EXENAME=C:\\W.EXE;STARTUPDIR=C:\\");
}

TEST_F(WorkplaceTest, SelectObjectEntriesKeepsTheCopiedEntriesWithAnI) {
  SelectObjectEntries(session_.script.get(), &selection_);
  // Entries 5 and 7 were copied but have no I; entry 6 has one but was not copied. That leaves 0
  // to 4, moved together at the front.
  EXPECT_EQ(selection_.entryCount, 5);
  EXPECT_EQ(selection_.nextPosition, 0);
  // Six slots are read, one more than are kept, to see that the slot after the last entry is -1
  // again.
  std::vector<int> kept(selection_.componentList.begin(), selection_.componentList.begin() + 6);
  EXPECT_EQ(kept, (std::vector<int>{0, 1, 2, 3, 4, -1}));
}

TEST_F(WorkplaceTest, EachGroupGetsAFolderWithItsPrograms) {
  SelectObjectEntries(session_.script.get(), &selection_);
  RecordingStore store;
  CreateWorkplaceObjects(Objects(), selection_, store);

  const std::string folder1 =
      "OPEN=ICON;ICONVIEW=FLOWED;ICONFILE=D:\\PROG\\QVFOLD.ICO;OBJECTID=<Sample Apps>";
  // All objects go into one list of rows, so the comparison also covers order. A folder has to
  // come before its programs, which name its identifier as their location.
  std::vector<std::vector<std::string>> got;
  for (const Created& c : store.objects) {
    EXPECT_EQ(c.flags, kCreateReplaceIfExists);
    got.push_back({c.objectClass, c.title, c.setup, c.location});
  }
  const std::string pm = "PROGTYPE=PM;NOAUTOCLOSE=NO;EXENAME=";
  const std::string win = "PROGTYPE=WIN;NOAUTOCLOSE=NO;EXENAME=";
  // The first two have a W flag and get the Windows program type. LOWER.EXE belongs to 0BIN, so
  // its path joins directory 0 and BIN into D:\PROG\BIN.
  std::vector<std::vector<std::string>> programs1 = {
      {"WPProgram", "Windows One", win + "D:\\PROG\\WIN.EXE;STARTUPDIR=D:\\PROG\\", "<Sample Apps>"},
      {"WPProgram", "Lower w", win + "D:\\PROG\\BIN\\LOWER.EXE;STARTUPDIR=D:\\PROG\\BIN\\",
       "<Sample Apps>"},
      {"WPProgram", "PM One", pm + "D:\\PROG\\PM.EXE;STARTUPDIR=D:\\PROG\\", "<Sample Apps>"},
      {"WPProgram", "Both", pm + "D:\\PROG\\BOTH.EXE;STARTUPDIR=D:\\PROG\\", "<Sample Apps>"},
  };
  std::vector<std::vector<std::string>> expected;
  expected.push_back({"WPFolder", "Sample Apps", folder1, "<WP_DESKTOP>"});
  expected.insert(expected.end(), programs1.begin(), programs1.end());
  // Group 2: only BOTH.EXE (UNCHOSEN.EXE was not copied).
  expected.push_back({"WPFolder", "Tools",
                      "OPEN=ICON;ICONVIEW=FLOWED;ICONFILE=D:\\PROG\\QVFOLD.ICO;OBJECTID=<Tools>",
                      "<WP_DESKTOP>"});
  expected.push_back(
      {"WPProgram", "Both", pm + "D:\\PROG\\BOTH.EXE;STARTUPDIR=D:\\PROG\\", "<Tools>"});
  // A key that begins with the same character gets the same programs.
  expected.push_back({"WPFolder", "Same Key",
                      "OPEN=ICON;ICONVIEW=FLOWED;ICONFILE=D:\\PROG\\QVFOLD.ICO;OBJECTID=<Same Key>",
                      "<WP_DESKTOP>"});
  for (auto program : programs1) {
    program[3] = "<Same Key>";
    expected.push_back(program);
  }
  // "a" matches no entry (IA differs in case), 9 none at all: no folders.
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(memory_.HasDirectory("D:\\PROG\\BIN"));
}

TEST_F(WorkplaceTest, AGroupWithoutProgramsMakesNoFolderAndAFailedFolderNoPrograms) {
  SelectObjectEntries(session_.script.get(), &selection_);
  RecordingStore store;
  // A group without programs returns 1 and never asks the store for a folder.
  EXPECT_EQ(CreateGroupObjects(Objects(), store, selection_, "Empty", '9'), 1);
  EXPECT_TRUE(store.objects.empty());

  store.failFolders = true;
  // A refused folder returns 0 like a success, so only the empty store shows that the programs
  // were left out.
  EXPECT_EQ(CreateGroupObjects(Objects(), store, selection_, "Tools", '2'), 0);
  EXPECT_TRUE(store.objects.empty());
  store.failFolders = false;
  EXPECT_EQ(CreateGroupObjects(Objects(), store, selection_, "Tools", '2'), 0);
  // The folder and BOTH.EXE, the one copied entry of group 2.
  EXPECT_EQ(store.objects.size(), 2u);
}

TEST_F(WorkplaceTest, OverlongTextsNeverReachTheStoreCut) {
  SelectObjectEntries(session_.script.get(), &selection_);
  RecordingStore store;
  // The title itself is too long here: its setup string would have only 143 characters. One
  // character less is accepted.
  EXPECT_EQ(CreateFolderObject(Objects(), store, std::string(78, 'T')), 0);
  EXPECT_EQ(CreateFolderObject(Objects(), store, std::string(77, 'T')), 1);
  // The destination has 203 characters. With its backslash, the fixed parts and the title, the
  // folder's setup string comes to 272, over the limit of 255, so the folder is refused rather
  // than created with a cut string.
  session_.script->SetDestinationDirectory("D:\\" + std::string(200, 'P'));
  EXPECT_EQ(CreateFolderObject(Objects(), store, "Sample Apps"), 0);  // setup beyond 255
  EXPECT_EQ(store.objects.size(), 1u);
}

TEST_F(WorkplaceTest, DialogYesHandsACopyOfTheRecordOnAndNoDoesNot) {
  ui_.PressAny(WorkplaceIds::kYes);
  // selection_ still has its seven entries here; the phase narrows them itself, which is why the
  // request holds five.
  EXPECT_EQ(RunWorkplacePhase(Question(), selection_), 1);
  ASSERT_TRUE(session_.workplaceRequest);
  EXPECT_EQ(session_.workplaceRequest->entryCount, 5);
  EXPECT_EQ(session_.selection, nullptr);

  ui_.PressAny(WorkplaceIds::kNo);
  EXPECT_EQ(RunWorkplacePhase(Question(), selection_), 0);
  // The request from the first answer was still set, so this shows that No clears it.
  EXPECT_FALSE(session_.workplaceRequest);
}

}  // namespace
}  // namespace varno
