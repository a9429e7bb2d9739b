/*
 * Checks how drive letters are given host paths and how a path typed by the user is made absolute.
 * A DriveMap is filled either with the default drive C, taken from the environment, or by
 * ApplyDriveOption, and is then read back through Find and CreateWhenNeeded. Drives are numbered 1
 * for A to 26 for Z. The option test needs real directories, since an option is checked against
 * the disk.
 */
#include "host/drive_map.h"

#include <gtest/gtest.h>

#include "support/temp_directory.h"
#include "support/user_directories.h"

namespace varno {
namespace {

using testing::TempDirectory;

// A relative XDG value counts as unset, just like an empty one, and without an absolute home
// either the result is empty.
TEST(DefaultDriveCDirectoryTest, FollowsXdgRules) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/data", "/home/u", "/data/varno/drive_c"},
      {"/data/", "/home/u", "/data/varno/drive_c"},
      {nullptr, "/home/u", "/home/u/.local/share/varno/drive_c"},
      {"", "/home/u", "/home/u/.local/share/varno/drive_c"},
      {"relative/dir", "/home/u", "/home/u/.local/share/varno/drive_c"},
      {nullptr, nullptr, ""},
      {nullptr, "relative", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DefaultDriveCDirectory(c.xdg, c.home), c.expected)
        << (c.xdg ? c.xdg : "(null)") << " " << (c.home ? c.home : "(null)");
  }
}

TEST(DriveMapTest, DefaultDriveCComesFromTheEnvironment) {
  const testing::ScopedEnv dataHome("XDG_DATA_HOME", "/nowhere/xdg");
  DriveMap map = DriveMap::WithDefaultDriveC();
  // The directory does not exist, so a default drive C is mapped before anything is there;
  // CreateWhenNeeded carries that fact.
  ASSERT_NE(map.Find(3), nullptr);
  EXPECT_EQ(*map.Find(3), "/nowhere/xdg/varno/drive_c");
  EXPECT_TRUE(map.CreateWhenNeeded(3));
  EXPECT_EQ(map.Find(1), nullptr);
  EXPECT_EQ(map.Find(0), nullptr);
  EXPECT_EQ(map.Find(27), nullptr);
}

TEST(ApplyDriveOptionTest, Cases) {
  TempDirectory dir;
  std::filesystem::create_directories(dir / "cd");
  std::filesystem::create_directories(dir / "work/disk1");
  dir.Write("file", "x");
  // In the values, / binds tighter than +, so the whole path is built before the option prefix is
  // added. A trailing slash is dropped, except for the root itself.
  struct Case {
    std::string value;
    int drive;            // 0: refused
    std::string mapped;   // what the drive maps to
  } cases[] = {
      {"D=" + dir / "cd", 4, dir / "cd"},
      {"d=" + dir / "cd/", 4, dir / "cd"},
      {"A=disk1", 1, dir / "work/disk1"},
      {"C=/", 3, "/"},
      {"E=" + dir / "missing", 0, ""},
      {"E=" + dir / "file", 0, ""},
      {"D", 0, ""},
      {"D=", 0, ""},
      {"DD=/x", 0, ""},
      {"1=/x", 0, ""},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    DriveMap map;
    const Problem problem = ApplyDriveOption(c.value, dir / "work", map);
    if (c.drive == 0) {
      EXPECT_FALSE(problem.ok());
      EXPECT_FALSE(problem.message().empty());
      // A refused option must leave the map empty, not half changed.
      for (int d = 1; d <= 26; ++d) EXPECT_EQ(map.Find(d), nullptr);
    } else {
      EXPECT_TRUE(problem.ok()) << problem.message();
      ASSERT_NE(map.Find(c.drive), nullptr);
      EXPECT_EQ(*map.Find(c.drive), c.mapped);
      // A directory named by an option must already exist, so unlike the default drive C it is not
      // marked for creation.
      EXPECT_FALSE(map.CreateWhenNeeded(c.drive));
    }
  }
}

// Text starting with a drive letter or a slash passes unchanged; the rest is joined to the working
// directory with its backslashes kept.
TEST(UserPathFromCommandLineTest, Cases) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"A:", "A:"},
      {"c:\\dir", "c:\\dir"},
      {"/media/disk", "/media/disk"},
      {"disk1", "/home/u/disk1"},
      {"disk1\\sub", "/home/u/disk1\\sub"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UserPathFromCommandLine(c.text, "/home/u"), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace varno
