// The loader's paths, command line, free-space rule and end-of-wait rule.

#include "setup/setup_logic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "setup/setup_resource.h"

namespace varno::setup {
namespace {

// The directory of setup goes in as given, with its closing backslash, while the Windows directory
// is joined to each file name with a backslash. The program's own path comes twice: first as the
// program to run, then as the last argument.
TEST(SetupCommandLine, FromAFloppyIntoTheWindowsDirectory) {
  char line[kTextSize];
  ASSERT_TRUE(BuildCommandLine(line, sizeof line, "C:\\WINDOWS", "A:\\"));
  EXPECT_STREQ(line,
               "C:\\WINDOWS\\varnow.exe /QVLD A:\\ C:\\WINDOWS\\varoraz.inf "
               "C:\\WINDOWS\\varnow.exe");
}

// Joining "C:\" to a name with one more backslash would give "C:\\varnow.exe", so a root loses its
// own first. That holds for the Windows directory only: "D:\DISK1\" keeps its last backslash.
TEST(SetupCommandLine, DriveRootIsWrittenWithoutItsBackslash) {
  char line[kTextSize];
  ASSERT_TRUE(BuildCommandLine(line, sizeof line, "C:\\", "D:\\DISK1\\"));
  EXPECT_STREQ(line, "C:\\varnow.exe /QVLD D:\\DISK1\\ C:\\varoraz.inf C:\\varnow.exe");
}

TEST(SetupPaths, SourceAndDestination) {
  struct Case {
    const char* windows_dir;
    const char* setup_dir;
    const char* source;
    const char* destination;
  };
  // The two builders join differently. The source is setup_dir with "bin\varnow.ex$" put straight
  // behind it, so setup_dir must end in a backslash or be empty; the destination gets its
  // separator from the builder.
  const Case cases[] = {
      {"C:\\WINDOWS", "A:\\", "A:\\bin\\varnow.ex$", "C:\\WINDOWS\\varnow.exe"},
      {"C:\\", "Z:\\media\\disk1\\", "Z:\\media\\disk1\\bin\\varnow.ex$", "C:\\varnow.exe"},
      // A program path without a backslash leaves an empty directory.
      {"D:\\WIN", "", "bin\\varnow.ex$", "D:\\WIN\\varnow.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windows_dir);
    char path[kTextSize];
    ASSERT_TRUE(BuildSourcePath(path, sizeof path, c.setup_dir));
    EXPECT_STREQ(path, c.source);
    ASSERT_TRUE(BuildDestinationPath(path, sizeof path, c.windows_dir));
    EXPECT_STREQ(path, c.destination);
  }
}

TEST(SetupPaths, OnlyALetterColonBackslashIsADriveRoot) {
  const char* roots[] = {"C:\\", "z:\\"};
  // Each of these is a near miss: too short, too long, no letter, or one backslash too many.
  // DropRootBackslash must leave them as they are, since cutting "\\srv\" or "\" would change the
  // path.
  const char* others[] = {"C:", "C:\\WINDOWS", "\\", "C:\\\\", "", "\\\\srv\\"};
  for (const char* dir : roots) EXPECT_TRUE(IsDriveRoot(dir)) << dir;
  for (const char* dir : others) {
    EXPECT_FALSE(IsDriveRoot(dir)) << dir;
    char copy[16];
    // The longest entry, "C:\WINDOWS", takes 11 bytes with its terminator; a longer one added to
    // the list must still fit the 16.
    std::strcpy(copy, dir);
    DropRootBackslash(copy);
    EXPECT_STREQ(copy, dir);
  }
}

// The backslash itself stays, which is the form BuildSourcePath needs. A name without one becomes
// empty, and the source path is then relative.
TEST(SetupPaths, ProgramPathIsCutAfterItsLastBackslash) {
  const char* cases[][2] = {{"A:\\SETUP.EXE", "A:\\"},
                            {"Z:\\media\\disk1\\setup.exe", "Z:\\media\\disk1\\"},
                            {"setup.exe", ""}};
  for (auto& c : cases) {
    char path[kTextSize];
    std::strcpy(path, c[0]);
    CutAfterLastBackslash(path);
    EXPECT_STREQ(path, c[1]);
  }
}

// A text that does not fit its 256 bytes is refused, never cut: the one
// byte longer than the buffer is the case that a cut would let through.
TEST(SetupPaths, TextsThatDoNotFitTheirBufferAreRefused) {
  const std::string windows = "C:\\W";
  // "C:\W\varnow.exe /QVLD " + dir + " C:\W\varoraz.inf C:\W\varnow.exe"
  const std::size_t fixed = std::strlen("C:\\W\\varnow.exe /QVLD  C:\\W\\varoraz.inf C:\\W\\varnow.exe");
  // The fixed part is 55 characters long, so the directory gets 256 - 1 - 55 = 200 and the line
  // fills the buffer exactly, terminator included. too_long has 201 and would need 257 bytes.
  std::string fits(kTextSize - 1 - fixed, 'd');
  fits.back() = '\\';
  std::string too_long = "d" + fits;

  char line[kTextSize];
  EXPECT_TRUE(BuildCommandLine(line, sizeof line, windows.c_str(), fits.c_str()));
  EXPECT_EQ(std::strlen(line), kTextSize - 1);
  EXPECT_FALSE(BuildCommandLine(line, sizeof line, windows.c_str(), too_long.c_str()));
  // The buffer still held the line built just before, so this shows that a refusal empties it and
  // leaves no stale command behind.
  EXPECT_STREQ(line, "");

  // The same limit for the paths: 255 - 14 = 241 characters before "bin\varnow.ex$", and below 255
  // - 11 = 244 before "\varnow.exe". One more character is refused in both.
  std::string setup_dir(kTextSize - 1 - std::strlen("bin\\varnow.ex$"), 's');
  char path[kTextSize];
  EXPECT_TRUE(BuildSourcePath(path, sizeof path, setup_dir.c_str()));
  EXPECT_FALSE(BuildSourcePath(path, sizeof path, ("s" + setup_dir).c_str()));

  std::string windows_dir(kTextSize - 1 - std::strlen("\\varnow.exe"), 'w');
  EXPECT_TRUE(BuildDestinationPath(path, sizeof path, windows_dir.c_str()));
  EXPECT_FALSE(BuildDestinationPath(path, sizeof path, ("w" + windows_dir).c_str()));
  // A Windows directory that fills its own buffer is refused too.
  std::string full(kTextSize, 'w');
  EXPECT_FALSE(BuildDestinationPath(path, sizeof path, full.c_str()));
  EXPECT_FALSE(BuildCommandLine(line, sizeof line, full.c_str(), "A:\\"));
}

TEST(SetupDrive, UpperDrive) {
  struct Case {
    char letter;
    int position;
  };
  // The result is not held to 0..25: a backslash gives 92 - 65 = 27. '{', just past 'z', is still
  // counted from 'a' and gives 123 - 97 = 26, so lower case has no upper bound at 'z'.
  const Case cases[] = {{'A', 0}, {'a', 0}, {'C', 2}, {'c', 2}, {'Z', 25},
                        {'z', 25}, {'\\', '\\' - 'A'}, {'{', '{' - 'a'}};
  for (const Case& c : cases) EXPECT_EQ(UpperDrive(c.letter), c.position) << c.letter;
  // Codes above 127 are not taken for lower case.
  EXPECT_EQ(UpperDrive(static_cast<char>(0xE1)), 0xE1 - 'A');
}

TEST(SetupFreeSpace, SignedRuleWithClampAt2GiB) {
  // The limit is 500 * 1024 = 512000 bytes, and exactly that much is enough.
  EXPECT_FALSE(HasEnoughSpace(511999));
  EXPECT_TRUE(HasEnoughSpace(512000));
  EXPECT_FALSE(HasEnoughSpace(-1));  // an invalid drive
  EXPECT_EQ(ClampFreeSpace(512000), 512000);
  EXPECT_EQ(ClampFreeSpace(0x7FFFFFFFull), 0x7FFFFFFF);
  // 2 GiB and more would wrap negative in 32 bits and fail the check.
  EXPECT_EQ(ClampFreeSpace(0x80000000ull), 0x7FFFFFFF);
  // The low 32 bits of this value are just 100, so the clamp has to compare the full 64-bit number
  // before narrowing it.
  EXPECT_EQ(ClampFreeSpace(0x100000000ull + 100), 0x7FFFFFFF);
  EXPECT_TRUE(HasEnoughSpace(ClampFreeSpace(3ull << 30)));
}

TEST(SetupMessages, DiskAndCopyErrorsAreFilledIn) {
  char text[512];
  // Kilobytes are rounded down: 511999 / 1024 gives 499, so a disk one byte short never reads as
  // having the required 500K.
  FormatDiskError(text, sizeof text, STR_DISK_SPACE, "C:\\WINDOWS", 511999);
  EXPECT_STREQ(text,
               "Install requires at least 500K free in your C:\\WINDOWS subdirectory "
               "(499K avail).\nPlease ensure that this much space is available and "
               "re-run Install.");
  // The -1 of an invalid drive must read as 0K. Signed division by 1024 gives that, where an
  // arithmetic shift would give -1.
  FormatDiskError(text, sizeof text, STR_DISK_SPACE, "Q:\\", -1);
  EXPECT_NE(std::strstr(text, "your Q:\\ subdirectory (0K avail)"), nullptr) << text;
  FormatCopyError(text, sizeof text, STR_COPY_FAILED, "C:\\WINDOWS");
  EXPECT_STREQ(text,
               "There was an error copying files to your C:\\WINDOWS subdirectory.\n"
               "Please contact Technical Support.");
}

TEST(SetupMessages, AFullDiskNamesTheDriveOfTheWindowsDirectory) {
  struct Case {
    const char* windows_dir;
    const char* drive;
  } cases[] = {
      {"C:\\WINDOWS", "C:"},
      {"D:", "D:"},  // a drive root, as DosCopy has it
      {"\\\\server\\win", "\\\\server\\win"},  // no letter: the directory itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windows_dir);
    char text[2 * kTextSize];
    // The directory can appear three times in this text when it has no drive letter, hence a
    // buffer larger than a single path needs.
    FormatDiskFullError(text, sizeof text, STR_DISK_FULL, c.windows_dir);
    EXPECT_EQ(std::string(text), std::string("Drive ") + c.drive +
                                     " is full: Install could not copy the installation program "
                                     "to your " + c.windows_dir +
                                     " subdirectory.\nPlease free some space on drive " +
                                     c.drive + " and re-run Install.");
  }
}

// Ended takes whether the window is there now and the milliseconds waited so far. A missing window
// means the end only once one has been seen; before that it means a slow start, here still at
// 10000 ms.
TEST(SetupWait, InstallerEndsOnlyAfterItsWindowWasSeen) {
  InstallerWait wait(true);
  EXPECT_FALSE(wait.Ended(false, 5000));   // still starting
  EXPECT_FALSE(wait.Ended(false, 10000));
  EXPECT_FALSE(wait.Ended(true, 15000));   // its window is up
  EXPECT_FALSE(wait.Ended(true, 20000));
  EXPECT_TRUE(wait.Ended(false, 25000));   // and gone
}

TEST(SetupWait, WindowSeenBetweenThePollsCounts) {
  InstallerWait wait(true);
  // Look only records the sighting. Without it, a window that came and went before the first poll
  // would count as never shown, and the wait would go on to the start timeout.
  wait.Look(true);
  EXPECT_TRUE(wait.Ended(false, kPollPeriodMs));
}

TEST(SetupWait, InstallerThatNeverShowsAWindowEndsAfterTheStartTimeout) {
  InstallerWait wait(true);
  // The timeout is inclusive: one millisecond less still waits, the exact value ends the wait.
  EXPECT_FALSE(wait.Ended(false, kWindowStartTimeoutMs - 1));
  EXPECT_TRUE(wait.Ended(false, kWindowStartTimeoutMs));
}

TEST(SetupWait, InstallerThatCouldNotStartEndsAtTheFirstPoll) {
  // False says the start failed, so no window can be expected and the start timeout does not
  // apply.
  InstallerWait wait(false);
  EXPECT_TRUE(wait.Ended(false, kPollPeriodMs));
}

}  // namespace
}  // namespace varno::setup
