/*
 * Runs PosixHost against real files in a temporary directory and checks its answers against what
 * the system itself shows through stat, ReadHostFile and directory iteration. Most tests share a
 * fixture that maps drive numbers to subdirectories of that temporary directory; a few build their
 * own host because the environment or the umask must be set first. Paths go in as drive paths or
 * host paths, and what comes back is a HostError, a real name or a handle that the test closes.
 * Several tests ask the host the same question before and after a change, so that an answer kept
 * in memory too long would show. The last tests check the FAT time stamps and the errno mapping
 * without a host.
 */
#include "host/posix_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/detached_file.h"
#include "support/temp_directory.h"
#include "support/user_directories.h"

namespace varno {
namespace {

using testing::ReadHostFile;
using testing::TempDirectory;

class PosixHostTest : public ::testing::Test {
 protected:
  // The files get mixed-case names, so a test that asks for them in upper or lower case passes
  // only if the host looks names up without regard to case.
  PosixHostTest() : host_(MakeDrives()) {
    dir_.Write("a/SUB/File.TXT", "content");
    dir_.Write("a/Top.DAT", "top");
  }
  // Drive numbers count from 1 for A:, so 1 is A: and 4 is D:. Number 2 (B:) stays unmapped, and
  // the tests use it for the invalid drive error. D: is a different case: the drive exists, but
  // whatever needs its directory fails.
  DriveMap MakeDrives() {
    DriveMap map;
    map.Set(1, dir_ / "a");
    map.Set(4, dir_ / "d");  // mapped, but its directory is missing
    return map;
  }
  // Folds both outcomes into one string, either the host path or "error " and the error's name, so
  // that one column of a table can expect a success or a failure.
  std::string Host(std::string_view path) {
    std::string hostPath;
    HostError e = host_.HostPath(path, &hostPath);
    return e == HostError::kNone ? hostPath : std::string("error ") + HostErrorName(e);
  }
  // Must stay declared before host_. Members are initialized in order of declaration, and the
  // initializer of host_ calls MakeDrives, which already needs the directory's path.
  TempDirectory dir_;
  PosixHost host_;
};

TEST_F(PosixHostTest, MapsPathsFindingExistingNamesInAnyCase) {
  std::string a = dir_ / "a";
  struct Case {
    std::string path;
    std::string expected;
  } cases[] = {
      {"A:\\sub\\file.txt", a + "/SUB/File.TXT"},
      {"a:/SUB/FILE.TXT", a + "/SUB/File.TXT"},
      {"A:\\SUB\\New.Txt", a + "/SUB/New.Txt"},             // new: as given
      {"A:\\new\\sub\\file.txt", a + "/new/sub/file.txt"},  // below a missing one
      {"A:\\", a},
      {"A:\\..\\..\\sub\\..\\..\\top.dat", a + "/Top.DAT"},  // never above A:\ .
      {dir_ / "a\\sub\\FILE.txt", a + "/SUB/File.TXT"},      // host path
      {"/", "/"},
      {"B:\\X", "error invalid drive"},
      {"", "error path not found"},
  };
  // In "A:\..\..\sub\..\..\top.dat" the first two ".." stay at the root, "sub" goes down, the next
  // ".." comes back up and the last one stays at the root again, which leaves Top.DAT. The host
  // path row shows that backslashes separate names there too, and that those names are also
  // matched in any case.
  for (const Case& c : cases) EXPECT_EQ(Host(c.path), c.expected) << c.path;
}

TEST_F(PosixHostTest, SeveralCaseVariantsPickTheSameOneEveryTime) {
  // In byte order README comes before ReadMe and ReadMe before readme, because 'E' (0x45) is below
  // 'e' (0x65). "rEADME" equals none of the three exactly, so the answer is README, in whatever
  // order the directory lists its entries.
  dir_.Write("a/dup/readme", "1");
  dir_.Write("a/dup/README", "2");
  dir_.Write("a/dup/ReadMe", "3");
  EXPECT_EQ(Host("A:\\dup\\readme"), dir_ / "a/dup/readme");  // exact first
  EXPECT_EQ(Host("A:\\dup\\rEADME"), dir_ / "a/dup/README");  // else byte-wise smallest
}

TEST_F(PosixHostTest, DrivesAndCurrentDirectories) {
  EXPECT_TRUE(host_.DriveExists(1));
  EXPECT_FALSE(host_.DriveExists(2));
  EXPECT_TRUE(host_.DriveExists(4));
  // The current drive starts as C: although this fixture maps no C:. That is why the plain
  // "FILE.TXT" below is not found until SetDefaultDrive(1) succeeds.
  EXPECT_EQ(host_.DefaultDrive(), 3);

  EXPECT_EQ(host_.SetCurrentDirectory("A:\\sub"), HostError::kNone);
  EXPECT_EQ(host_.SetCurrentDirectory("A:\\SUB\\FILE.TXT"), HostError::kPathNotFound);
  EXPECT_EQ(host_.SetCurrentDirectory("A:\\NONE"), HostError::kPathNotFound);
  EXPECT_EQ(host_.SetCurrentDirectory("B:\\"), HostError::kInvalidDrive);
  // This directory exists, but it is given as a host path and not on a drive, and only a directory
  // on a drive can become a current directory.
  EXPECT_EQ(host_.SetCurrentDirectory(dir_.path()), HostError::kPathNotFound);
  std::string current;
  EXPECT_EQ(host_.CurrentDirectory(1, &current), HostError::kNone);
  // The name comes back as it was given ("sub", not the real "SUB"), without drive or leading
  // backslash. The refused calls in between have not disturbed it. For the root the answer is the
  // empty string.
  EXPECT_EQ(current, "sub");

  // The current directory of A: serves A:-relative paths, and plain
  // relative ones once A: is the current drive.
  EXPECT_TRUE(host_.IsFile("A:FILE.TXT"));
  EXPECT_FALSE(host_.IsFile("FILE.TXT"));
  EXPECT_EQ(host_.SetDefaultDrive(2), HostError::kInvalidDrive);
  EXPECT_EQ(host_.SetDefaultDrive(1), HostError::kNone);
  EXPECT_TRUE(host_.IsFile("FILE.TXT"));
  // Starts in \sub: up to the root, down into SUB, up to the root, two more ".." that stay there,
  // then SUB\FILE.TXT.
  EXPECT_TRUE(host_.IsFile("..\\SUB\\..\\..\\..\\SUB\\FILE.TXT"));
  EXPECT_TRUE(host_.IsDirectory("\\SUB"));
  EXPECT_TRUE(host_.IsDirectory("A:"));
  EXPECT_EQ(host_.SetCurrentDirectory("A:\\"), HostError::kNone);
  EXPECT_EQ(host_.CurrentDirectory(1, &current), HostError::kNone);
  EXPECT_EQ(current, "");
  EXPECT_FALSE(host_.IsFile("FILE.TXT"));
}

TEST_F(PosixHostTest, DefaultDriveCIsCreatedWhenFirstNeeded) {
  // Set before the drive map is built, so that drive C: lands in the test's own directory and not
  // in the home of the user who runs the tests. It has to outlive the host, which makes the
  // directory only later.
  const testing::ScopedEnv dataHome("XDG_DATA_HOME", dir_ / "xdg");
  PosixHost host(DriveMap::WithDefaultDriveC());
  std::string driveC = dir_ / "xdg/varno/drive_c";
  struct stat st;
  EXPECT_NE(stat(driveC.c_str(), &st), 0);  // not before it is needed
  EXPECT_TRUE(host.DriveExists(3));
  EXPECT_TRUE(host.IsDirectory("C:\\"));
  ASSERT_EQ(stat(driveC.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(host.CreateDirectory("C:\\QV"), HostError::kNone);
  EXPECT_TRUE(host.IsDirectory("\\qv"));  // C: is the current drive
}

TEST_F(PosixHostTest, FileSystemKindAndFreeSpace) {
  // Starts as the value that is not expected, so the check below also fails if the call succeeds
  // without writing its result.
  FileSystemKind kind = FileSystemKind::kFat;
  // The test directory is on the build machine's disk or tmpfs: not FAT.
  EXPECT_EQ(host_.DriveFileSystem(1, &kind), HostError::kNone);
  EXPECT_EQ(kind, FileSystemKind::kHpfs);
  std::uint64_t bytes = 0;
  EXPECT_EQ(host_.FreeSpace(1, &bytes), HostError::kNone);
  EXPECT_GT(bytes, 0u);
  EXPECT_EQ(host_.FreeSpace(2, &bytes), HostError::kInvalidDrive);
  EXPECT_EQ(host_.DriveFileSystem(2, &kind), HostError::kInvalidDrive);
  // Only failure is required here, not a certain error: the drive is mapped, so this is not the
  // invalid drive case above.
  EXPECT_NE(host_.FreeSpace(4, &bytes), HostError::kNone);  // directory missing
}

TEST_F(PosixHostTest, DeleteRenameAndCreateDirectory) {
  EXPECT_EQ(host_.CreateDirectory("A:\\NEW"), HostError::kNone);
  EXPECT_EQ(host_.CreateDirectory("A:\\new"), HostError::kFileExists);
  EXPECT_EQ(host_.CreateDirectory("A:\\sub"), HostError::kFileExists);
  // A parent that is missing and a parent that is a file give different errors. They match what
  // HostErrorFromErrno makes of ENOENT and ENOTDIR.
  EXPECT_EQ(host_.CreateDirectory("A:\\MISSING\\DEEP"), HostError::kFileNotFound);
  EXPECT_EQ(host_.CreateDirectory("A:\\TOP.DAT\\X"), HostError::kPathNotFound);

  // The copy writes a temporary name and renames it over the target; the
  // target keeps its real case, so no second file appears.
  dir_.Write("a/SUB/tmp0001", "new content");
  EXPECT_EQ(host_.Rename("A:\\SUB\\TMP0001", "A:\\SUB\\FILE.TXT"), HostError::kNone);
  EXPECT_EQ(ReadHostFile(dir_ / "a/SUB/File.TXT"), "new content");
  EXPECT_FALSE(host_.IsFile("A:\\SUB\\TMP0001"));
  EXPECT_EQ(host_.Rename("A:\\SUB\\NONE", "A:\\SUB\\X"), HostError::kFileNotFound);
  EXPECT_EQ(host_.Rename("A:\\TOP.DAT", "A:\\SUB"), HostError::kAccessDenied);
  // The directory of D: does not exist, yet the answer is about the device and not about a missing
  // path. The next line gets the same answer for a host path beside the drive's directory: what
  // counts is leaving the drive, even where both places may be on one file system.
  EXPECT_EQ(host_.Rename("A:\\TOP.DAT", "D:\\TOP.DAT"), HostError::kNotSameDevice);
  EXPECT_EQ(host_.Rename("A:\\TOP.DAT", dir_ / "moved"), HostError::kNotSameDevice);

  EXPECT_EQ(host_.Delete("A:\\sub\\file.txt"), HostError::kNone);
  EXPECT_FALSE(host_.IsFile("A:\\SUB\\FILE.TXT"));
  EXPECT_EQ(host_.Delete("A:\\sub\\file.txt"), HostError::kFileNotFound);
  EXPECT_EQ(host_.Delete("A:\\SUB"), HostError::kAccessDenied);  // directories stay
  EXPECT_TRUE(host_.IsDirectory("A:\\SUB"));
}

// A directory the host made is known to be empty without reading it; what
// the host then writes there is found in any case, and nothing else is.
TEST_F(PosixHostTest, ADirectoryItMadeHoldsWhatItWritesThere) {
  ASSERT_EQ(host_.CreateDirectory("A:\\NEW"), HostError::kNone);
  EXPECT_FALSE(host_.IsFile("A:\\NEW\\MADE.TXT"));
  int handle = -1;
  // The directory is spelled "new" here and "NEW" elsewhere, so what the host remembers about it
  // must belong to the real directory and not to one spelling. The file keeps the case it was
  // created with, as the check of its host path shows.
  ASSERT_EQ(host_.Open("A:\\new\\Made.Txt", OpenMode::kCreateOrReplace, &handle),
            HostError::kNone);
  host_.Close(handle);
  EXPECT_TRUE(host_.IsFile("A:\\NEW\\MADE.TXT"));
  EXPECT_EQ(Host("A:\\NEW\\made.txt"), dir_ / "a/NEW/Made.Txt");
  EXPECT_FALSE(host_.IsFile("A:\\NEW\\OTHER.TXT"));
  EXPECT_EQ(host_.CreateDirectory("A:\\NEW\\made.txt"), HostError::kFileExists);
}

// A file made without a name is in no directory until it is given one:
// closed before, it leaves nothing; given a name, it is found in any case,
// and one that stood there is replaced whole under its real case. Only such
// a file is named: another open file never gets a second name.
TEST_F(PosixHostTest, AFileWithoutANameAppearsOnlyWhenGivenOne) {
  // Lists the directory without asking the host, so a leftover file shows even if the host does
  // not know of it. Sorted because directory_iterator promises no order and the lists are compared
  // whole.
  auto names = [&] {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(dir_ / "a/SUB"))
      found.push_back(e.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  };
  // Returns the handle still open; the caller closes it. The checks are EXPECT and not ASSERT
  // because a fatal assertion can only be used in a function that returns void. The path given to
  // CreateUnnamed does not bind the file to that name: below, one such file is published as
  // FILE.TXT.
  auto unnamed = [&](const std::string& text) {
    int handle = -1;
    EXPECT_EQ(host_.CreateUnnamed("A:\\SUB\\NEW.DAT", &handle), HostError::kNone);
    std::size_t done = 0;
    EXPECT_EQ(host_.Write(handle, text.data(), text.size(), &done), HostError::kNone);
    return handle;
  };
  const std::vector<std::string> before = names();

  host_.Close(unnamed("dropped"));
  EXPECT_EQ(names(), before);

  int handle = unnamed("whole");
  EXPECT_EQ(names(), before);
  ASSERT_EQ(host_.Publish(handle, "A:\\SUB\\NEW.DAT"), HostError::kNone);
  // The handle is still open, but its file has a name by now and counts as any other open file, so
  // it cannot be published a second time.
  EXPECT_EQ(host_.Publish(handle, "A:\\SUB\\AGAIN.DAT"), HostError::kInvalidParameter);
  EXPECT_EQ(host_.Close(handle), HostError::kNone);
  EXPECT_EQ(ReadHostFile(dir_ / "a/SUB/NEW.DAT"), "whole");
  EXPECT_EQ(Host("A:\\sub\\new.dat"), dir_ / "a/SUB/NEW.DAT");

  handle = unnamed("replaced");
  ASSERT_EQ(host_.Publish(handle, "A:\\SUB\\FILE.TXT"), HostError::kNone);
  host_.Close(handle);
  EXPECT_EQ(ReadHostFile(dir_ / "a/SUB/File.TXT"), "replaced");
  EXPECT_EQ(names(), (std::vector<std::string>{"File.TXT", "NEW.DAT"}));

  ASSERT_EQ(host_.Open("A:\\TOP.DAT", OpenMode::kExisting, &handle), HostError::kNone);
  EXPECT_EQ(host_.Publish(handle, "A:\\SUB\\SECOND.DAT"), HostError::kInvalidParameter);
  host_.Close(handle);
  struct stat st;
  ASSERT_EQ(stat((dir_ / "a/Top.DAT").c_str(), &st), 0);
  // A second name made by a hard link would raise the count to 2, even if the host itself did not
  // report that name.
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_FALSE(host_.IsFile("A:\\SUB\\SECOND.DAT"));
}

// A lookup answered once may be answered again from memory while the host
// changes nothing; each change the host makes is seen by the very next
// lookup of the path it touched, in a directory the host made (whose
// answers hold until the host changes it) as in one it found.
TEST_F(PosixHostTest, EveryChangeIsSeenByTheNextLookupOfItsPath) {
  ASSERT_EQ(host_.CreateDirectory("A:\\MADE"), HostError::kNone);
  std::size_t done = 0;
  struct Case {
    const char* name;
    const char* path;
    std::function<void(const std::string& path)> change;
    // Whether the path is a file after the change; before it, the opposite must hold. The rows
    // therefore depend on their order: "delete" needs the file that "create" made, "rename away"
    // the one from "rename onto", and "forget the media" the one from "replace whole".
    bool fileAfter;
  };
  const Case cases[] = {
      {"create", "NEW.DAT",
       [&](const std::string& path) {
         int h = -1;
         ASSERT_EQ(host_.Open(path, OpenMode::kCreateOrReplace, &h), HostError::kNone);
         host_.Close(h);
       },
       true},
      {"replace whole", "WHOLE.DAT",
       [&](const std::string& path) { ASSERT_EQ(host_.ReplaceFile(path, "x"), HostError::kNone); },
       true},
      {"name an unnamed file", "NAMED.DAT",
       [&](const std::string& path) {
         int h = -1;
         ASSERT_EQ(host_.CreateUnnamed(path, &h), HostError::kNone);
         host_.Write(h, "x", 1, &done);
         ASSERT_EQ(host_.Publish(h, path), HostError::kNone);
         host_.Close(h);
       },
       true},
      {"rename onto", "MOVED.DAT",
       [&](const std::string& path) {
         int h = -1;
         std::string temporary;
         ASSERT_EQ(host_.CreateTemporary(path, &h, &temporary), HostError::kNone);
         host_.Close(h);
         ASSERT_EQ(host_.Rename(temporary, path), HostError::kNone);
       },
       true},
      {"delete", "NEW.DAT",
       [&](const std::string& path) { ASSERT_EQ(host_.Delete(path), HostError::kNone); }, false},
      {"rename away", "MOVED.DAT",
       [&](const std::string& path) {
         ASSERT_EQ(host_.Rename(path, path + ".OLD"), HostError::kNone);
       },
       false},
      {"forget the media", "WHOLE.DAT",
       [&](const std::string&) {
         // Removes the files without the host's knowledge, so only ForgetMedia can make it drop
         // its old answer. Both directories are named because the row does not know which one is
         // being tested; remove just returns false for the file that is not there.
         std::filesystem::remove(dir_ / "a/MADE/WHOLE.DAT");
         std::filesystem::remove(dir_ / "a/SUB/WHOLE.DAT");
         host_.ForgetMedia();
       },
       false},
  };
  for (const char* directory : {"A:\\MADE\\", "A:\\SUB\\"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(directory) + " " + c.name);
      const std::string path = std::string(directory) + c.path;
      // Asked before the change so that the host has an answer to remember. Without this, the
      // lookup after the change could not tell a fresh answer from a stale one.
      EXPECT_EQ(host_.IsFile(path), !c.fileAfter);
      EXPECT_EQ(host_.IsFile(path), !c.fileAfter);  // answered again
      c.change(path);
      EXPECT_EQ(host_.IsFile(path), c.fileAfter);
    }
  }
  // The same check for directories: the answer "not there" must give way once the directory is
  // made, and "there" once it is removed.
  EXPECT_TRUE(host_.IsDirectory("A:\\MADE\\DEEP") == false);
  ASSERT_EQ(host_.CreateDirectory("A:\\MADE\\DEEP"), HostError::kNone);
  EXPECT_TRUE(host_.IsDirectory("A:\\MADE\\DEEP"));
  ASSERT_EQ(host_.RemoveDirectory("A:\\MADE\\DEEP"), HostError::kNone);
  EXPECT_FALSE(host_.IsDirectory("A:\\MADE\\DEEP"));
}

// The in-kernel copy continues from both files' positions and moves them.
TEST_F(PosixHostTest, CopyRangeCopiesFromAndToTheFilePositions) {
  dir_.Write("a/SRC.BIN", "0123456789");
  int from = -1, to = -1;
  ASSERT_EQ(host_.Open("A:\\SRC.BIN", OpenMode::kReadOnly, &from), HostError::kNone);
  ASSERT_EQ(host_.Open("A:\\DST.BIN", OpenMode::kCreateOrReplace, &to), HostError::kNone);
  std::int64_t position = 0;
  ASSERT_EQ(host_.Seek(from, 2, SeekOrigin::kStart, &position), HostError::kNone);
  std::size_t done = 0;
  // From position 2 of ten bytes, 5 are copied ("23456"), then a request for 100 yields the 3 that
  // are left ("789"), then 0. Reaching the end is a success with a count of zero, not an error.
  // The copies join to "23456789" only if the target's position moves along as well.
  ASSERT_EQ(host_.CopyRange(from, to, 5, &done), HostError::kNone);
  EXPECT_EQ(done, 5u);
  ASSERT_EQ(host_.CopyRange(from, to, 100, &done), HostError::kNone);
  EXPECT_EQ(done, 3u);
  ASSERT_EQ(host_.CopyRange(from, to, 100, &done), HostError::kNone);
  EXPECT_EQ(done, 0u);  // the end of the source
  EXPECT_EQ(host_.CopyRange(from, 99, 1, &done), HostError::kInvalidHandle);
  host_.Close(from);
  host_.Close(to);
  EXPECT_EQ(ReadHostFile(dir_ / "a/DST.BIN"), "23456789");
}

TEST_F(PosixHostTest, OpenRefusesDirectoriesAndSpecialFiles) {
  int handle = -1;
  EXPECT_EQ(host_.Open("A:\\SUB", OpenMode::kReadOnly, &handle), HostError::kAccessDenied);
  EXPECT_EQ(host_.Open("A:\\SUB", OpenMode::kExisting, &handle), HostError::kAccessDenied);
  // A plain open of a FIFO for reading waits until someone opens it for writing. Nobody does here,
  // so a host that opened it that way would hang the test instead of failing it.
  ASSERT_EQ(mkfifo((dir_ / "a/FIFO").c_str(), 0600), 0);
  EXPECT_EQ(host_.Open("A:\\FIFO", OpenMode::kReadOnly, &handle), HostError::kAccessDenied);
  EXPECT_EQ(handle, -1);
}

// A file found to be read on another thread opens what Open would (a link
// only where it stays on the drive, nothing that is no regular file), holds
// the drive's directory even when the host lets go of it, and tells every
// change made to it, or to its name, since it was opened.
TEST_F(PosixHostTest, AFileFoundToReadElsewhereKnowsWhenItChanged) {
  dir_.Write("outside/OUT.TXT", "outside");
  ASSERT_EQ(symlink("SUB/File.TXT", (dir_ / "a/IN.LNK").c_str()), 0);
  ASSERT_EQ(symlink((dir_ / "outside/OUT.TXT").c_str(), (dir_ / "a/OUT.LNK").c_str()), 0);
  ASSERT_EQ(mkfifo((dir_ / "a/FIFO").c_str(), 0600), 0);
  // Takes a path through all the steps, FindToRead, then Open and Read on the file it found, and
  // returns the first error. A row thus says that a file is refused, not at which step. The bytes
  // stay empty unless the file was opened.
  auto opened = [this](std::string_view path, std::string* bytes) {
    std::unique_ptr<DetachedFile> file;
    if (HostError e = host_.FindToRead(path, &file); e != HostError::kNone) return e;
    std::uint64_t size = 0;
    if (HostError e = file->Open(&size); e != HostError::kNone) return e;
    bytes->assign(size, '\0');
    std::size_t done = 0;
    if (HostError e = file->Read(bytes->data(), bytes->size(), &done); e != HostError::kNone)
      return e;
    bytes->resize(done);
    return HostError::kNone;
  };
  const struct {
    const char* path;
    HostError error;
    const char* bytes;
  } cases[] = {
      {"A:\\sub\\file.txt", HostError::kNone, "content"},
      {"A:\\IN.LNK", HostError::kNone, "content"},
      {"A:\\OUT.LNK", HostError::kFileNotFound, ""},
      {"A:\\MISSING.TXT", HostError::kFileNotFound, ""},
      {"A:\\SUB", HostError::kAccessDenied, ""},
      {"A:\\FIFO", HostError::kAccessDenied, ""},
  };
  for (const auto& c : cases) {
    std::string bytes;
    EXPECT_EQ(opened(c.path, &bytes), c.error) << c.path;
    EXPECT_EQ(bytes, c.bytes) << c.path;
  }

  // Found, then the host lets go of the drive (a disk is asked for): the
  // file still opens below the drive's directory.
  std::unique_ptr<DetachedFile> found;
  ASSERT_EQ(host_.FindToRead("A:\\TOP.DAT", &found), HostError::kNone);
  host_.ForgetMedia();
  // A new descriptor gets the lowest free number, so if ForgetMedia closed the drive's directory,
  // this open may reuse its number for the parent directory. A file that had kept only the number
  // would then look for Top.DAT there and not find it.
  const int other = open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);  // may take its number
  std::uint64_t size = 0;
  ASSERT_EQ(found->Open(&size), HostError::kNone);
  EXPECT_EQ(size, 3u);
  EXPECT_TRUE(found->UnchangedSinceOpened());
  close(other);

  const struct {
    const char* name;
    // The changes differ in what gives them away. "renamed over" puts a file with the same three
    // bytes under the name, so neither size nor content tells. "linked" leaves both content and
    // name alone and changes only the link count and the status change time.
    std::function<void()> change;
  } changes[] = {
      {"written", [this] { dir_.Write("a/Top.DAT", "tops"); }},
      {"renamed over", [this] {
         dir_.Write("a/OTHER.DAT", "top");
         rename((dir_ / "a/OTHER.DAT").c_str(), (dir_ / "a/Top.DAT").c_str());
       }},
      {"deleted", [this] { unlink((dir_ / "a/Top.DAT").c_str()); }},
      {"linked", [this] { link((dir_ / "a/Top.DAT").c_str(), (dir_ / "a/TWO.DAT").c_str()); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    // Writes the file anew for each row, since the row before may have changed, replaced or
    // deleted it.
    dir_.Write("a/Top.DAT", "top");
    std::unique_ptr<DetachedFile> file;
    ASSERT_EQ(host_.FindToRead("A:\\TOP.DAT", &file), HostError::kNone);
    ASSERT_EQ(file->Open(&size), HostError::kNone);
    EXPECT_TRUE(file->UnchangedSinceOpened());
    c.change();
    EXPECT_FALSE(file->UnchangedSinceOpened());
    unlink((dir_ / "a/TWO.DAT").c_str());
  }
}

// Sets a host file's last-write time and mode.
void SetHostStatus(const std::string& path, std::time_t mtime, mode_t mode) {
  // Sets the last access as well as the last write; the stamp test relies on knowing both. A
  // failed assertion in here leaves only this function, not the test that called it.
  timespec times[2] = {{mtime, 0}, {mtime, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

TEST_F(PosixHostTest, FileStatusRoundTrip) {
  // An even second: FAT times count in steps of two seconds.
  const std::time_t when = 1700000000;
  struct Case {
    const char* name;
    mode_t sourceMode;
    mode_t targetMode;  // before the record is applied
    mode_t expected;    // with umask 022
    bool readOnly;
  } cases[] = {
      {"program stays executable", 0755, 0644, 0755, false},
      {"plain file", 0644, 0600, 0644, false},
      {"read-only source", 0444, 0644, 0444, true},
      {"read-only executable", 0555, 0644, 0555, true},
      {"writable again over a read-only copy", 0644, 0444, 0644, false},
      {"group and others' write bits follow umask", 0777, 0600, 0755, false},
      {"set-user-ID never travels", 04755, 0644, 0755, false},
  };
  // The umask belongs to the whole process, so it is put back at the end. It has to be set before
  // the host is made. With 022, a source mode of 0777 gives 0777 & ~022 = 0755.
  mode_t oldMask = umask(022);
  PosixHost host(MakeDrives());  // reads the umask when made
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = dir_.Write("a/SRC.EXE", "0123456789");
    std::string target = dir_.Write("a/DST.EXE", "0123456789");
    SetHostStatus(source, when, c.sourceMode);
    // The target starts 400 days older than the source, so an equal time afterwards can only come
    // from SetInfo.
    SetHostStatus(target, when - 86400 * 400, c.targetMode);

    int handle = -1;
    ASSERT_EQ(host.Open("A:\\SRC.EXE", OpenMode::kReadOnly, &handle), HostError::kNone);
    FileStatus3 info;
    ASSERT_EQ(host.QueryInfo(handle, &info), HostError::kNone);
    host.Close(handle);
    EXPECT_EQ(info.fileSize, 10u);
    EXPECT_EQ((info.attributes & kAttrReadOnly) != 0, c.readOnly);
    EXPECT_EQ(info.attributes & kAttrDirectory, 0u);

    // Read-only access is enough: changing times and mode needs ownership of the file, not a
    // handle open for writing. One row's target has mode 0444, which an ordinary user could not
    // open for writing.
    ASSERT_EQ(host.Open("A:\\DST.EXE", OpenMode::kReadOnly, &handle), HostError::kNone);
    EXPECT_EQ(host.SetInfo(handle, info), HostError::kNone);
    host.Close(handle);

    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, when);
    // Compared under 07777 and not 0777, so that a set-user-ID bit carried over from 04755 would
    // show.
    EXPECT_EQ(st.st_mode & 07777, c.expected);
    FileStatus3 copied;
    ASSERT_EQ(host.QueryPathInfo("A:\\DST.EXE", &copied), HostError::kNone);
    EXPECT_EQ(copied.lastWriteDate, info.lastWriteDate);
    EXPECT_EQ(copied.lastWriteTime, info.lastWriteTime);
    EXPECT_EQ(copied.attributes & kAttrReadOnly, info.attributes & kAttrReadOnly);
    // The permission bits travel inside the attributes, shifted above the ordinary ones. This is
    // how a copy of a program stays executable.
    EXPECT_EQ(copied.attributes & kAttrHostModeMask, c.expected << kAttrHostModeShift);
    // Both files are removed so that the next row starts from new ones and not from a copy left
    // read-only.
    chmod(target.c_str(), 0644);
    unlink(target.c_str());
    unlink(source.c_str());
  }
  umask(oldMask);
}

TEST_F(PosixHostTest, RecordWithoutHostModeOrDatesKeepsWhatItCannotSay) {
  std::string target = dir_.Write("a/DST", "x");
  SetHostStatus(target, 1600000000, 0750);
  FileStatus3 info;  // all zero: no dates, no mode, not read-only
  int handle = -1;
  ASSERT_EQ(host_.Open("A:\\DST", OpenMode::kExisting, &handle), HostError::kNone);
  EXPECT_EQ(host_.SetInfo(handle, info), HostError::kNone);
  // The all-zero record must have changed nothing; this one only takes the write bits away: 0750
  // without 0222 is 0550. Had the first call set some default mode, the group and other bits would
  // not come out like this. The zero dates leave the time alone in both calls.
  info.attributes = kAttrReadOnly;
  EXPECT_EQ(host_.SetInfo(handle, info), HostError::kNone);
  host_.Close(handle);
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1600000000);
  EXPECT_EQ(st.st_mode & 0777, 0550u);
}

// A hand-made stamp with a field out of range is no moment: it is not
// carried into the next unit, and setting it leaves the file's own time.
TEST_F(PosixHostTest, AStampWithAFieldOutOfRangeLeavesTheFilesOwnTime) {
  struct Case {
    const char* name;
    int year, month, day, hour, minute, twoSeconds;
    bool moment;
  } cases[] = {
      {"29 February of a leap year", 2000, 2, 29, 23, 59, 29, true},
      {"hour 24", 2000, 1, 31, 24, 0, 0, false},
      {"hour 25", 2000, 1, 31, 25, 0, 0, false},
      {"minute 60", 2000, 1, 31, 12, 60, 0, false},
      {"second 60", 2000, 1, 31, 12, 0, 30, false},
      {"30 February", 2000, 2, 30, 0, 0, 0, false},
      {"29 February of a common year", 2001, 2, 29, 0, 0, 0, false},
      {"31 April", 2000, 4, 31, 0, 0, 0, false},
      {"month 13", 2000, 13, 1, 0, 0, 0, false},
      {"day 0", 2000, 1, 0, 0, 0, 0, false},
  };
  const std::string target = dir_.Write("a/DST", "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The date holds the years since 1980 from bit 9, the month from bit 5 and the day below; the
    // time holds the hour from bit 11, the minute from bit 5 and the seconds halved. 29 February
    // 2000 is 20 << 9 | 2 << 5 | 29 = 10333. The wrong values still fit their fields (hour 25 in
    // five bits, month 13 in four), so they arrive as written and do not spill into the next
    // field.
    const FatStamp stamp{static_cast<std::uint16_t>((c.year - 1980) << 9 | c.month << 5 | c.day),
                         static_cast<std::uint16_t>(c.hour << 11 | c.minute << 5 | c.twoSeconds)};
    std::time_t when = 0;
    // mktime alone would accept such a date and carry it on, 30 February 2000 becoming 1 March, so
    // the fields have to be checked apart from it.
    EXPECT_EQ(UnpackFatStamp(stamp, &when), c.moment);

    SetHostStatus(target, 1600000000, 0644);
    FileStatus3 info;
    info.lastWriteDate = info.lastAccessDate = stamp.date;
    info.lastWriteTime = info.lastAccessTime = stamp.time;
    int handle = -1;
    ASSERT_EQ(host_.Open("A:\\DST", OpenMode::kExisting, &handle), HostError::kNone);
    EXPECT_EQ(host_.SetInfo(handle, info), HostError::kNone);
    host_.Close(handle);
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // For a real moment the expected time is the one UnpackFatStamp gave, because a stamp is local
    // time and a fixed number would hold in one time zone only. Otherwise both times must still be
    // those that SetHostStatus set.
    EXPECT_EQ(st.st_mtime, c.moment ? when : 1600000000);
    EXPECT_EQ(st.st_atime, c.moment ? when : 1600000000);
  }
}

TEST(FatStampTest, PacksAndUnpacksLocalTime) {
  std::tm local{};
  local.tm_year = 1994 - 1900;
  local.tm_mon = 6 - 1;
  local.tm_mday = 15;
  local.tm_hour = 13;
  local.tm_min = 45;
  local.tm_sec = 31;
  // Lets mktime work out whether daylight saving time applies on that day; a fixed 0 could shift
  // the hour in some time zones.
  local.tm_isdst = -1;
  std::time_t when = std::mktime(&local);
  FatStamp stamp = PackFatStamp(when);
  EXPECT_EQ(stamp.date, ((1994 - 1980) << 9) | (6 << 5) | 15);
  EXPECT_EQ(stamp.time, (13 << 11) | (45 << 5) | 15);  // 31 s rounds down to 30
  std::time_t back = 0;
  ASSERT_TRUE(UnpackFatStamp(stamp, &back));
  // The stamp counts in steps of two seconds, so 31 seconds is stored as 15 and comes back as 30,
  // one second early.
  EXPECT_EQ(back, when - 1);

  // A stamp cannot express a time before 1980, so such a time becomes 1 January 1980, the earliest
  // valid date. An all-zero stamp is no date at all, since its month and day are 0.
  EXPECT_EQ(PackFatStamp(0).date, (0 << 9) | (1 << 5) | 1);  // 1970: first FAT day
  EXPECT_FALSE(UnpackFatStamp(FatStamp{0, 0}, &back));
  EXPECT_FALSE(UnpackFatStamp(FatStamp{static_cast<std::uint16_t>((13 << 5) | 1), 0}, &back));
}

TEST(HostErrorFromErrnoTest, MapsTheErrorsThatMatter) {
  EXPECT_EQ(HostErrorFromErrno(ENOENT), HostError::kFileNotFound);
  EXPECT_EQ(HostErrorFromErrno(ENOTDIR), HostError::kPathNotFound);
  EXPECT_EQ(HostErrorFromErrno(EACCES), HostError::kAccessDenied);
  // A full disk and an exhausted quota give the same error, as both mean that there is no room
  // left to write.
  EXPECT_EQ(HostErrorFromErrno(ENOSPC), HostError::kDiskFull);
  EXPECT_EQ(HostErrorFromErrno(EDQUOT), HostError::kDiskFull);
  EXPECT_EQ(HostErrorFromErrno(EROFS), HostError::kWriteProtect);
  EXPECT_EQ(HostErrorFromErrno(EIO), HostError::kGeneralFailure);
  EXPECT_EQ(HostErrorFromErrno(EXDEV), HostError::kNotSameDevice);
}

}  // namespace
}  // namespace varno
