/*
 * Loads install scripts from text, runs ApplyProfileUpdates on them and checks the profiles, the
 * message boxes and the host calls that result. Load parses the text into session_.script,
 * UpdatesOf turns a session into the context, and File or ReadHostFile reads back what was
 * written. Most tests use drives held in memory; the link test needs real directories. Tests of
 * failing operations put a wrapper around the host, build a second Session on it and move the
 * script there after Load, since Load fills session_.
 */
#include "desktop/profile_updates.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_fixture.h"
#include "host/fault_injection_host.h"
#include "resources/string_ids.h"
#include "session/session.h"

namespace varno {
namespace {

using testing::DesktopOnDiskTest;
using testing::DesktopTest;
using testing::ReadHostFile;
using testing::WriteHostFile;
using testing::kSetupLines;

const std::string kDirectories =
    "[directories]\n"
    "0,D:\\PROG\n"
    "BIN,\\BIN\n"
    "[apps]\n"
    "0,R,0,,A.EXE\n";

// What the install sequence gives the profile updates of a session.
ProfileUpdateContext UpdatesOf(Session& session) {
  // The values are matched by position, so their order has to follow ProfileUpdateContext. The
  // script goes in as a bare pointer: the session keeps it and has to outlive the context.
  return {session.host, session.script.get(), session.homeLocation, session.Ui(), session.log};
}

class ProfileUpdatesTest : public DesktopTest {
 protected:
  // Directory 0 of the scripts exists before each test, so only directories below it or on another
  // drive are left for the updates to make.
  void SetUp() override { memory_.AddDirectory("D:\\PROG"); }
  // The bytes of a file on the drives, "" when there is none.
  std::string File(std::string_view path) const {
    // Contents gives a null pointer for a missing file. An existing empty file also reads as "",
    // so a test that must tell the two apart needs another check, such as NamesIn.
    const std::string* bytes = memory_.Contents(path);
    return bytes ? *bytes : std::string();
  }
};

// Profiles that are links, which only the real file system has.
class ProfileLinksTest : public DesktopOnDiskTest {
 protected:
  void SetUp() override { std::filesystem::create_directories(DriveD() + "/PROG"); }
};

TEST_F(ProfileUpdatesTest, WritesEveryEntryAndAddsNothingOnASecondRun) {
  Load(std::string(kSetupLines) + kDirectories +
       "[ini]\n"
       "IniFileName: APP.INI\n"
       "[Paths]\n"
       "Home=%0%\n"
       "Bin=%0%\\BIN\n"
       "Name=%appname% %RELEASESTRING%\n"
       "Flag\n"
       "=skipped\n"
       "Odd=%NOSUCH%\\%0%\n"
       "Kept=new value\n"
       "[]\n"
       "Lost=1\n"
       "IniFileName: %1%\\OS2\\SUB\\X.INI\n"
       "[Other]\n"
       "Drive=%1%\n");
  // The comment line and the old Kept entry are there to survive: an entry whose key already
  // exists keeps its value, and new entries go in after it.
  memory_.AddFile("D:\\PROG\\APP.INI", "; mine\n[Paths]\nKept=old value\n");

  ApplyProfileUpdates(UpdatesOf(session_));
  // How the script lines arrive: %0% becomes D:\PROG, a key without "=" is written as "Flag=", and
  // the line with an empty key is dropped. A value with an unknown macro stays wholly unexpanded,
  // even its valid %0%. "Lost" is dropped with its nameless group.
  const std::string expected =
      "; mine\n"
      "[Paths]\n"
      "Kept=old value\n"
      "Home=D:\\PROG\n"
      "Bin=D:\\PROG\\BIN\n"
      "Name=Sample App 1.2\n"
      "Flag=\n"
      "Odd=%NOSUCH%\\%0%\n";
  EXPECT_EQ(File("D:\\PROG\\APP.INI"), expected);
  // The directory of a profile is created with it.
  EXPECT_EQ(File("C:\\OS2\\SUB\\X.INI"), "[Other]\nDrive=C:\n");
  EXPECT_TRUE(ui_.boxes.empty());

  // The second run finds every entry there: it writes, creates and makes
  // nothing, so a profile the user edits meanwhile is left alone.
  memory_.accesses.clear();
  ApplyProfileUpdates(UpdatesOf(session_));
  EXPECT_EQ(File("D:\\PROG\\APP.INI"), expected);
  EXPECT_EQ(File("C:\\OS2\\SUB\\X.INI"), "[Other]\nDrive=C:\n");
  // The list was cleared before the second run, so it holds that run's accesses alone. Each record
  // starts with the name of the operation; those that change nothing on the drive are allowed.
  for (const std::string& access : memory_.accesses) {
    EXPECT_FALSE(access.starts_with("replace ") || access.starts_with("create ") ||
                 access.starts_with("mkdir "))
        << access;
  }
}

TEST_F(ProfileUpdatesTest, ProfileNamesResolveInTheDestinationOrThroughTheirMacros) {
  Load(std::string(kSetupLines) + kDirectories);
  // A plain name is joined to the destination with a backslash unless the destination already ends
  // in one: "D:\" and "APP.INI" give "D:\APP.INI". A name with a macro is expanded and not joined,
  // so %BIN%, declared as \BIN, gives a path without a drive.
  struct Case {
    const char* name;
    const char* destination;
    const char* path;
  } cases[] = {
      {"APP.INI", "D:\\PROG", "D:\\PROG\\APP.INI"},
      {"APP.INI", "D:\\", "D:\\APP.INI"},
      {"%1%\\OS2\\X.INI", "D:\\PROG", "C:\\OS2\\X.INI"},
      {"%0%\\X.INI", "D:\\", "D:\\X.INI"},
      {"%BIN%\\X.INI", "D:\\PROG", "\\BIN\\X.INI"},
  };
  for (const Case& c : cases) {
    // This also changes what %0% stands for: the script declares D:\PROG, yet the fourth case
    // expects D:\X.INI.
    session_.script->SetDestinationDirectory(c.destination);
    // The name is resolved in place, so each case works on its own copy.
    std::string name = c.name;
    ResolveProfileFileName(MacroValues{session_.script.get(), session_.homeLocation}, name);
    EXPECT_EQ(name, c.path) << c.name;
  }
}

TEST_F(ProfileUpdatesTest, ADirectoryThatCannotBeMadeShowsMessage19AndLaterFilesAreWritten) {
  Load(std::string(kSetupLines) + kDirectories +
       "[ini]\n"
       "IniFileName: BLOCKED\\SUB\\A.INI\n"
       "[G]\n"
       "k=v\n"
       "IniFileName: BLOCKED\\B.INI\n"
       "[G]\n"
       "k=v\n"
       "IniFileName: C.INI\n"
       "[G]\n"
       "k=v\n");
  // A file of this name blocks both uses of BLOCKED as a directory: making SUB below it, and
  // opening B.INI in it.
  memory_.AddFile("D:\\PROG\\BLOCKED", "a file where a directory should be");

  ApplyProfileUpdates(UpdatesOf(session_));
  // BLOCKED\SUB cannot be made; BLOCKED exists (as a file), so its profile
  // is asked for again and does not open.
  ASSERT_EQ(ui_.BoxIds(), (std::vector<std::uint16_t>{kStringSubdirectory, kStringCannotOpenFile}));
  // The message names the whole profile path, not just the directory that could not be made.
  EXPECT_NE(ui_.boxes[0].box.text.find("'D:\\PROG\\BLOCKED\\SUB\\A.INI'"), std::string::npos);
  EXPECT_EQ(ui_.boxes[0].box.icon, MessageIcon::kInformation);
  EXPECT_EQ(ui_.boxes[1].box.text, "Can't open file: D:\\PROG\\BLOCKED\\B.INI.");
  EXPECT_EQ(File("D:\\PROG\\C.INI"), "[G]\nk=v\n");
  EXPECT_EQ(File("D:\\PROG\\BLOCKED"), "a file where a directory should be");
}

// A host on which profiles cannot be created, though directories can.
class NoNewFilesHost : public FaultInjectionHost {
 public:
  using FaultInjectionHost::FaultInjectionHost;
  HostError Open(std::string_view path, OpenMode mode, int* handle) override {
    // Only the creating mode is refused; other modes pass through, so existing files still open.
    if (mode == OpenMode::kCreateOrReplace) return HostError::kAccessDenied;
    return FaultInjectionHost::Open(path, mode, handle);
  }
  HostError ReplaceFile(std::string_view path, std::string_view bytes) override {
    FileStatus3 info;
    // A replacement could also bring a new file into being, so it is refused unless the path
    // already exists.
    if (QueryPathInfo(path, &info) != HostError::kNone) return HostError::kAccessDenied;
    return FaultInjectionHost::ReplaceFile(path, bytes);
  }
};

TEST_F(ProfileUpdatesTest, AProfileThatStillDoesNotOpenShowsMessage3004) {
  NoNewFilesHost host(host_);
  Session session(ui_, host);
  Load(std::string(kSetupLines) + kDirectories +
       "[ini]\n"
       "IniFileName: NEW\\A.INI\n"
       "[G]\n"
       "k=v\n");
  // From here session_ has no script, so the run has to use the session on the failing host.
  session.script = std::move(session_.script);

  ApplyProfileUpdates(UpdatesOf(session));
  ASSERT_EQ(ui_.BoxIds(), std::vector<std::uint16_t>{kStringCannotOpenFile});
  EXPECT_NE(ui_.boxes[0].box.text.find("D:\\PROG\\NEW\\A.INI"), std::string::npos);
  // The directory is made before the profile is opened, and it stays when the open fails.
  EXPECT_TRUE(memory_.HasDirectory("D:\\PROG\\NEW"));
}

// A host on which A.INI cannot be replaced: every write of that profile
// fails.
class NoRenameHost : public FaultInjectionHost {
 public:
  using FaultInjectionHost::FaultInjectionHost;
  HostError ReplaceFile(std::string_view path, std::string_view bytes) override {
    // The match is on part of the path, so B.INI in the same directory is still written.
    if (path.find("A.INI") != std::string_view::npos) return HostError::kDiskFull;
    return FaultInjectionHost::ReplaceFile(path, bytes);
  }
};

// A profile the script names can be a link someone planted on the drive:
// it is written where it leads only when that lies on the drive; one that
// leads out of it (or nowhere) gets message 55, and nothing outside the
// drive changes or appears. Later profiles are still written.
TEST_F(ProfileLinksTest, AProfileThatIsALinkIsWrittenOnlyInsideItsDrive) {
  // A sibling of the directory that stands for drive D: on the disk, but not on the drive.
  const std::string outside = DriveD() + "/../outside";
  WriteHostFile(outside + "/SYSTEM.CFG", "someone else's file\n");
  WriteHostFile(DriveD() + "/PROG/REAL.INI", "[G]\nold=1\n");
  // The relative target is resolved from the link's own directory, so it leads to PROG/REAL.INI on
  // the drive.
  ASSERT_EQ(symlink("REAL.INI", (DriveD() + "/PROG/INSIDE.INI").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/SYSTEM.CFG").c_str(), (DriveD() + "/PROG/OUT.INI").c_str()), 0);
  // The target does not exist. Writing through this link would create it, which the check on
  // NEW.CFG would catch.
  ASSERT_EQ(symlink((outside + "/NEW.CFG").c_str(), (DriveD() + "/PROG/DANGLING.INI").c_str()),
            0);
  Load(std::string(kSetupLines) + kDirectories +
       "[ini]\n"
       "IniFileName: INSIDE.INI\n[G]\nk=v\n"
       "IniFileName: OUT.INI\n[G]\nk=v\n"
       "IniFileName: DANGLING.INI\n[G]\nk=v\n"
       "IniFileName: LAST.INI\n[G]\nk=v\n");

  ApplyProfileUpdates(UpdatesOf(session_));
  EXPECT_EQ(ui_.BoxIds(),
            (std::vector<std::uint16_t>{kStringCannotWriteProfile, kStringCannotWriteProfile}));
  // The new entry lands in the file the link leads to, after the entry already there.
  EXPECT_EQ(ReadHostFile(DriveD() + "/PROG/REAL.INI"), "[G]\nold=1\nk=v\n");
  EXPECT_EQ(ReadHostFile(outside + "/SYSTEM.CFG"), "someone else's file\n");
  EXPECT_FALSE(std::filesystem::exists(outside + "/NEW.CFG"));
  // The links must still be links: a replacement done on the link's own name would put a plain
  // file in its place.
  EXPECT_TRUE(std::filesystem::is_symlink(DriveD() + "/PROG/INSIDE.INI"));
  EXPECT_TRUE(std::filesystem::is_symlink(DriveD() + "/PROG/OUT.INI"));
  EXPECT_EQ(ReadHostFile(DriveD() + "/PROG/LAST.INI"), "[G]\nk=v\n");
}

TEST_F(ProfileUpdatesTest, AFailedWriteShowsMessage55AndSkipsTheRestOfThatFile) {
  Load(std::string(kSetupLines) + kDirectories +
       "[ini]\n"
       "IniFileName: A.INI\n"
       "[G]\n"
       "k=v\n"
       "[H]\n"
       "k=v\n"
       "IniFileName: B.INI\n"
       "[G]\n"
       "k=v\n");
  NoRenameHost host(host_);
  Session session(ui_, host);
  session.script = std::move(session_.script);
  memory_.AddFile("D:\\PROG\\A.INI", "; before\n");

  ApplyProfileUpdates(UpdatesOf(session));
  // A.INI has two groups to write but gives one message, because the first failure ends the work
  // on that file.
  ASSERT_EQ(ui_.BoxIds(), std::vector<std::uint16_t>{kStringCannotWriteProfile});
  EXPECT_NE(ui_.boxes[0].box.text.find("D:\\PROG\\A.INI"), std::string::npos);
  EXPECT_EQ(File("D:\\PROG\\A.INI"), "; before\n");
  EXPECT_EQ(File("D:\\PROG\\B.INI"), "[G]\nk=v\n");
  // No temporary left behind.
  EXPECT_EQ(memory_.NamesIn("D:\\PROG"), (std::vector<std::string>{"A.INI", "B.INI"}));
}

TEST_F(ProfileUpdatesTest, EveryFailingOperationLeavesTheProfileWholeOrUpdated) {
  Load(std::string(kSetupLines) + kDirectories +
       "[ini]\n"
       "IniFileName: A.INI\n"
       "[G]\n"
       "a=1\n"
       "b=2\n");
  // Key b is present already, so a complete update adds only "a=1" and leaves "b=old" as it is.
  const std::string before = "; keep me\n[G]\nb=old\n";
  FaultInjectionHost host(host_);
  Session session(ui_, host);
  session.script = std::move(session_.script);

  memory_.AddFile("D:\\PROG\\A.INI", before);
  ApplyProfileUpdates(UpdatesOf(session));
  // The run without a fault supplies both the finished text to compare with and the number of
  // operations to fail one by one.
  const std::string after = File("D:\\PROG\\A.INI");
  ASSERT_EQ(after, "; keep me\n[G]\nb=old\na=1\n");
  int operations = host.operationCount();

  for (int n = 1; n <= operations; ++n) {
    // Each round starts from the old text, because the round before may have completed the update.
    memory_.AddFile("D:\\PROG\\A.INI", before);
    host.ResetCount();
    host.FailOperation(n, HostError::kGeneralFailure);
    ApplyProfileUpdates(UpdatesOf(session));
    // The fault is lifted so that it cannot carry over into the next round.
    host.ClearFault();
    std::string now = File("D:\\PROG\\A.INI");
    // Either whole text is acceptable, depending on whether the failing operation came before or
    // after the replacement. A cut or mixed text is not.
    EXPECT_TRUE(now == before || now == after) << "operation " << n << ": " << now;
    // A failed round may not leave a temporary file beside the profile either.
    EXPECT_EQ(memory_.NamesIn("D:\\PROG"), std::vector<std::string>{"A.INI"})
        << "operation " << n;
  }
}

}  // namespace
}  // namespace varno
