// A product whose script is written in code page 850, installed by the
// varno program: its accented names reach the host, the desktop entries,
// the profile and the program started at the end as UTF-8, and the text
// front end shows its letters. The disk holds its files under the UTF-8
// names a copy on Linux has, in any case.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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

// In code page 850: 0x81 ü, 0x84 ä, 0x94 ö, 0x9A Ü, 0xE1 ß.
constexpr char kScript[] =
    "[setup]\n"
    "PACKAGENAME,\"Gr\x81nvogel 1.0\"\n"
    "CAPTIONNAME,\"Gr\x81nvogel\"\n"
    "APPNAME,\"Gr\x81nvogel\"\n"
    "RELEASESTRING,\"1.0\"\n"
    "COPYRIGHTSTR,\"(c) 2026\"\n"
    "[disks]\n"
    "1,\"A:\\\",\"Gr\x81nvogel Disk\"\n"
    "[directories]\n"
    "0,\"C:\\GR\x9ANVOG\"\n"
    "[apps]\n"
    "0,\"R\",\"0\",\"\",\"m\x81sik.txt\",\"\",\"\",\"\",1\n"
    "0,\"RW1I1\",\"0\",\"\",\"z\x84hlen.exe\",\"V\x94gel z\x84hlen\",\"\",\"\",1\n"
    "[progman]\n"
    "1,\"V\x94gel \x81"
    "ber Alles\"\n"
    "[exec]\n"
    "%0%\\z\x84hlen.exe Gr\x81\xE1"
    "e\n"
    "[ini]\n"
    "IniFileName: GR\x9AN.INI\n"
    "[Gr\x81nvogel]\n"
    "Heim=%0%\n";

// UTF-8 forms of the names above.
constexpr char kDestination[] = "GR\xC3\x9CNVOG";  // GRÜNVOG
constexpr char kMusic[] = "M\xC3\x9CSIK.TXT";      // MÜSIK.TXT
constexpr char kCounter[] = "z\xC3\xA4hlen.exe";   // zählen.exe
constexpr char kFolder[] =
    "V\xC3\xB6gel \xC3\xBC"
    "ber Alles";  // Vögel über Alles

bool Have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Waits up to a few seconds for a file that a detached program writes.
std::string AwaitFile(const std::string& path) {
  for (int i = 0; i < 100 && !fs::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::exists(path) ? ReadHostFile(path) : std::string();
}

class CodePageInstallTest : public ::testing::Test {
 protected:
  CodePageInstallTest() {
    disk_ = root_.Subdirectory("disk");
    c_ = root_.Subdirectory("c");
    WriteHostFile(disk_ + "/VEVEDA2.INF", kScript);
    WriteHostFile(disk_ + "/" + kMusic, "la la la");
    // The program started at the end (a script, though the installer only
    // starts what is named .exe) writes down the arguments it got.
    const std::string counter = disk_ + "/" + kCounter;
    WriteHostFile(counter, "#!/bin/sh\nprintf '%s' \"$*\" > \"$(dirname \"$0\")/args.txt\"\n");
    chmod(counter.c_str(), 0755);
  }
  std::vector<std::string> Args(std::vector<std::string> more) const {
    std::vector<std::string> args = {VARNO_BINARY, "--drive",    "A=" + disk_, "--drive",
                                     "C=" + c_,    "--codepage", "850"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  testing::TempDirectory root_;
  testing::ScopedUserDirectories user_{root_.path()};
  std::string disk_, c_;
};

TEST_F(CodePageInstallTest, AccentedNamesArriveAsUtf8Everywhere) {
  // A file already installed under the upper-case name is the one the
  // script's lower-case name means.
  const std::string destination = c_ + "/" + kDestination;
  WriteHostFile(destination + "/" + kMusic, "old tune");

  const testing::ProgramResult r =
      testing::RunProgram(Args({"--frontend", "silent", "--source", "A:"}), root_.path());
  ASSERT_EQ(r.exit, 1) << r.err;

  EXPECT_EQ(ReadHostFile(destination + "/" + kMusic), "la la la");
  EXPECT_FALSE(fs::exists(destination + "/m\xC3\xBCsik.txt"));  // no second copy
  EXPECT_TRUE(fs::is_regular_file(destination + "/" + kCounter));
  // The profile's name is UTF-8, its text the script's bytes.
  const std::string profile = ReadHostFile(destination + "/GR\xC3\x9CN.INI");
  EXPECT_NE(profile.find("[Gr\x81nvogel]"), std::string::npos) << profile;
  EXPECT_NE(profile.find("Heim=C:\\GR\x9ANVOG"), std::string::npos) << profile;

  // The desktop folder, its menu entry and the launcher, all valid UTF-8.
  const std::string folder = user_.desktop() + "/" + kFolder;
  ASSERT_TRUE(fs::is_directory(folder)) << r.err;
  std::vector<std::string> entries;
  for (const auto& dir :
       {folder, user_.data() + "/applications", user_.data() + "/desktop-directories"}) {
    for (const auto& e : fs::directory_iterator(dir)) entries.push_back(e.path());
  }
  std::string launcher, directory;
  for (const std::string& entry : entries) {
    const std::string text = ReadHostFile(entry);
    if (text.find("Type=Application") != std::string::npos) launcher = text;
    if (text.find("Type=Directory") != std::string::npos) directory = text;
  }
  EXPECT_NE(launcher.find("Name=V\xC3\xB6gel z\xC3\xA4hlen\n"), std::string::npos) << launcher;
  EXPECT_NE(launcher.find(destination + "/" + kCounter), std::string::npos) << launcher;
  EXPECT_NE(directory.find(std::string("Name=") + kFolder + "\n"), std::string::npos) << directory;
  if (Have("desktop-file-validate")) {
    for (const std::string& entry : entries) {
      const testing::ProgramResult v =
          testing::RunProgram({"/usr/bin/desktop-file-validate", entry}, root_.path());
      EXPECT_EQ(v.exit, 0) << entry << ": " << v.out << v.err;
    }
  }

  // The program started at the end got its arguments in UTF-8.
  EXPECT_EQ(AwaitFile(destination + "/args.txt"),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
}

TEST_F(CodePageInstallTest, TheTextFrontEndShowsTheLetters) {
  testing::Terminal t(Args({"--frontend", "text", "--source", "A:"}));
  ASSERT_TRUE(t.Expect("Install files for Gr\xC3\xBCnvogel into")) << t.screen();
  ASSERT_TRUE(t.Expect("[C:\\GR\xC3\x9CNVOG]")) << t.screen();
  ASSERT_TRUE(t.Expect("> "));
  t.Type("a\r");  // Cancel
  ASSERT_TRUE(t.Expect("exit the Gr\xC3\xBCnvogel Installation?")) << t.screen();
  ASSERT_TRUE(t.Expect("> "));
  t.Type("y\r");
  EXPECT_EQ(t.Wait(), 0);
}

// A letter the code page lacks, typed as the destination, is refused as
// an invalid name, and nothing is made.
TEST_F(CodePageInstallTest, ALetterTheCodePageLacksIsNoDestination) {
  const std::string responses = root_ / "typed.response";
  WriteHostFile(responses, "dialog 200\n  type 100 \"C:\\\xD0\x96UK\"\n  press 1\n");
  const testing::ProgramResult r = testing::RunProgram(
      Args({"--frontend", "silent", "--response", responses, "--source", "A:"}), root_.path());
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.err.find("Please enter a valid directory name"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_empty(c_)) << r.err;
}

}  // namespace
}  // namespace varno
