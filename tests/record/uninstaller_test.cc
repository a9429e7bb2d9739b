// Taking a record back: what is as it was installed goes, what was changed
// stays and is said, and nothing outside the record's drives and the
// user's desktop directories is reached, whatever the record says.

#include "record/uninstaller.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "host/dos_path.h"
#include "host/fault_injection_host.h"
#include "host/posix_host.h"
#include "record/sha256.h"
#include "record/xxh3_digest.h"
#include "support/host_files.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

namespace fs = std::filesystem;
using Kind = InstallEvent::Kind;
using testing::ReadHostFile;
using testing::WriteHostFile;

class UninstallerTest : public ::testing::Test {
 protected:
  UninstallerTest() {
    fs::create_directories(dir_ / "c");
    user_.desktop = dir_ / "home/Desktop";
    user_.dataHome = dir_ / "home/data";
    user_.configHome = dir_ / "home/config";
    record_.header.drives.push_back(RecordDrive{'C', dir_ / "c"});
  }
  void Add(Kind kind, const std::string& path, const std::string& content = {}) {
    InstallEvent e;
    e.kind = kind;
    e.path = path;
    e.size = content.size();
    e.xxh3 = Xxh3Hex(content.data(), content.size());
    record_.events.push_back(RecordedEvent{e, {}});
  }
  void AddEntry(const std::string& profile, const std::string& key, const std::string& value,
                bool groupAdded) {
    InstallEvent e;
    e.kind = Kind::kProfileEntry;
    e.path = profile;
    e.group = "App";
    e.key = key;
    e.value = value;
    e.groupAdded = groupAdded;
    record_.events.push_back(RecordedEvent{e, {}});
  }
  // The host an uninstallation is given: the record's drives, where they are.
  DriveMap Drives() const {
    DriveMap drives;
    for (const RecordDrive& d : record_.header.drives) drives.Set(DriveNumber(d.letter), d.hostDirectory);
    return drives;
  }
  Uninstaller Run() {
    PosixHost host(Drives());
    Uninstaller uninstaller(record_, host, user_);
    while (!uninstaller.Finished()) uninstaller.Step();
    return uninstaller;
  }

  testing::TempDirectory dir_;
  XdgDirectories user_;
  InstallRecord record_;
};

TEST_F(UninstallerTest, RemovesWhatIsAsInstalledAndKeepsWhatChanged) {
  Add(Kind::kDirectory, "C:\\PROG");
  Add(Kind::kDirectory, "C:\\PROG\\SUB");
  Add(Kind::kDirectory, "C:\\PROG\\EMPTY");
  WriteHostFile(dir_ / "c/PROG/SAME.TXT", "as installed");
  Add(Kind::kFile, "C:\\PROG\\SAME.TXT", "as installed");
  WriteHostFile(dir_ / "c/PROG/SUB/EDITED.TXT", "edited by the user");
  // The record says 12 bytes and the file holds 18 others, so it counts as changed and stays.
  Add(Kind::kFile, "C:\\PROG\\SUB\\EDITED.TXT", "as installed");
  // Never written to disk: a file already gone is neither kept nor failed.
  Add(Kind::kFile, "C:\\PROG\\GONE.TXT", "deleted by the user");
  fs::create_directories(dir_ / "c/PROG/EMPTY");
  // A profile the installation made, and one that was there.
  Add(Kind::kProfileCreated, "C:\\PROG\\NEW.INI");
  WriteHostFile(dir_ / "c/PROG/NEW.INI", "[App]\nHome=C:\\PROG\n");
  // This entry brought its group, so taking it out leaves the created profile with nothing in it,
  // and the file can go.
  AddEntry("C:\\PROG\\NEW.INI", "Home", "C:\\PROG", true);
  const std::string theirs = "; theirs\r\n[Other]\r\nx=1\r\n";
  WriteHostFile(dir_ / "c/OLD.INI", theirs + "\r\n[App]\r\nHome=C:\\PROG\r\nData=mine\r\n");
  AddEntry("C:\\OLD.INI", "Home", "C:\\PROG", true);
  // Marks the Home entry just added as having brought the blank line before [App]; it uses back(),
  // so it must come before the next AddEntry.
  record_.events.back().event.separatorAdded = true;
  AddEntry("C:\\OLD.INI", "Data", "C:\\PROG\\DATA", false);

  const Uninstaller done = Run();
  EXPECT_FALSE(fs::exists(dir_ / "c/PROG/SAME.TXT"));
  EXPECT_FALSE(fs::exists(dir_ / "c/PROG/EMPTY"));
  EXPECT_FALSE(fs::exists(dir_ / "c/PROG/NEW.INI"));
  EXPECT_EQ(ReadHostFile(dir_ / "c/PROG/SUB/EDITED.TXT"), "edited by the user");
  // Only the Home line is gone. Its event also claims the group and the blank line, but Data still
  // stands under them, so both stay.
  EXPECT_EQ(ReadHostFile(dir_ / "c/OLD.INI"), theirs + "\r\n[App]\r\nData=mine\r\n");
  EXPECT_EQ(done.kept(),
            (std::vector<std::string>{"C:\\OLD.INI [App] Data: changed since it was installed",
                                      "C:\\PROG\\SUB\\EDITED.TXT: changed since it was installed",
                                      "C:\\PROG\\SUB: not empty, so it stays",
                                      "C:\\PROG: not empty, so it stays"}));
  EXPECT_TRUE(done.failed().empty());
  // What was kept on purpose is settled and leaves the record, unlike a failure, which remains in
  // it.
  EXPECT_TRUE(done.Remaining().events.empty());
}

// A file goes only when its size and its digest, of the kind the record
// holds, are the ones recorded: XXH3-128, or SHA-256 in a record from
// before XXH3. Files larger than one read are hashed piece by piece.
TEST_F(UninstallerTest, ChecksEachFileByTheDigestItsRecordHolds) {
  const std::string installed = "as installed", edited = "as edited!!!";
  std::string large(200000, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 31 / 7);
  std::string largeEdited = large;
  largeEdited[150000] ^= 1;
  enum Digest { kXxh3, kSha256, kNone, kBoth };
  const struct {
    const char* name;
    std::string onDisk, recorded;
    Digest digest;
    bool removed;
  } rows[] = {
      {"XXH3.TXT", installed, installed, kXxh3, true},
      {"XXH3EDIT.TXT", installed, edited, kXxh3, false},
      {"SHA.TXT", installed, installed, kSha256, true},
      {"SHAEDIT.TXT", installed, edited, kSha256, false},
      {"NONE.TXT", installed, installed, kNone, false},
      // The XXH3 digest rules where a record holds both (this SHA-256 is
      // of what the file holds, the XXH3 not).
      {"BOTH.TXT", installed, edited, kBoth, false},
      {"LARGE.DAT", large, large, kXxh3, true},
      {"LARGESHA.DAT", large, large, kSha256, true},
      {"LARGEEDIT.DAT", largeEdited, large, kXxh3, false},
      {"LONGER.DAT", large + "x", large, kXxh3, false},
      {"SHORTER.DAT", large.substr(1), large, kXxh3, false},
  };
  for (const auto& row : rows) {
    WriteHostFile(dir_ / ("c/" + std::string(row.name)), row.onDisk);
    InstallEvent e;
    e.kind = Kind::kFile;
    e.path = std::string("C:\\") + row.name;
    e.size = row.recorded.size();
    const std::string& r = row.recorded;
    if (row.digest == kXxh3 || row.digest == kBoth) e.xxh3 = Xxh3Hex(r.data(), r.size());
    if (row.digest == kSha256) e.sha256 = Sha256Hex(r.data(), r.size());
    if (row.digest == kBoth) e.sha256 = Sha256Hex(row.onDisk.data(), row.onDisk.size());
    record_.events.push_back(RecordedEvent{e, {}});
  }
  Run();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(fs::exists(dir_ / ("c/" + std::string(row.name))), !row.removed);
  }
}

TEST_F(UninstallerTest, ARecordReachesNothingOutsideItsDrivesAndTheUsersDirectories) {
  const std::string secret = "secret";
  WriteHostFile(dir_ / "outside/SECRET.TXT", secret);
  WriteHostFile(dir_ / "outside/evil.desktop", "[Desktop Entry]\nX-Varno-Object=x\n");
  fs::create_symlink(dir_ / "outside", dir_ / "c/LINK");
  fs::create_directories(user_.dataHome + "/applications");
  fs::create_symlink(dir_ / "outside/evil.desktop", user_.dataHome + "/applications/link.desktop");
  WriteHostFile(user_.dataHome + "/applications/theirs.desktop", "[Desktop Entry]\nName=x\n");
  // The recorded content matches the outside file exactly, so the digest would allow removal and
  // only the path can prevent it.
  Add(Kind::kFile, "C:\\..\\outside\\SECRET.TXT", secret);
  Add(Kind::kFile, "C:\\LINK\\SECRET.TXT", secret);
  Add(Kind::kDirectory, "C:\\LINK");
  Add(Kind::kDesktopFile, dir_ / "outside/evil.desktop");
  // Begins with the user's data directory as text but climbs out to outside/, so comparing
  // prefixes alone would let it through.
  Add(Kind::kDesktopFile, user_.dataHome + "/../../outside/evil.desktop");
  Add(Kind::kDesktopFile, user_.dataHome + "/applications/link.desktop");
  // Lies in the right directory but has no X-Varno-Object line. It is the one item reported as
  // kept.
  Add(Kind::kDesktopFile, user_.dataHome + "/applications/theirs.desktop");
  Add(Kind::kDesktopFolder, dir_ / "outside");

  const Uninstaller done = Run();
  EXPECT_EQ(ReadHostFile(dir_ / "outside/SECRET.TXT"), secret);
  EXPECT_TRUE(fs::exists(dir_ / "outside/evil.desktop"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "c/LINK"));
  EXPECT_TRUE(fs::is_symlink(user_.dataHome + "/applications/link.desktop"));
  EXPECT_TRUE(fs::exists(user_.dataHome + "/applications/theirs.desktop"));
  // Drive paths that climb or lead out through a link are not there (as
  // the host sees them); desktop paths outside the user's directories, or
  // through a link, are refused.
  EXPECT_EQ(done.removed(), 0);
  EXPECT_EQ(done.kept().size(), 1u) << ::testing::PrintToString(done.kept());
  EXPECT_EQ(done.failed().size(), 4u) << ::testing::PrintToString(done.failed());
  // Of eight events, the three drive paths count as gone and one desktop file is kept. The four
  // refused ones stay in the record.
  EXPECT_EQ(done.Remaining().events.size(), 4u);
}

// The question before counts the desktop's share as a user sees it: the
// folder on the desktop, its launchers, the menu's entries and the submenu
// that holds them; not the folders and files that carry them there.
TEST_F(UninstallerTest, CountsTheDesktopObjectsAUserSees) {
  const std::string desktop = user_.desktop, data = user_.dataHome, config = user_.configHome;
  Add(Kind::kDesktopFolder, desktop + "/Tally");                      // a folder
  Add(Kind::kDesktopFolder, data + "/applications");                  // plumbing
  Add(Kind::kDesktopFolder, data + "/desktop-directories");           // plumbing
  Add(Kind::kDesktopFolder, config + "/menus/applications-merged");   // plumbing
  Add(Kind::kDesktopFile, desktop + "/Tally/.directory");             // the folder's look
  Add(Kind::kDesktopFile, desktop + "/Tally/varno-tally-a.desktop");  // a launcher
  Add(Kind::kDesktopFile, desktop + "/Tally/varno-tally-b.desktop");  // a launcher
  Add(Kind::kDesktopFile, data + "/applications/varno-tally-a.desktop");      // a menu entry
  Add(Kind::kDesktopFile, data + "/desktop-directories/varno-tally.directory");  // the submenu
  Add(Kind::kDesktopFile, config + "/menus/applications-merged/varno-tally.menu");  // plumbing
  Add(Kind::kDesktopFile, data + "/varno/icons/varno-tally.png");     // plumbing
  const RemovalSize size = SizeOfRemoval(record_, user_);
  EXPECT_EQ(size.desktopFolders, 1);
  EXPECT_EQ(size.launchers, 2);
  EXPECT_EQ(size.menuEntries, 2);
}

// An installed file that was replaced by a link the host does not follow
// (off the drive, or to nothing) is not "already gone": it stays, is
// named, and what it leads to is not touched, even when it holds the very
// bytes that were installed.
TEST_F(UninstallerTest, AFileReplacedByALinkOffItsDriveIsNamedAndStays) {
  const std::string installed = "as installed";
  WriteHostFile(dir_ / "outside/OUT.TXT", installed);
  fs::create_directories(dir_ / "c/PROG");
  fs::create_symlink(dir_ / "outside/OUT.TXT", dir_ / "c/PROG/OFF.TXT");
  fs::create_symlink(dir_ / "outside/NOTHING.TXT", dir_ / "c/PROG/NOWHERE.TXT");
  Add(Kind::kDirectory, "C:\\PROG");
  Add(Kind::kFile, "C:\\PROG\\OFF.TXT", installed);
  Add(Kind::kFile, "C:\\PROG\\NOWHERE.TXT", installed);
  Add(Kind::kFile, "C:\\PROG\\GONE.TXT", installed);  // deleted: nothing to say

  const Uninstaller done = Run();
  EXPECT_EQ(ReadHostFile(dir_ / "outside/OUT.TXT"), installed);
  EXPECT_TRUE(fs::is_symlink(dir_ / "c/PROG/OFF.TXT"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "c/PROG/NOWHERE.TXT"));
  EXPECT_EQ(done.kept(),
            (std::vector<std::string>{
                "C:\\PROG\\NOWHERE.TXT: replaced by a link that leads off its drive, so it stays",
                "C:\\PROG\\OFF.TXT: replaced by a link that leads off its drive, so it stays",
                "C:\\PROG: not empty, so it stays"}));
  EXPECT_EQ(done.removed(), 0);
}

// Every kind of tampered line, each with what it aims at outside: refused
// and named, kept in the record, its target untouched.
TEST_F(UninstallerTest, RefusesAndKeepsEveryLineThatSaysMoreThanItMay) {
  const std::string outside = dir_ / "outside";
  const std::string marked = "[Desktop Entry]\nX-Varno-Object=<x>\n";
  for (const char* name : {"SECRET.TXT", "P.INI", "Q.INI", "victim.desktop", "victim.png"})
    WriteHostFile(outside + "/" + name, name == std::string("Q.INI") ? "[App]\nKey=v\n" : marked);
  fs::create_directories(outside + "/DIR");
  WriteHostFile(dir_ / "d/SECRET.TXT", marked);
  // The user's folders with a link at each level the store writes to.
  fs::create_directories(user_.dataHome + "/varno");
  fs::create_symlink(outside, user_.dataHome + "/applications");
  fs::create_symlink(outside, user_.dataHome + "/varno/icons");
  fs::create_directories(user_.desktop);
  fs::create_symlink(outside, user_.desktop + "/Tallybird");
  fs::create_directories(user_.configHome + "/menus");
  fs::create_symlink(outside, user_.configHome + "/menus/applications-merged");
  struct Line {
    Kind kind;
    std::string path;
  } lines[] = {
      {Kind::kFile, outside + "/SECRET.TXT"},                   // a host path
      {Kind::kDirectory, outside + "/DIR"},
      {Kind::kProfileCreated, outside + "/P.INI"},
      {Kind::kProfileEntry, outside + "/Q.INI"},
      {Kind::kFile, "D:\\SECRET.TXT"},                            // a drive not in the record
      {Kind::kFile, "C:SECRET.TXT"},                              // not from a drive's root
      {Kind::kDesktopFile, user_.dataHome + "/applications/victim.desktop"},
      {Kind::kDesktopFile, user_.dataHome + "/varno/icons/victim.png"},
      {Kind::kDesktopFile, user_.desktop + "/Tallybird/victim.desktop"},
      {Kind::kDesktopFile, user_.configHome + "/menus/applications-merged/victim.desktop"},
      {Kind::kDesktopFolder, user_.desktop + "/Tallybird"},
      {Kind::kDesktopFolder, user_.dataHome + "/applications/DIR"},
  };
  for (const Line& line : lines) Add(line.kind, line.path, marked);
  record_.events[3].event.group = "App";
  record_.events[3].event.key = "Key";
  record_.events[3].event.value = "v";

  // A host that maps D: too, so that only the record's own drives keep it out.
  DriveMap drives = Drives();
  drives.Set(4, dir_ / "d");
  PosixHost host(std::move(drives));
  Uninstaller done(record_, host, user_);
  while (!done.Finished()) done.Step();

  EXPECT_EQ(done.removed(), 0);
  EXPECT_TRUE(done.kept().empty()) << ::testing::PrintToString(done.kept());
  ASSERT_EQ(done.failed().size(), std::size(lines)) << ::testing::PrintToString(done.failed());
  for (const Line& line : lines) {
    const bool named = std::any_of(done.failed().begin(), done.failed().end(),
                                   [&](const std::string& f) { return f.find(line.path) == 0; });
    EXPECT_TRUE(named) << line.path;
  }
  EXPECT_EQ(done.Remaining().events.size(), std::size(lines));
  for (const char* name : {"SECRET.TXT", "P.INI", "victim.desktop", "victim.png", "DIR"})
    EXPECT_TRUE(fs::exists(outside + "/" + name)) << name;
  EXPECT_EQ(ReadHostFile(outside + "/Q.INI"), "[App]\nKey=v\n");
  EXPECT_TRUE(fs::exists(dir_ / "d/SECRET.TXT"));
  EXPECT_TRUE(fs::is_symlink(user_.desktop + "/Tallybird"));
}

// An installation's worth of changes, taken back with each host operation
// failing in turn: whatever fails stays, and stays recorded, and nothing
// that should stay goes; taking back what is still recorded finishes it.
class FaultyUninstallTest : public UninstallerTest {
 protected:
  const std::string kText = "as installed";
  const std::string kMarked = "[Desktop Entry]\nX-Varno-Object=<t>\n";
  FaultyUninstallTest() {
    Add(Kind::kDirectory, "C:\\PROG");
    Add(Kind::kFile, "C:\\PROG\\A.TXT", kText);
    Add(Kind::kFile, "C:\\PROG\\B.TXT", kText);
    Add(Kind::kProfileCreated, "C:\\PROG\\P.INI");
    AddEntry("C:\\PROG\\P.INI", "Home", "C:\\PROG", true);
    Add(Kind::kDesktopFolder, user_.desktop + "/Prog");
    Add(Kind::kDesktopFile, user_.desktop + "/Prog/prog.desktop", kMarked);
    Add(Kind::kDesktopFile, user_.dataHome + "/varno/icons/prog.png", "png");
  }
  // The files as the installation left them, and one of the user's.
  void Lay() {
    fs::remove_all(dir_ / "c");
    fs::remove_all(dir_ / "home");
    WriteHostFile(dir_ / "c/PROG/A.TXT", kText);
    WriteHostFile(dir_ / "c/PROG/B.TXT", kText);
    WriteHostFile(dir_ / "c/PROG/MINE.TXT", "the user's");
    WriteHostFile(dir_ / "c/PROG/P.INI", "[App]\nHome=C:\\PROG\n");
    WriteHostFile(user_.desktop + "/Prog/prog.desktop", kMarked);
    WriteHostFile(user_.dataHome + "/varno/icons/prog.png", "png");
  }
  // Whether what the record names is there, on the host.
  bool Present(const RecordedEvent& e) {
    const std::string& path = e.event.path;
    if (e.event.kind == Kind::kDesktopFile || e.event.kind == Kind::kDesktopFolder)
      return fs::exists(fs::symlink_status(path));
    std::string host = dir_ / "c";
    for (char c : path.substr(2)) host += c == '\\' ? '/' : c;
    if (e.event.kind == Kind::kProfileEntry)
      return ReadHostFile(host).find(e.event.key + "=") != std::string::npos;
    return fs::exists(host);
  }
};

TEST_F(FaultyUninstallTest, EachFailingHostOperationLeavesTheRecordTrue) {
  Lay();
  int operations = 0;
  {
    PosixHost posix(Drives());
    FaultInjectionHost counting(posix);
    Uninstaller clean(record_, counting, user_);
    while (!clean.Finished()) clean.Step();
    ASSERT_TRUE(clean.failed().empty()) << ::testing::PrintToString(clean.failed());
    operations = counting.operationCount();
  }
  ASSERT_GT(operations, 10);
  for (int n = 1; n <= operations; ++n) {
    SCOPED_TRACE("operation " + std::to_string(n));
    Lay();
    PosixHost posix(Drives());
    FaultInjectionHost faulty(posix);
    faulty.FailOperation(n, HostError::kGeneralFailure);
    Uninstaller done(record_, faulty, user_);
    while (!done.Finished()) done.Step();
    InstallRecord remaining = done.Remaining();
    EXPECT_EQ(ReadHostFile(dir_ / "c/PROG/MINE.TXT"), "the user's");
    // Everything still there is still recorded but the directory that
    // holds the user's file, which is the user's now.
    for (const RecordedEvent& e : record_.events) {
      if (!Present(e) || e.event.path == "C:\\PROG") continue;
      const bool recorded = std::any_of(
          remaining.events.begin(), remaining.events.end(), [&](const RecordedEvent& r) {
            return r.event.kind == e.event.kind && r.event.path == e.event.path;
          });
      EXPECT_TRUE(recorded) << e.event.path << "\n" << faulty.failedOperations();
    }
    // And what is recorded can still be taken back.
    PosixHost again(Drives());
    Uninstaller rest(remaining, again, user_);
    while (!rest.Finished()) rest.Step();
    EXPECT_TRUE(rest.failed().empty()) << ::testing::PrintToString(rest.failed());
    for (const RecordedEvent& e : record_.events) {
      if (e.event.kind != Kind::kDirectory) {
        EXPECT_FALSE(Present(e)) << e.event.path;
      }
    }
  }
}

// The store's icons lie in the user's icon theme, among other programs'
// icons: one goes only while it carries the store's mark (a PNG text chunk).
// A user's folder that another user could have swapped (it lies in a
// folder others may write) is not acted in: its lines are refused, named
// and kept, and what they name stays.
TEST_F(UninstallerTest, NothingGoesInAFolderAnotherUserCouldRedirect) {
  const std::string marked = "[Desktop Entry]\nX-Varno-Object=<x>\n";
  WriteHostFile(user_.dataHome + "/applications/ours.desktop", marked);
  ASSERT_EQ(::chmod((dir_ / "home").c_str(), 0777), 0);
  Add(Kind::kDesktopFolder, user_.dataHome + "/applications");
  Add(Kind::kDesktopFile, user_.dataHome + "/applications/ours.desktop");
  const Uninstaller done = Run();
  EXPECT_EQ(done.removed(), 0);
  ASSERT_EQ(done.failed().size(), 2u) << ::testing::PrintToString(done.failed());
  EXPECT_NE(done.failed()[0].find("refused: " + user_.dataHome), std::string::npos)
      << done.failed()[0];
  EXPECT_EQ(done.Remaining().events.size(), 2u);
  EXPECT_EQ(ReadHostFile(user_.dataHome + "/applications/ours.desktop"), marked);
}

TEST_F(UninstallerTest, AThemeIconGoesOnlyWithTheStoresMark) {
  const std::string apps = user_.dataHome + "/icons/hicolor/32x32/apps/";
  const char bytes[] = "\x89PNG\r\n\x1a\n\0\0\0\x18tEXtX-Varno-Object\0varno-a-1";
  const std::string marked(bytes, sizeof bytes - 1);
  WriteHostFile(apps + "varno-a-1.png", marked);
  WriteHostFile(apps + "varno-b-2.png", "\x89PNG\r\n\x1a\n another program's icon now");
  Add(Kind::kDesktopFile, apps + "varno-a-1.png");
  Add(Kind::kDesktopFile, apps + "varno-b-2.png");
  const Uninstaller done = Run();
  EXPECT_FALSE(fs::exists(apps + "varno-a-1.png"));
  EXPECT_TRUE(fs::exists(apps + "varno-b-2.png"));
  EXPECT_EQ(done.removed(), 1);
  EXPECT_EQ(done.kept().size(), 1u) << ::testing::PrintToString(done.kept());
}

// The files of a large record are read ahead on other threads; what the
// removal does stays in the record's order all the same. Each file changed,
// gone or unreadable among many is kept or named in its turn (the first
// one taken back failing among them), and a file that an earlier step of
// the removal changed (a profile written back, a name recorded twice) is
// judged as it is when its turn comes, not as it was read ahead.
TEST_F(UninstallerTest, ManyFilesReadAheadAreJudgedInTheRecordsOrder) {
  Add(Kind::kDirectory, "C:\\MANY");
  std::vector<std::string> kept, failed;  // as the removal meets them: newest first
  constexpr int kFiles = 400;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "F" + std::to_string(1000 + i) + ".DAT";
    const std::string content(4096 + i % 3, static_cast<char>('a' + i % 26));
    std::string onDisk = content;
    std::string said;
    if (i % 37 == 5) {
      onDisk[100] ^= 1;  // the same size
      said = ": changed since it was installed";
    } else if (i % 53 == 7) {
      onDisk += "x";
      said = ": changed since it was installed";
    }
    if (i == 200) {
      fs::create_directories(dir_ / ("c/MANY/" + name));
      failed.insert(failed.begin(), "C:\\MANY\\" + name + ": access denied");
    } else if (i % 41 != 9) {  // else deleted by the user: nothing to say
      WriteHostFile(dir_ / ("c/MANY/" + name), onDisk);
      if (!said.empty()) kept.insert(kept.begin(), "C:\\MANY\\" + name + said);
    }
    Add(Kind::kFile, "C:\\MANY\\" + name, content);
  }
  WriteHostFile(dir_ / "c/MANY/TWICE.DAT", "second");
  Add(Kind::kFile, "C:\\MANY\\TWICE.DAT", "first");
  Add(Kind::kFile, "C:\\MANY\\TWICE.DAT", "second");
  const std::string theirs = "; theirs\r\n";
  WriteHostFile(dir_ / "c/MANY/A.INI", theirs + "\r\n[App]\r\nHome=C:\\MANY\r\n");
  Add(Kind::kFile, "C:\\MANY\\A.INI", theirs);
  AddEntry("C:\\MANY\\A.INI", "Home", "C:\\MANY", true);
  record_.events.back().event.separatorAdded = true;
  WriteHostFile(dir_ / "c/MANY/Z.DAT", "z");
  Add(Kind::kFile, "C:\\MANY\\Z.DAT", "z");
  ASSERT_EQ(::mkfifo((dir_ / "c/MANY/FIFO.DAT").c_str(), 0600), 0);
  Add(Kind::kFile, "C:\\MANY\\FIFO.DAT", "fifo");
  failed.insert(failed.begin(), "C:\\MANY\\FIFO.DAT: access denied");
  kept.push_back("C:\\MANY: not empty, so it stays");

  const Uninstaller done = Run();
  EXPECT_EQ(done.kept(), kept);
  EXPECT_EQ(done.failed(), failed);
  for (const char* gone : {"TWICE.DAT", "A.INI", "Z.DAT", "F1000.DAT", "F1399.DAT"})
    EXPECT_FALSE(fs::exists(dir_ / ("c/MANY/" + std::string(gone)))) << gone;
  const InstallRecord remaining = done.Remaining();
  ASSERT_EQ(remaining.events.size(), 3u);
  EXPECT_EQ(remaining.events[0].event.path, "C:\\MANY");
  EXPECT_EQ(remaining.events[1].event.path, "C:\\MANY\\F1200.DAT");
  EXPECT_EQ(remaining.events[2].event.path, "C:\\MANY\\FIFO.DAT");
}

// Stopped in the middle (its caller's serve says no), the removal ends at
// the file it was at: that one and every one not reached stay, and stay
// recorded, whatever was read ahead of them.
TEST_F(UninstallerTest, AStopInTheMiddleKeepsTheRestRecorded) {
  Add(Kind::kDirectory, "C:\\MANY");
  constexpr int kFiles = 200;
  const std::string content(4096, 'm');
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "F" + std::to_string(1000 + i) + ".DAT";
    WriteHostFile(dir_ / ("c/MANY/" + name), content);
    Add(Kind::kFile, "C:\\MANY\\" + name, content);
  }
  PosixHost host(Drives());
  Uninstaller uninstaller(record_, host, user_);
  std::size_t served = 0;
  bool stopped = false;
  uninstaller.SetServe([&](std::size_t bytes) {
    served += bytes;
    stopped = served >= 100 * content.size();  // within the 100th file
    return !stopped;
  });
  while (!stopped && !uninstaller.Finished()) uninstaller.Step();
  ASSERT_TRUE(stopped);
  EXPECT_EQ(uninstaller.removed(), 99);
  EXPECT_TRUE(uninstaller.kept().empty());
  EXPECT_TRUE(uninstaller.failed().empty());
  EXPECT_EQ(uninstaller.Remaining().events.size(), 1u + kFiles - 99);
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "F" + std::to_string(1000 + i) + ".DAT";
    EXPECT_EQ(fs::exists(dir_ / ("c/MANY/" + name)), i <= kFiles - 100) << name;
  }
}

// However many files a record lists, those read ahead and waiting to be
// closed stay a few windows' worth, even while the removal is slow.
TEST_F(UninstallerTest, ReadingAheadHoldsABoundedNumberOfFiles) {
  auto descriptors = [] {
    std::size_t open = 0;
    for (auto it = fs::directory_iterator("/proc/self/fd"); it != fs::directory_iterator(); ++it)
      ++open;
    return open;
  };
  Add(Kind::kDirectory, "C:\\MANY");
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "F" + std::to_string(1000 + i) + ".DAT";
    WriteHostFile(dir_ / ("c/MANY/" + name), name);
    Add(Kind::kFile, "C:\\MANY\\" + name, name);
  }
  const std::size_t before = descriptors();
  PosixHost host(Drives());
  Uninstaller uninstaller(record_, host, user_);
  std::size_t most = 0;
  uninstaller.SetServe([&](std::size_t) {
    most = std::max(most, descriptors());
    return true;
  });
  while (!uninstaller.Finished()) uninstaller.Step();
  EXPECT_EQ(uninstaller.removed(), 1001);
  EXPECT_LE(most, before + 3 * CheckAhead::kWindow + 16);
}

}  // namespace
}  // namespace varno
