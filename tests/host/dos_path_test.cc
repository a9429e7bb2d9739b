/*
 * Checks how DOS path text turns into a drive number and a list of names, and how script text is
 * kept from reading as a host path. The resolving tests hand ResolvePath a callback that supplies
 * a drive's current directory, so relative results depend only on the table. Names are joined
 * again before comparing, which makes separator style and dot handling visible in one string.
 */
#include "host/dos_path.h"

#include <gtest/gtest.h>

namespace varno {
namespace {

struct ResolveCase {
  const char* name;
  const char* path;
  int currentDrive;
  bool host;
  // Drives count from 1 for A:, so C: is 3. Rows with host set put 0 here, and the test does not
  // compare it.
  int drive;
  const char* names;  // joined with '\'
};

// The current directory of every drive in these cases is \CUR\DIR.
const ResolveCase kResolveCases[] = {
    {"absolute", "C:\\DIR\\FILE.EXT", 1, false, 3, "DIR\\FILE.EXT"},
    {"lower-case drive letter", "d:\\x", 3, false, 4, "x"},
    {"forward slashes", "C:/DIR/FILE", 3, false, 3, "DIR\\FILE"},
    {"doubled separators", "C:\\\\DIR\\\\FILE\\", 3, false, 3, "DIR\\FILE"},
    {"drive root", "A:\\", 3, false, 1, ""},
    {"drive alone is its current directory", "A:", 3, false, 1, "CUR\\DIR"},
    {"relative to drive's directory", "A:NAME", 3, false, 1, "CUR\\DIR\\NAME"},
    {"root of current drive", "\\ROOT", 4, false, 4, "ROOT"},
    {"relative to current drive", "NAME", 4, false, 4, "CUR\\DIR\\NAME"},
    {"dot is skipped", "C:\\.\\A\\.\\B", 3, false, 3, "A\\B"},
    {"dot-dot climbs", "C:\\A\\B\\..\\C", 3, false, 3, "A\\C"},
    {"dot-dot stops at drive root", "C:\\..\\..\\ETC\\PASSWD", 3, false, 3, "ETC\\PASSWD"},
    {"dot-dot from current dir", "..\\..\\..\\X", 3, false, 3, "X"},
    {"three dots are a name", "C:\\...", 3, false, 3, "..."},
    {"host path", "/home/u/disk1", 3, true, 0, "home\\u\\disk1"},
    {"host path with backslashes", "/home/u\\disk1\\FILE", 3, true, 0, "home\\u\\disk1\\FILE"},
    {"host path dot-dot stays at /", "/../../etc", 3, true, 0, "etc"},
};

// For "..\..\..\X" the callback's CUR and DIR take the first two climbs, the third stops at the
// root, and only X is left.
TEST(ResolvePathTest, Cases) {
  auto current = [](int) { return std::vector<std::string>{"CUR", "DIR"}; };
  for (const ResolveCase& c : kResolveCases) {
    SCOPED_TRACE(c.name);
    ResolvedPath resolved;
    ASSERT_TRUE(ResolvePath(c.path, c.currentDrive, current, &resolved));
    EXPECT_EQ(resolved.hostPath, c.host);
    if (!c.host) {
      EXPECT_EQ(resolved.drive, c.drive);
    }
    EXPECT_EQ(JoinNames(resolved.names), c.names);
  }
}

TEST(ResolvePathTest, RejectsEmptyBadDriveAndZeroByte) {
  auto current = [](int) { return std::vector<std::string>{}; };
  ResolvedPath resolved;
  EXPECT_FALSE(ResolvePath("", 3, current, &resolved));
  EXPECT_FALSE(ResolvePath("1:\\X", 3, current, &resolved));
  // The explicit length of 11 carries the text past its zero byte; without it the view would end
  // at "C:\A", a valid path.
  EXPECT_FALSE(ResolvePath(std::string_view("C:\\A\0/../..", 11), 3, current, &resolved));
}

TEST(ConfineToDrivesTest, ScriptTextNeverNamesAHostPath) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"/etc/passwd", "\\etc/passwd"},
      {"C:\\DIR", "C:\\DIR"},
      {"\\DIR", "\\DIR"},
      {"DIR/SUB", "DIR/SUB"},
      {"", ""},
  };
  // Only a leading '/' changes, and one character replaces another, so the char buffer overload
  // can work in place.
  for (const Case& c : cases) {
    std::string text = c.in;
    ConfineToDrives(text);
    EXPECT_EQ(text, c.out) << c.in;
    EXPECT_FALSE(IsHostPath(text));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s", c.in);
    ConfineToDrives(buffer);
    EXPECT_STREQ(buffer, c.out);
  }
}

}  // namespace
}  // namespace varno
