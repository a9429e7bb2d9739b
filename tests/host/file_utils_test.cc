/*
 * Checks the path-string helpers and the file helpers that work through a Host. The string tests
 * need no host: they run the char-buffer form and, where one is tested, the std::string form on
 * literal inputs. The file tests go through a PosixHost whose drive 1 is a temporary directory, so
 * a file named by an "A:\" path can also be prepared and inspected directly on the host side. A
 * handle from FileOpen is non-negative and stays usable until FileClose.
 */
#include "host/file_utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/posix_host.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

using testing::ReadHostFile;
using testing::TempDirectory;

TEST(EnsureTrailingBackslashTest, Cases) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""}, {"C:", "C:\\"}, {"C:\\", "C:\\"}, {"A:\\SUB", "A:\\SUB\\"}, {"SUB\\\\", "SUB\\\\"},
  };
  for (const Case& c : cases) {
    // The function is given no size, so the buffer must have room for one more character than the
    // input.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%s", c.in);
    EnsureTrailingBackslash(buffer);
    EXPECT_STREQ(buffer, c.out);
    std::string text = c.in;
    EnsureTrailingBackslash(text);
    EXPECT_EQ(text, c.out);
  }
}

// An empty directory adds no separator, so the name stays relative, while an empty name still
// leaves the directory with its trailing backslash.
TEST(JoinPathTest, Cases) {
  struct Case {
    const char* directory;
    const char* name;
    const char* out;
  } cases[] = {
      {"", "FILE.EXT", "FILE.EXT"},
      {"A:\\", "FILE.EXT", "A:\\FILE.EXT"},
      {"A:\\SUB", "FILE.EXT", "A:\\SUB\\FILE.EXT"},
      {"A:", "FILE.EXT", "A:\\FILE.EXT"},
      {"A:\\SUB", "", "A:\\SUB\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinPath(c.directory, c.name), c.out);
    char buffer[32];
    EXPECT_TRUE(JoinPath(buffer, sizeof buffer, c.directory, c.name));
    EXPECT_STREQ(buffer, c.out);
  }
}

TEST(JoinPathTest, BufferTooSmallLeavesEmptyString) {
  char exact[12];  // "A:\SUB\FILE" and its zero
  EXPECT_TRUE(JoinPath(exact, sizeof exact, "A:\\SUB", "FILE"));
  EXPECT_STREQ(exact, "A:\\SUB\\FILE");
  // The path has 11 characters, so 11 bytes leave no room for the zero. The result must then be
  // empty, not a truncated path that could name another file.
  char small[11];
  EXPECT_FALSE(JoinPath(small, sizeof small, "A:\\SUB", "FILE"));
  EXPECT_STREQ(small, "");
}

// Source and destination overlap here, so JoinPath must not clear the buffer before it has read
// the directory from it.
TEST(JoinPathTest, DestinationMayBeTheDirectory) {
  char buffer[32] = "C:\\DIR";
  EXPECT_TRUE(JoinPath(buffer, sizeof buffer, buffer, "X.EXE"));
  EXPECT_STREQ(buffer, "C:\\DIR\\X.EXE");
}

TEST(UpperStringTest, ChangesOnlyLetters) {
  // Bytes above 0x7F must pass unchanged; the final z shows that conversion carries on after them.
  char text[] = "c:\\dir9\\file-1.ext \x81\xe9z";
  char* end = UpperString(text);
  EXPECT_STREQ(text, "C:\\DIR9\\FILE-1.EXT \x81\xe9Z");
  EXPECT_EQ(end, text + sizeof text - 1);
  std::string s = "a:b\\c";
  UpperString(s);
  EXPECT_EQ(s, "A:B\\C");
  // The backquote and the brace sit directly before 'a' and after 'z' in ASCII, so these catch a
  // range check that is off by one.
  EXPECT_EQ(UpperChar('`'), '`');
  EXPECT_EQ(UpperChar('{'), '{');
}

TEST(AppendCharTest, ReturnsTheNewEnd) {
  char text[8] = "AB";
  char* end = AppendChar(text, 'C');
  EXPECT_STREQ(text, "ABC");
  EXPECT_EQ(end, text + 3);
  EXPECT_EQ(*end, '\0');
}

class FileOpsTest : public ::testing::Test {
 protected:
  FileOpsTest() : host_(MakeDrives()) {}
  DriveMap MakeDrives() {
    DriveMap map;
    map.Set(1, dir_.path());
    return map;
  }
  // Must be declared before host_: members are initialised in declaration order, and MakeDrives
  // reads dir_ while host_ is being built.
  TempDirectory dir_;
  PosixHost host_;
};

TEST_F(FileOpsTest, OpenModes) {
  struct Case {
    const char* name;
    std::uint16_t mode;
    bool exists;
    bool opens;
    const char* contentAfter;  // nullptr: no file afterwards
  } cases[] = {
      {"existing on missing file creates nothing", kOpenExisting, false, false, nullptr},
      {"existing, low bits ignored", 0x0002, true, true, "old data"},
      {"read-only on missing file", kOpenReadOnly, false, false, nullptr},
      {"read-only on existing file", kOpenReadOnly, true, true, "old data"},
      {"create on missing file", kOpenCreateOrReplace, false, true, ""},
      {"create truncates existing file", 0x1002, true, true, ""},
      {"create wins over read-only", kOpenCreateOrReplace | kOpenReadOnly, true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string hostPath = dir_ / "FILE.DAT";
    unlink(hostPath.c_str());
    unlink((dir_ / "file.dat").c_str());  // made by a create case before
    if (c.exists) dir_.Write("FILE.DAT", "old data");
    // The lower-case name must find an existing FILE.DAT, but a newly created file keeps the
    // spelling given here. That is why both spellings are removed beforehand and checked
    // afterwards.
    int handle = FileOpen(host_, "A:\\file.dat", c.mode);
    EXPECT_EQ(handle >= 0, c.opens);
    if (handle >= 0) {
      EXPECT_EQ(FileClose(host_, handle), 0);
    }
    struct stat st;
    if (c.contentAfter == nullptr) {
      EXPECT_NE(stat(hostPath.c_str(), &st), 0);
      EXPECT_NE(stat((dir_ / "file.dat").c_str(), &st), 0);
    } else {
      EXPECT_EQ(ReadHostFile(c.exists ? hostPath : dir_ / "file.dat"), c.contentAfter);
    }
  }
}

TEST_F(FileOpsTest, ReadOnlyOpenReadsButDoesNotWrite) {
  std::string hostPath = dir_.Write("RO.TXT", "abc");
  chmod(hostPath.c_str(), 0444);
  int handle = FileOpen(host_, "A:\\RO.TXT", kOpenReadOnly);
  ASSERT_GE(handle, 0);
  char buffer[8];
  EXPECT_EQ(FileRead(host_, handle, buffer, sizeof buffer), 3);
  EXPECT_EQ(FileWrite(host_, handle, "x", 1), -1);
  FileClose(host_, handle);
  // kOpenExisting also asks for write access, which mode 0444 denies to ordinary users.
  if (geteuid() != 0) {  // permissions do not bind root
    EXPECT_EQ(FileOpen(host_, "A:\\RO.TXT", kOpenExisting), -1);
  }
}

TEST_F(FileOpsTest, ReadWriteSeekAndEndOfFile) {
  int handle = FileOpen(host_, "A:\\DATA.BIN", kOpenCreateOrReplace);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(FileWrite(host_, handle, "0123456789", 10), 10);
  // The last argument picks the origin: 0 is the start, 1 the current position, 2 the end. With 10
  // bytes written, -4 from the end gives 6, and the 32-byte read there returns only the 4 bytes
  // left.
  EXPECT_EQ(FileSeek(host_, handle, 0, 1), 10);
  EXPECT_EQ(FileSeek(host_, handle, -4, 2), 6);
  char buffer[32] = {};
  EXPECT_EQ(FileRead(host_, handle, buffer, 32), 4);
  EXPECT_STREQ(buffer, "6789");
  EXPECT_EQ(FileRead(host_, handle, buffer, 1), 0);  // end of file: 0, not -1
  EXPECT_EQ(FileSeek(host_, handle, 2, 0), 2);
  EXPECT_EQ(FileSeek(host_, handle, -3, 0), -1);
  EXPECT_EQ(FileSeek(host_, handle, 0, 3), -1);
  FileStatus3 info;
  EXPECT_EQ(FileQueryInfo(host_, handle, &info), 0);
  EXPECT_EQ(info.fileSize, 10u);
  EXPECT_EQ(FileClose(host_, handle), 0);
}

TEST_F(FileOpsTest, HandlesNotGivenOutAreRefused) {
  char buffer[4];
  FileStatus3 info;
  // 0, 1 and 2 are the process's own standard streams on POSIX, so they must be refused although
  // the system has them open.
  for (int handle : {-1, 0, 1, 2, 9999}) {
    EXPECT_EQ(FileRead(host_, handle, buffer, 1), -1);
    EXPECT_EQ(FileWrite(host_, handle, "x", 1), -1);
    EXPECT_EQ(FileSeek(host_, handle, 0, 0), -1);
    EXPECT_EQ(FileQueryInfo(host_, handle, &info), ErrorCode(HostError::kInvalidHandle));
    EXPECT_EQ(FileSetInfo(host_, handle, info), ErrorCode(HostError::kInvalidHandle));
    EXPECT_EQ(FileClose(host_, handle), -1);
  }
  int handle = FileOpen(host_, "A:\\ONCE", kOpenCreateOrReplace);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(FileClose(host_, handle), 0);
  EXPECT_EQ(FileClose(host_, handle), -1);  // closed twice
}

TEST_F(FileOpsTest, FileExistsAndDefaultDrive) {
  dir_.Write("SUB/VEVEDA2.INF", "x");
  EXPECT_TRUE(FileExists(host_, "A:\\SUB\\veveda2.inf"));
  EXPECT_FALSE(FileExists(host_, "A:\\SUB"));  // a directory is no file
  EXPECT_FALSE(FileExists(host_, "A:\\NONE"));
  EXPECT_FALSE(FileExists(host_, "B:\\SUB\\VEVEDA2.INF"));
  EXPECT_EQ(SetDefaultDrive(host_, 2), ErrorCode(HostError::kInvalidDrive));
  EXPECT_EQ(SetDefaultDrive(host_, 1), 0);
  // Without a drive letter the path resolves on the default drive, set to 1 just above.
  EXPECT_TRUE(FileExists(host_, "\\SUB\\VEVEDA2.INF"));
}

}  // namespace
}  // namespace varno
