// The installation record through the program: the sample product
// installed, changed a little by hand and uninstalled; a cancelled and a
// killed installation uninstalled from what their records say.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pseudo_terminal.h"
#include "support/host_files.h"
#include "support/run_program.h"
#include "support/temp_directory.h"
#include "support/user_directories.h"

namespace varno {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::WriteHostFile;

// Every file and directory below `root` with its content ("/" for a
// directory), named from `prefix`, into *tree; the records themselves
// are left out.
void Collect(const std::string& root, const std::string& prefix,
             std::map<std::string, std::string>* tree) {
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string path = prefix + fs::relative(e.path(), root).string();
    if (path.find(".local/state") != std::string::npos) continue;
    (*tree)[path] = e.is_directory() && !e.is_symlink() ? "/" : ReadHostFile(e.path());
  }
}

class UninstallTest : public ::testing::Test {
 protected:
  UninstallTest() : c_(root_.Subdirectory("c")) {
    // Where the records go is there before and after.
    fs::create_directories(user_.state());
  }

  // The drive and the user's home: all an installation may change.
  std::map<std::string, std::string> Tree() const {
    std::map<std::string, std::string> tree;
    Collect(c_, "c/", &tree);
    Collect(user_.home(), "home/", &tree);
    return tree;
  }

  std::vector<std::string> Args(std::vector<std::string> more) const {
    std::vector<std::string> args = {VARNO_BINARY, "--drive",
                                     std::string("A=") + VARNO_SAMPLE_DIR + "/disk1", "--drive",
                                     "C=" + c_};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  testing::ProgramResult Varno(std::vector<std::string> args) {
    args.insert(args.begin(), VARNO_BINARY);
    return testing::RunProgram(args, root_.path());
  }
  testing::ProgramResult InstallSilently(const std::string& responses) {
    std::vector<std::string> args =
        Args({"--drive", std::string("B=") + VARNO_SAMPLE_DIR + "/disk2", "--frontend", "silent",
              "--response", responses, "--source", "A:"});
    return testing::RunProgram(args, root_.path());
  }
  // Waits for the sample's program, started at the end, to count in its
  // data file, so that what it changes is settled before the test looks.
  void AwaitTheProgram() {
    const std::string data = c_ + "/TALLYBRD/DATA/TALLY.DAT";
    for (int i = 0; i < 200 && ReadHostFile(data).find('1') == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }

  // A silent installation of the sample that starts nothing at its end,
  // its output in `scratch` (so that two can run at once).
  testing::ProgramResult InstallQuietly(const std::string& scratch, int timeoutSeconds = 0) {
    fs::create_directories(scratch);
    std::vector<std::string> args =
        Args({"--drive", std::string("B=") + VARNO_SAMPLE_DIR + "/disk2", "--frontend", "silent",
              "--response", std::string(VARNO_SAMPLE_SOURCE) + "/demo.response", "--no-exec",
              "--source", "A:"});
    return testing::RunProgram(args, scratch, "", timeoutSeconds);
  }
  testing::ProgramResult Uninstall(const std::string& scratch, std::vector<std::string> more = {},
                                   int timeoutSeconds = 0) {
    fs::create_directories(scratch);
    std::vector<std::string> args = {VARNO_BINARY, "--uninstall", "Tallybird", "--frontend",
                                     "silent", "--yes"};
    args.insert(args.end(), more.begin(), more.end());
    return testing::RunProgram(args, scratch, "", timeoutSeconds);
  }
  std::string Records() const { return user_.state() + "/varno/installed"; }
  std::string RecordFile() const {
    for (const auto& e : fs::directory_iterator(Records())) {
      if (e.path().extension() == ".record") return e.path();
    }
    return {};
  }
  // The files on drive C:, and those the records list (files and
  // profiles), as C:\\DIR\\NAME in capitals.
  std::set<std::string> FilesOnTheDrive() const {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(c_)) {
      if (!e.is_regular_file()) continue;
      std::string path = "C:\\" + fs::relative(e.path(), c_).string();
      for (char& c : path) c = c == '/' ? '\\' : static_cast<char>(std::toupper(c));
      files.insert(path);
    }
    return files;
  }
  std::set<std::string> RecordedFiles() {
    std::set<std::string> files;
    std::istringstream listed(Varno({"--list", "Tallybird"}).out);
    for (std::string line; std::getline(listed, line);) {
      if (line.rfind("  file ", 0) != 0 && line.rfind("  profile ", 0) != 0) continue;
      const std::size_t start = line.find("C:\\");
      std::string path = line.substr(start, std::min(line.find("  ", start), line.find(" (", start)) - start);
      for (char& c : path) c = static_cast<char>(std::toupper(c));
      files.insert(path);
    }
    return files;
  }

  testing::TempDirectory root_;
  testing::ScopedUserDirectories user_{root_.path()};
  std::string c_;
};

TEST_F(UninstallTest, ARoundTripTakesBackAllButWhatWasChanged) {
  // What was there before: a profile the product adds to, the user's own
  // desktop files.
  const std::string theirs = "; the user's own\n[Other]\nkeep=1\n";
  WriteHostFile(c_ + "/TALLYBRD/TALLY.INI", theirs);
  WriteHostFile(user_.desktop() + "/notes.txt", "mine");
  WriteHostFile(user_.data() + "/applications/editor.desktop", "[Desktop Entry]\nName=Editor\n");
  fs::create_directories(user_.config());
  const auto before = Tree();

  const testing::ProgramResult installed =
      InstallSilently(std::string(VARNO_SAMPLE_SOURCE) + "/demo.response");
  ASSERT_EQ(installed.exit, 1) << installed.err;
  AwaitTheProgram();
  ASSERT_TRUE(fs::is_directory(user_.desktop() + "/Tallybird"));
  const testing::ProgramResult listed = Varno({"--list"});
  EXPECT_EQ(listed.exit, 0);
  EXPECT_NE(listed.out.find("Tallybird 1.0\tC:\\TALLYBRD\t"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("\tcompleted\n"), std::string::npos) << listed.out;

  // By hand: a help file and a profile entry.
  const std::string help = c_ + "/TALLYBRD/HELP/HELP.TXT";
  WriteHostFile(help, ReadHostFile(help) + "my note\n");
  std::string profile = ReadHostFile(c_ + "/TALLYBRD/TALLY.INI");
  const std::size_t songs = profile.find("Songs=C:\\BIRDSONG");
  ASSERT_NE(songs, std::string::npos) << profile;
  profile.replace(songs, 17, "Songs=D:\\SONGS");
  WriteHostFile(c_ + "/TALLYBRD/TALLY.INI", profile);

  const testing::ProgramResult removed =
      Varno({"--uninstall", "tallybird", "--frontend", "silent", "--yes"});
  EXPECT_EQ(removed.exit, 1) << removed.err;  // something was kept
  for (const char* kept : {"C:\\TALLYBRD\\HELP\\HELP.TXT: changed since it was installed\n",
                           "C:\\TALLYBRD\\DATA\\TALLY.DAT: changed since it was installed\n",
                           "C:\\TALLYBRD\\TALLY.INI [Tallybird] Songs: changed since it was "
                           "installed\n"}) {
    EXPECT_NE(removed.out.find(kept), std::string::npos) << removed.out;
  }
  // All else is as it was: the pre-existing profile's bytes with only the
  // changed entry after them, the user's desktop files.
  auto after = Tree();
  EXPECT_EQ(after["c/TALLYBRD/TALLY.INI"], theirs + "\n[Tallybird]\nSongs=D:\\SONGS\n");
  after["c/TALLYBRD/TALLY.INI"] = theirs;
  for (const char* kept : {"c/TALLYBRD/HELP", "c/TALLYBRD/HELP/HELP.TXT", "c/TALLYBRD/DATA",
                           "c/TALLYBRD/DATA/TALLY.DAT"}) {
    EXPECT_EQ(after.erase(kept), 1u) << kept;
  }
  EXPECT_EQ(after, before);

  const testing::ProgramResult again =
      Varno({"--uninstall", "Tallybird", "--frontend", "silent", "--yes"});
  EXPECT_EQ(again.exit, 1);
  EXPECT_NE(again.err.find("'Tallybird' is not installed"), std::string::npos) << again.err;
}

TEST_F(UninstallTest, CancelledAndKilledInstallationsAreTakenBackFromTheirRecords) {
  const auto before = Tree();
  // Cancelled once some bytes are copied.
  const std::string responses = root_ / "cancel.response";
  WriteHostFile(responses, "dialog 800\n  press 2 after 1000 bytes\nbox 118 yes\n");
  const testing::ProgramResult cancelled = InstallSilently(responses);
  ASSERT_EQ(cancelled.exit, 0) << cancelled.err;
  ASSERT_TRUE(fs::exists(c_ + "/TALLYBRD"));
  EXPECT_NE(Varno({"--list"}).out.find("\tcancelled\n"), std::string::npos);
  testing::ProgramResult removed =
      Varno({"--uninstall", "C:\\TALLYBRD", "--frontend", "silent", "--yes"});
  EXPECT_EQ(removed.exit, 0) << removed.out << removed.err;
  EXPECT_EQ(Tree(), before);

  // Killed while it asks for the second disk, which no drive holds.
  testing::Terminal t(Args({"--frontend", "text", "--source", "A:"}));
  ASSERT_TRUE(t.Expect("[C:\\TALLYBRD]")) << t.screen();
  t.Type("\r");
  ASSERT_TRUE(t.Expect("[I]nstall")) << t.screen();
  ASSERT_TRUE(t.Expect("> "));
  t.Type("\r");
  ASSERT_TRUE(t.Expect("Please insert the disk")) << t.screen();
  t.Kill(SIGKILL);
  t.Wait();
  ASSERT_TRUE(fs::exists(c_ + "/TALLYBRD/README.TXT"));
  EXPECT_NE(Varno({"--list"}).out.find("\tinterrupted\n"), std::string::npos);
  removed = Varno({"--uninstall", "Tallybird 1.0", "--frontend", "silent", "--yes"});
  EXPECT_EQ(removed.exit, 0) << removed.out << removed.err;
  EXPECT_EQ(Tree(), before);
}

TEST_F(UninstallTest, AskingFirstAndNamingClearly) {
  ASSERT_EQ(InstallSilently(std::string(VARNO_SAMPLE_SOURCE) + "/demo.response").exit, 1);
  AwaitTheProgram();
  // Silent without an answer for the question is a usage error.
  EXPECT_EQ(Varno({"--uninstall", "Tallybird", "--frontend", "silent"}).exit, 2);
  // A "no" keeps everything.
  const std::string no = root_ / "no.response";
  WriteHostFile(no, "box 901 no\n");
  const testing::ProgramResult kept =
      Varno({"--uninstall", "Tallybird", "--frontend", "silent", "--response", no});
  EXPECT_EQ(kept.exit, 1);
  // Every top directory it takes from, and what a user calls the desktop's
  // share (not the folders that hold the menu's files).
  EXPECT_NE(kept.err.find("Uninstall: Remove Tallybird 1.0 from C:\\TALLYBRD and C:\\BIRDSONG?  "
                          "This takes away what its installation made: 9 files ("),
            std::string::npos)
      << kept.err;
  EXPECT_NE(kept.err.find(" 1 desktop folder, 1 launcher, 2 menu entries and 4 profile entries."),
            std::string::npos)
      << kept.err;
  EXPECT_TRUE(fs::exists(c_ + "/TALLYBRD/README.TXT"));
  // A name no installation has.
  const testing::ProgramResult none = Varno({"--list", "Nothing"});
  EXPECT_EQ(none.exit, 1);
  EXPECT_NE(none.err.find("no installation of 'Nothing' is recorded"), std::string::npos);
  const testing::ProgramResult shown = Varno({"--list", "Tallybird"});
  EXPECT_EQ(shown.exit, 0);
  EXPECT_NE(shown.out.find("  file         C:\\TALLYBRD\\README.TXT  "), std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("  started      C:\\TALLYBRD\\tally.exe --welcome\n"), std::string::npos)
      << shown.out;
}

// Cancel in dialog 810 works in the middle of a large file's check, and
// asks first: Yes stops there (the file and everything not reached yet stay,
// and stay recorded) and the summary says first that it was stopped; No
// goes on to the end.
TEST_F(UninstallTest, CancelAsksAndStopsInTheMiddleOfALargeFile) {
  const std::string product = root_.Subdirectory("big");
  WriteHostFile(product + "/VEVEDA2.INF", R"([setup]
PACKAGENAME,"Big 1.0"
CAPTIONNAME,Big
APPNAME,Big
RELEASESTRING,1.0
COPYRIGHTSTR,"(c) us"
[disks]
1,"A:\","Disk 1"
[directories]
0,"C:\BIG"
[apps]
0,"R","0","","SMALL.TXT","","","",1
0,"R","0","","BIG.DAT","","","",8192
)");
  WriteHostFile(product + "/SMALL.TXT", "small");
  WriteHostFile(product + "/BIG.DAT", std::string(8 << 20, 'b'));
  struct Case {
    const char* name;
    const char* answer;  // to "Are you sure you want to stop removing Big 1.0?"
    int exit;
    bool stays;
  } cases[] = {
      {"stopped", "yes", 1, true},
      {"going on", "no", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::ProgramResult installed = Varno(
        {"--drive", "C=" + c_, "--frontend", "silent", "--source", product});
    ASSERT_EQ(installed.exit, 1) << installed.err;
    const std::string responses = root_ / "stop.response";
    WriteHostFile(responses, "dialog 810\n  press 2 after 1048576 bytes\nbox 904 " +
                                 std::string(c.answer) + "\n");
    const testing::ProgramResult removed =
        Varno({"--uninstall", "Big", "--frontend", "silent", "--response", responses});
    EXPECT_EQ(removed.exit, c.exit) << removed.err;
    EXPECT_NE(removed.err.find("Uninstall: Are you sure you want to stop removing Big 1.0?"),
              std::string::npos)
        << removed.err;
    EXPECT_EQ(fs::exists(c_ + "/BIG/BIG.DAT"), c.stays);
    EXPECT_EQ(fs::exists(c_ + "/BIG/SMALL.TXT"), c.stays);
    EXPECT_EQ(removed.err.find("Uninstall: The removal of Big 1.0 was stopped.") !=
                  std::string::npos,
              c.stays)
        << removed.err;
    EXPECT_EQ(Varno({"--list"}).out.find("Big 1.0\t") != std::string::npos, c.stays);
  }
}

// On a terminal the removal's progress line ends before the list of what
// stays: each kept item starts a line of its own.
TEST_F(UninstallTest, OnATerminalWhatStaysIsListedBelowTheProgress) {
  ASSERT_EQ(InstallSilently(std::string(VARNO_SAMPLE_SOURCE) + "/demo.response").exit, 1);
  AwaitTheProgram();
  const std::string readme = c_ + "/TALLYBRD/README.TXT";
  WriteHostFile(readme, ReadHostFile(readme) + "my note\n");

  testing::Terminal t(
      {VARNO_BINARY, "--uninstall", "Tallybird", "--yes", "--frontend", "text"});
  const std::string kept = "C:\\TALLYBRD\\README.TXT: changed since it was installed";
  ASSERT_TRUE(t.Expect(kept)) << t.screen();
  const std::size_t at = t.screen().find(kept);
  ASSERT_GT(at, 0u);
  EXPECT_EQ(t.screen()[at - 1], '\n') << t.screen();
  ASSERT_TRUE(t.Expect("> ")) << t.screen();  // the summary box
  t.Type("\r");
  EXPECT_EQ(t.Wait(), 1) << t.screen();
}

TEST_F(UninstallTest, AMovedDriveFolderIsTakenWhereTheUserSaysItIsNow) {
  ASSERT_EQ(InstallQuietly(root_ / "run").exit, 1);
  const std::string moved = root_ / "moved";
  fs::rename(c_, moved);
  const testing::ProgramResult gone = Uninstall(root_ / "gone");
  EXPECT_EQ(gone.exit, 1);
  EXPECT_NE(gone.err.find("drive C: of Tallybird 1.0 was " + c_ + ", which is not there"),
            std::string::npos)
      << gone.err;
  EXPECT_FALSE(RecordFile().empty());
  EXPECT_TRUE(fs::exists(moved + "/TALLYBRD/README.TXT"));
  const testing::ProgramResult removed = Uninstall(root_ / "removed", {"--drive", "C=" + moved});
  EXPECT_EQ(removed.exit, 0) << removed.out << removed.err;
  EXPECT_FALSE(fs::exists(moved + "/TALLYBRD"));
  EXPECT_TRUE(RecordFile().empty());
}

// A drive folder a record names counts only as a whole host path: "c"
// would be whatever lies where varno is started (here drive C: itself).
TEST_F(UninstallTest, ARecordsDriveFolderIsTakenOnlyAsAWholePath) {
  ASSERT_EQ(InstallQuietly(root_ / "run").exit, 1);
  const std::string record = RecordFile();
  std::string text = ReadHostFile(record);
  const std::string drive = "\"host\": \"" + c_ + "\"}";
  ASSERT_NE(text.find(drive), std::string::npos);
  text.replace(text.find(drive), drive.size(), "\"host\": \"c\"}");
  WriteHostFile(record, text);
  const testing::ProgramResult refused =
      testing::RunProgram({VARNO_BINARY, "--uninstall", "Tallybird", "--frontend", "silent",
                           "--yes"},
                          root_.path(), root_.path());
  EXPECT_EQ(refused.exit, 1);
  EXPECT_NE(refused.err.find("drive C: of Tallybird 1.0 was c, which is no absolute path"),
            std::string::npos)
      << refused.err;
  EXPECT_TRUE(fs::exists(c_ + "/TALLYBRD/README.TXT"));
  EXPECT_EQ(ReadHostFile(record), text);
}

// A drive folder only the record vouches for is not used where another
// user could have put theirs: in a folder others may write, or as a link
// another user made in a sticky folder (a /tmp whose cleaner took the
// drive). The user's --drive vouches for it.
TEST_F(UninstallTest, ARecordsDriveFolderAnotherUserCouldHavePlacedIsNotUsed) {
  struct Case {
    const char* name;
    bool anothersLink;  // root only: a link of another user's in a sticky folder
  } cases[] = {{"others-write", false}, {"sticky-link", true}};
  for (const Case& c : cases) {
    if (c.anothersLink && ::geteuid() != 0) continue;
    SCOPED_TRACE(c.name);
    ASSERT_EQ(InstallQuietly(root_ / "run").exit, 1);
    const std::string holder = root_ / c.name;
    fs::create_directories(holder);
    std::string place = holder + "/c";
    if (c.anothersLink) {
      ASSERT_EQ(::chmod(holder.c_str(), 01777), 0);
      fs::rename(c_, root_ / "real");
      fs::create_symlink(root_ / "real", place);
      ASSERT_EQ(::lchown(place.c_str(), 65534, 65534), 0);
    } else {
      ASSERT_EQ(::chmod(holder.c_str(), 0777), 0);
      fs::rename(c_, place);
    }
    const std::string record = RecordFile();
    std::string text = ReadHostFile(record);
    const std::string drive = "\"host\": \"" + c_ + "\"}";
    ASSERT_NE(text.find(drive), std::string::npos);
    text.replace(text.find(drive), drive.size(), "\"host\": \"" + place + "\"}");
    WriteHostFile(record, text);
    const testing::ProgramResult refused = Uninstall(root_ / "refused");
    EXPECT_EQ(refused.exit, 1);
    EXPECT_NE(refused.err.find("a place another user could have put a folder or link of theirs"),
              std::string::npos)
        << refused.err;
    EXPECT_TRUE(fs::exists(place + "/TALLYBRD/README.TXT"));
    const testing::ProgramResult vouched = Uninstall(root_ / "vouched", {"--drive", "C=" + place});
    EXPECT_EQ(vouched.exit, 0) << vouched.out << vouched.err;
    EXPECT_FALSE(fs::exists(place + "/TALLYBRD"));
    fs::remove_all(root_ / "real");
    fs::remove_all(holder);
    fs::create_directories(c_);
  }
}

TEST_F(UninstallTest, ATamperedRecordIsRefusedLineByLineAndKept) {
  ASSERT_EQ(InstallQuietly(root_ / "run").exit, 1);
  WriteHostFile(root_ / "outside/SECRET.TXT", "secret");
  // The icons' folder the installation made in the icon theme, now a link
  // elsewhere.
  std::string icons;
  for (const auto& size : fs::directory_iterator(user_.data() + "/icons/hicolor")) {
    if (fs::is_directory(size.path() / "apps")) icons = size.path() / "apps";
  }
  ASSERT_FALSE(icons.empty());
  fs::remove_all(icons);
  fs::create_symlink(root_ / "outside", icons);
  const std::string record = RecordFile();
  std::string text = ReadHostFile(record);
  const std::string outside = root_ / "outside/SECRET.TXT";
  const std::string tampered =
      "{\"kind\": \"file\", \"path\": \"" + outside + "\", \"size\": 6, \"modified\": 0}\n"
      "{\"kind\": \"desktop-file\", \"host\": \"" + icons + "/SECRET.TXT\"}\n";
  text.insert(text.rfind("{\"kind\": \"end\""), tampered);
  WriteHostFile(record, text);
  const testing::ProgramResult removed = Uninstall(root_ / "removed");
  EXPECT_EQ(removed.exit, 1);
  EXPECT_NE(removed.out.find(outside + ": refused: not a path on one of the record's drives"),
            std::string::npos)
      << removed.out;
  EXPECT_NE(removed.out.find(icons + "/SECRET.TXT: reached through a link"),
            std::string::npos)
      << removed.out;
  EXPECT_EQ(ReadHostFile(root_ / "outside/SECRET.TXT"), "secret");
  EXPECT_FALSE(fs::exists(c_ + "/TALLYBRD/README.TXT"));  // the rest went
  EXPECT_NE(ReadHostFile(RecordFile()).find(outside), std::string::npos);
}

// Root with a user's HOME (sudo -E) must not act on a record that user
// could have written: one that is not the runner's own, or that others may
// write, is named and left alone, and an installation will not add to it.
TEST_F(UninstallTest, ARecordSomeoneElseCouldHaveWrittenIsNotActedOn) {
  ASSERT_EQ(InstallQuietly(root_ / "run").exit, 1);
  const std::string record = RecordFile();
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(record.c_str(), 65534, 65534), 0);
  } else {
    ASSERT_EQ(::chmod(record.c_str(), 0606), 0);
  }
  const testing::ProgramResult removed = Uninstall(root_ / "removed");
  EXPECT_EQ(removed.exit, 1);
  EXPECT_NE(removed.err.find(record + ": not used: it belongs to another user, or others may "
                             "write to it"),
            std::string::npos)
      << removed.err;
  EXPECT_TRUE(fs::exists(c_ + "/TALLYBRD/README.TXT"));
  const testing::ProgramResult installed = InstallQuietly(root_ / "again");
  EXPECT_EQ(installed.exit, 0);
  EXPECT_NE(installed.err.find("the installation cannot be recorded"), std::string::npos)
      << installed.err;
}

// Root whose HOME is still a user's (sudo -E) neither makes its records
// and desktop entries there nor takes anything back there: the user could
// swap a link to a system folder in at any of its names.
TEST_F(UninstallTest, RootWritesNothingInAnotherUsersHome) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to hand the home to another user";
  ASSERT_EQ(InstallQuietly(root_ / "run").exit, 1);
  ASSERT_EQ(::chown(user_.home().c_str(), 65534, 65534), 0);
  const std::map<std::string, std::string> before = Tree();
  const testing::ProgramResult removed = Uninstall(root_ / "removed");
  EXPECT_EQ(removed.exit, 1);
  EXPECT_NE(removed.err.find("not used: it belongs to another user, or others may write to it "
                             "(or to a folder on its way)"),
            std::string::npos)
      << removed.err;
  fs::remove_all(user_.state());
  const testing::ProgramResult installed = InstallQuietly(root_ / "again");
  EXPECT_EQ(installed.exit, 0);
  EXPECT_NE(installed.err.find("the installation cannot be recorded"), std::string::npos)
      << installed.err;
  EXPECT_FALSE(fs::exists(user_.state() + "/varno"));
  std::map<std::string, std::string> after = Tree();
  for (auto it = after.begin(); it != after.end();) {
    it = it->first.rfind("c/", 0) == 0 ? after.erase(it) : std::next(it);
  }
  for (auto it = after.begin(); it != after.end(); ++it) {
    EXPECT_TRUE(before.count(it->first) != 0) << it->first << " made in the user's home";
  }
}

// Nothing at a record's names may hang a run: each command ends, and says
// what it refused.
TEST_F(UninstallTest, FifosAtTheRecordsNamesHangNothing) {
  ASSERT_EQ(InstallQuietly(root_ / "run").exit, 1);
  const std::string record = RecordFile();
  const std::string stem = fs::path(record).stem();
  fs::rename(record, root_ / "saved.record");
  for (const std::string& name : {stem + ".record", stem + ".journal"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(::mkfifo((Records() + "/" + name).c_str(), 0600), 0);
    const testing::ProgramResult listed =
        testing::RunProgram({VARNO_BINARY, "--list"}, root_.path(), "", 20);
    EXPECT_FALSE(listed.timedOut);
    EXPECT_NE(listed.err.find("not a regular file"), std::string::npos) << listed.err;
    const testing::ProgramResult removed = Uninstall(root_ / "removed", {}, 20);
    EXPECT_FALSE(removed.timedOut);
    EXPECT_EQ(removed.exit, 1);
    const testing::ProgramResult installed = InstallQuietly(root_ / "again", 20);
    EXPECT_FALSE(installed.timedOut);
    EXPECT_EQ(installed.exit, 0);  // stopped: it could not be recorded
    EXPECT_NE(installed.err.find("not a regular file"), std::string::npos) << installed.err;
    fs::remove(Records() + "/" + stem + ".record");
    fs::remove(Records() + "/" + stem + ".journal");
  }
}

TEST_F(UninstallTest, ARunWaitsForAnotherOnTheSameRecordOrRefuses) {
  ASSERT_EQ(InstallQuietly(root_ / "run").exit, 1);
  const std::string journal = fs::path(RecordFile()).replace_extension(".journal");
  // Another run holds the record.
  const int held = ::open(journal.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const testing::ProgramResult removed = Uninstall(root_ / "removed", {}, 60);
  EXPECT_EQ(removed.exit, 1);
  EXPECT_NE(removed.err.find("another run of this installation is under way"), std::string::npos)
      << removed.err;
  EXPECT_TRUE(fs::exists(c_ + "/TALLYBRD/README.TXT"));
  const testing::ProgramResult installed = InstallQuietly(root_ / "again", 60);
  EXPECT_EQ(installed.exit, 0);
  EXPECT_NE(installed.err.find("another run of this installation is under way"),
            std::string::npos)
      << installed.err;
  ::close(held);
}

// Two runs on one product at once, in either order: every file on the
// drive is in the record, whichever run made it.
TEST_F(UninstallTest, ConcurrentRunsLoseNoRecordedFile) {
  for (const char* second : {"install", "uninstall"}) {
    SCOPED_TRACE(second);
    testing::ProgramResult first, other;
    if (std::string(second) == "uninstall") {
      ASSERT_EQ(InstallQuietly(root_ / "before").exit, 1);
    }
    std::thread a([&] { first = InstallQuietly(root_ / "a"); });
    std::thread b([&] {
      other = std::string(second) == "install" ? InstallQuietly(root_ / "b")
                                               : Uninstall(root_ / "b");
    });
    a.join();
    b.join();
    EXPECT_EQ(FilesOnTheDrive(), RecordedFiles()) << first.err << other.err;
    EXPECT_LE(std::distance(fs::directory_iterator(Records()), fs::directory_iterator()), 2);
    Uninstall(root_ / "clean");
    EXPECT_TRUE(FilesOnTheDrive().empty());
  }
}

}  // namespace
}  // namespace varno
