// varno-kit check on what the installer would misread without a word: a
// number field that does not read as written, and in a legal script that
// fills the string pool every text field the pool's bound drops (it reads
// as empty in the installer), each warned about on its line. What the
// warnings about the pool count is checked against varno-kit dump, which
// shows a dropped field as null. Then the disks: directories and images,
// searched in the script's code page, whose bytes check also vets.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "support/temp_directory.h"

namespace varno {
namespace {

using testing::ReadHostFile;
using testing::TempDirectory;

// Runs varno-kit with `args`; its exit code, and its standard output in *out.
int Kit(const TempDirectory& dir, const std::string& args, std::string* out) {
  const std::string log = dir / "stdout.log";
  const int status =
      std::system((std::string(VARNO_KIT_PATH) + " " + args + " >'" + log + "' 2>&1").c_str());
  *out = ReadHostFile(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

// A script with no field left empty, so that its dump holds no null.
constexpr char kHead[] =
    "[setup]\nPACKAGENAME,P\nCAPTIONNAME,C\nAPPNAME,A\nRELEASESTRING,1\nCOPYRIGHTSTR,c\n"
    "[disks]\n1,A:\\,Disk1\n[directories]\n0,C:\\PROG,x\n[exec]\nrun.exe\n"
    "[apps]\n0,R,0,SUB,A.EXE,T,C,D,1\n";

// The warnings of `check` about line `line` of its script, one a line.
std::string WarningsAbout(const std::string& out, const std::string& script, int line) {
  const std::string prefix = script + ":" + std::to_string(line) + ": warning: ";
  std::string found;
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);)
    if (l.rfind(prefix, 0) == 0) found += l.substr(prefix.size()) + "\n";
  return found;
}

// The sizes and disk numbers of file entries, the disk's number of a
// [disks] line and the number of a comment group: a warning for each that
// the 16-bit reader does not read as written, none for the others.
TEST(KitCheck, WarnsAboutEveryNumberThatDoesNotReadAsWritten) {
  const std::string k16 = ": numbers are kept in 16 bits (-32768 to 32767)";
  struct Case {
    const char* section;  // the line goes at the end of kHead's [apps] or under this header
    const char* line;
    std::string warning;  // empty: none
  } cases[] = {
      {"", "0,R,0,,B.EXE,,,,40000", "size 40000 reads as -25536" + k16},
      {"", "0,R,0,,B.EXE,,,,1536000", "size 1536000 reads as 28672" + k16},
      {"", "0,R,0,,B.EXE,,,,-32769", "size -32769 reads as 32767" + k16},
      {"", "0,R,0,,B.EXE,,,,99999999999999999999", "size 99999999999999999999 reads as -1" + k16},
      {"", "0,R,0,,B.EXE,,,,12K", "size '12K' is not a number; it reads as 12"},
      {"", "0,R,0,,B.EXE,,,,-", "size '-' is not a number; it reads as 0"},
      {"", "0,R,0,,B.EXE,,,,\" -5\"", "size ' -5' is not a number; it reads as 0"},
      {"", "x,R,0,,B.EXE,,,,1", "disk number 'x' is not a number; it reads as 0"},
      {"", "0,R,0,,B.EXE,,,,32767", ""},
      {"", "0,R,0,,B.EXE,,,,-32768", ""},
      {"", "0,R,0,,B.EXE,,,,007", ""},
      {"", "0,R,0,,B.EXE,,,,\"1 2\"", ""},  // blanks among the digits are passed over
      {"", "0,R,0,,B.EXE", ""},               // a missing size is 0
      {"[disks]", "65538,B:\\,Disk2", "the disk's number 65538 reads as 2" + k16},
      {"[comments]", "@70000", "comment group number 70000 reads as 4464" + k16},
      {"[comments]", "@7", ""},
  };
  TempDirectory dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string text = kHead;
    if (*c.section != '\0') text += std::string(c.section) + "\n";
    text += std::string(c.line) + "\n";
    const std::string script = dir.Write("NUMBERS.INF", text);
    std::string out;
    ASSERT_EQ(Kit(dir, "check '" + script + "'", &out), 0) << out;
    EXPECT_EQ(WarningsAbout(out, script, static_cast<int>(Count(text, "\n"))),
              c.warning.empty() ? "" : c.warning + "\n");
  }
}

TEST(KitCheck, WarnsAboutEveryFieldTheFullPoolDrops) {
  std::string ini = "[ini]\nIniFileName: APP.INI\n";
  for (int g = 0; g < 16; ++g) {
    ini += "[Group" + std::to_string(g) + "]\n";
    for (int e = 0; e < 110; ++e) ini += "Entry" + std::to_string(e) + "=" + std::string(48, 'v') + "\n";
  }
  std::string apps;  // behind the one entry of kHead
  for (int i = 1; i < 801; ++i)
    apps += "0,D,0,S,F" + std::to_string(i) + ".DAT,T,Part," + std::string(70, 'd') + ",1\n";
  struct Case {
    const char* name;
    std::string body;
    const char* lastWarning;  // about the script's last line
  } cases[] = {
      {"[ini] of 16 groups of 110 entries", ini,
       "a text field of this line is dropped: the string pool is full (65000 bytes), so it reads "
       "as empty"},
      {"801 entries with descriptions", apps,
       "7 text fields of this line are dropped: the string pool is full (65000 bytes), so they "
       "read as empty"},
  };
  TempDirectory dir;
  std::string out;
  ASSERT_EQ(Kit(dir, "dump '" + dir.Write("HEAD.INF", kHead) + "'", &out), 0) << out;
  ASSERT_EQ(Count(out, "null"), 0u) << out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = dir.Write("FULL.INF", kHead + c.body);
    ASSERT_EQ(Kit(dir, "dump '" + script + "'", &out), 0) << out;  // still accepted
    const std::size_t nulls = Count(out, "null");
    ASSERT_GT(nulls, 0u);

    ASSERT_EQ(Kit(dir, "check '" + script + "'", &out), 0);
    // Line number -> the warning about dropped fields on it.
    std::map<int, std::string> dropped;
    std::size_t fields = 0;
    std::istringstream lines(out);
    const std::string prefix = script + ":";
    for (std::string line; std::getline(lines, line);) {
      if (line.find(" dropped: ") == std::string::npos) continue;
      ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
      const int at = std::stoi(line.substr(prefix.size()));
      const std::string text = line.substr(line.find("warning: ") + 9);
      EXPECT_TRUE(dropped.emplace(at, text).second) << "line " << at << " warned twice";
      fields += text[0] == 'a' ? 1 : static_cast<std::size_t>(std::stoi(text));
    }
    EXPECT_EQ(fields, nulls);
    const int lastLine = static_cast<int>(Count(kHead + c.body, "\n"));
    ASSERT_FALSE(dropped.empty());
    EXPECT_EQ(dropped.rbegin()->first, lastLine);
    EXPECT_EQ(dropped.rbegin()->second, c.lastWarning);
  }
}

// A disk's files are looked for in its directory or in its image, as the
// installer looks for them: case-blind in the code page's letters too.
TEST(KitCheck, FindsTheFilesOfADiskInItsDirectoryOrImage) {
  TempDirectory dir;
  dir.Write("disk/SUB/A.EXE", "MZ");
  dir.Write("disk/M\xC3\x9CSIK.TXT", "music");  // MÜSIK.TXT
  const std::string script =
      dir.Write("DISK.INF", std::string(kHead) + "0,R,0,,m\x81sik.txt,,,,1\n0,R,0,SUB,B.EXE,,,,1\n");
  std::string out;
  ASSERT_EQ(Kit(dir, "image '" + (dir / "disk") + "' '" + (dir / "disk.img") + "'", &out), 0) << out;
  for (const std::string& media : {dir / "disk", dir / "disk.img"}) {
    SCOPED_TRACE(media);
    ASSERT_EQ(Kit(dir, "check '" + script + "' --media '" + media + "'", &out), 0) << out;
    EXPECT_EQ(Count(out, "is missing"), 1u) << out;
    EXPECT_NE(out.find("source file 'SUB\\B.EXE' is missing from " + media), std::string::npos)
        << out;
  }
  EXPECT_EQ(Kit(dir, "check '" + script + "' --media '" + (dir / "none") + "'", &out), 2);
  EXPECT_EQ(Kit(dir, "check '" + script + "' --media '" + script + "'", &out), 2);
  EXPECT_NE(out.find("not a disk image"), std::string::npos) << out;
}

TEST(KitCheck, WarnsAboutBytesTheCodePageLacksAndDumpReadsThem) {
  TempDirectory dir;
  std::string text = kHead;
  text.replace(text.find("PACKAGENAME,P"), 13, "PACKAGENAME,Gr\x81n\x8D");
  const std::string script = dir.Write("CP.INF", text);
  std::string out;
  // In 1252 the bytes 0x81 and 0x8D are no characters; in 850 they are ü and ì.
  ASSERT_EQ(Kit(dir, "check '" + script + "' --codepage 1252", &out), 0) << out;
  EXPECT_EQ(WarningsAbout(out, script, 2),
            "byte 0x81 is no character of code page 1252\n"
            "byte 0x8D is no character of code page 1252\n");
  ASSERT_EQ(Kit(dir, "check '" + script + "'", &out), 0) << out;
  EXPECT_EQ(WarningsAbout(out, script, 2), "");
  EXPECT_EQ(Kit(dir, "check '" + script + "' --codepage 1251", &out), 2);

  // dump keeps every byte as the code point of its value, unless told the
  // code page.
  ASSERT_EQ(Kit(dir, "dump '" + script + "'", &out), 0);
  EXPECT_NE(out.find("\"Gr\xC2\x81n\xC2\x8D\""), std::string::npos) << out;
  ASSERT_EQ(Kit(dir, "dump '" + script + "' --codepage 850", &out), 0);
  EXPECT_NE(out.find("\"Gr\xC3\xBCn\xC3\xAC\""), std::string::npos) << out;
}

}  // namespace
}  // namespace varno
