#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "host/posix_host.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::TempDirectory;

class UserFolderTest : public ::testing::Test {
 protected:
  UserFolderTest() : host_(DriveMap()) {
    dir_.Write("outside/victim.desktop", "X-Varno-Object=<x>\n");
    dir_.Write("share/applications/ours.desktop", "X-Varno-Object=<y>\n");
    EXPECT_EQ(host_.AddUserFolder(Share(), false), HostError::kNone);
  }
  std::string Share() { return dir_ / "share"; }
  std::string Below(const std::string& rest) { return Share() + "\\" + rest; }
  TempDirectory dir_;
  PosixHost host_;
};

TEST_F(UserFolderTest, NamesExactlyWhatIsBelowTheFolder) {
  FileStatus3 info;
  EXPECT_EQ(host_.QueryPathInfo(Below("applications/ours.desktop"), &info), HostError::kNone);
  EXPECT_EQ(host_.QueryPathInfo(Below("Applications/OURS.desktop"), &info),
            HostError::kPathNotFound);  // no case folded
  for (const char* climbing : {"../outside/victim.desktop", "applications/./ours.desktop"}) {
    EXPECT_EQ(host_.Delete(Below(climbing)), HostError::kPathNotFound) << climbing;
  }
  // A NUL would end the name early for the kernel: "ours.desktop\0.bak"
  // is no name of ours.desktop.
  const char withNul[] = "applications/ours.desktop\0.bak";
  EXPECT_EQ(host_.Delete(Below(std::string(withNul, sizeof withNul - 1))), HostError::kPathNotFound);
  EXPECT_TRUE(fs::exists(dir_ / "share/applications/ours.desktop"));
  std::string hostPath;
  EXPECT_EQ(host_.HostPath(Below("applications\\ours.desktop"), &hostPath), HostError::kNone);
  EXPECT_EQ(hostPath, Share() + "/applications/ours.desktop");
  EXPECT_TRUE(host_.IsDirectory(Below("applications")));
  std::vector<std::string> names;
  EXPECT_EQ(host_.ListDirectory(Below("applications"), &names), HostError::kNone);
  EXPECT_EQ(names, std::vector<std::string>{"ours.desktop"});
  EXPECT_EQ(host_.AddUserFolder(dir_ / "missing", false), HostError::kFileNotFound);
}

// A link at any level below the folder, even one that stays inside it, is
// never followed: every operation refuses it and the file it leads to stays.
TEST_F(UserFolderTest, FollowsNoLinkAtAnyLevel) {
  fs::create_symlink(dir_ / "outside", dir_ / "share/linked-dir");
  fs::create_symlink(dir_ / "outside/victim.desktop", dir_ / "share/linked-file");
  fs::create_symlink(dir_ / "share/applications", dir_ / "share/inside-link");
  for (const std::string rest :
       {"linked-dir/victim.desktop", "inside-link/ours.desktop", "linked-file"}) {
    FileStatus3 info;
    int handle = -1;
    EXPECT_EQ(host_.QueryPathInfo(Below(rest), &info), HostError::kLinkLeavesDrive) << rest;
    EXPECT_EQ(host_.Open(Below(rest), OpenMode::kReadOnly, &handle), HostError::kLinkLeavesDrive)
        << rest;
    EXPECT_EQ(host_.ReplaceFile(Below(rest), "new"), HostError::kLinkLeavesDrive) << rest;
    EXPECT_EQ(host_.Open(Below(rest), OpenMode::kCreateOrReplace, &handle),
              HostError::kLinkLeavesDrive)
        << rest;
    EXPECT_EQ(host_.CheckPrivate(Below(rest)), HostError::kLinkLeavesDrive) << rest;
  }
  std::vector<std::string> names;
  EXPECT_EQ(host_.ListDirectory(Below("linked-dir"), &names), HostError::kLinkLeavesDrive);
  EXPECT_NE(host_.Delete(Below("linked-dir/victim.desktop")), HostError::kNone);
  EXPECT_NE(host_.RemoveDirectory(Below("linked-dir")), HostError::kNone);
  EXPECT_EQ(ReadHostFile(dir_ / "outside/victim.desktop"), "X-Varno-Object=<x>\n");
  EXPECT_EQ(ReadHostFile(dir_ / "share/applications/ours.desktop"), "X-Varno-Object=<y>\n");
}

TEST_F(UserFolderTest, WritesWholeFilesPrivately) {
  EXPECT_EQ(host_.CreateDirectory(Below("menus")), HostError::kNone);
  EXPECT_EQ(host_.ReplaceFile(Below("menus/a.menu"), "one"), HostError::kNone);
  EXPECT_EQ(host_.ReplaceFile(Below("menus/a.menu"), "two"), HostError::kNone);
  EXPECT_EQ(ReadHostFile(dir_ / "share/menus/a.menu"), "two");
  struct stat st;
  ASSERT_EQ(::stat((dir_ / "share/menus/a.menu").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_ / "share/menus")) ++entries;
  EXPECT_EQ(entries, 1);  // no temporary left beside it
  EXPECT_EQ(host_.Rename(Below("menus/a.menu"), Below("menus/b.menu")), HostError::kNone);
  EXPECT_EQ(host_.Delete(Below("menus/b.menu")), HostError::kNone);
  EXPECT_EQ(host_.RemoveDirectory(Below("menus")), HostError::kNone);
  EXPECT_FALSE(fs::exists(dir_ / "share/menus"));
}

TEST_F(UserFolderTest, RefusesFifosWithoutBlocking) {
  ASSERT_EQ(::mkfifo((dir_ / "share/pipe").c_str(), 0600), 0);
  int handle = -1, lock = -1;
  EXPECT_EQ(host_.Open(Below("pipe"), OpenMode::kReadOnly, &handle), HostError::kAccessDenied);
  EXPECT_EQ(host_.Open(Below("pipe"), OpenMode::kExisting, &handle), HostError::kAccessDenied);
  EXPECT_EQ(host_.LockFile(Below("pipe"), 0, &lock), HostError::kAccessDenied);
}

TEST_F(UserFolderTest, ChecksOwnerAndWhoMayWrite) {
  EXPECT_EQ(host_.CheckPrivate(Share()), HostError::kNone);
  EXPECT_EQ(host_.CheckPrivate(Below("applications/ours.desktop")), HostError::kNone);
  for (mode_t mode : {0620, 0602}) {
    ::chmod((dir_ / "share/applications/ours.desktop").c_str(), mode);
    EXPECT_EQ(host_.CheckPrivate(Below("applications/ours.desktop")), HostError::kAccessDenied)
        << std::oct << mode;
  }
  ::chmod((dir_ / "share").c_str(), 0777);
  EXPECT_EQ(host_.CheckPrivate(Share()), HostError::kAccessDenied);
  EXPECT_EQ(host_.CheckPrivate("A:\\X"), HostError::kInvalidParameter);  // no user folder
}

// A folder another user could redirect is no root: a directory on its way
// that others may write (unless sticky, as /tmp is), or that is another
// user's, as given or where a link leads. Nothing is made there either.
TEST_F(UserFolderTest, RefusesAFolderAnotherUserCouldRedirect) {
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    mode_t mode;        // of the directory the folder lies in
    bool otherOwner;    // that directory is another user's (root only)
    bool throughLink;   // the folder is reached through a link to it
    HostError expected;
  };
  const Case cases[] = {
      {"private", 0700, false, false, HostError::kNone},
      {"others-write", 0777, false, false, HostError::kAccessDenied},
      {"group-writes", 0770, false, false, HostError::kAccessDenied},
      {"sticky", 01777, false, false, HostError::kNone},
      {"linked-others-write", 0777, false, true, HostError::kAccessDenied},
      {"anothers", 0755, true, false, HostError::kAccessDenied},
      {"linked-anothers", 0755, true, true, HostError::kAccessDenied},
  };
  for (const Case& c : cases) {
    if (c.otherOwner && !root) continue;  // only root can give a folder away
    SCOPED_TRACE(c.name);
    const fs::path holder = dir_ / c.name;
    fs::create_directories(holder / "state");
    ASSERT_EQ(::chmod(holder.c_str(), c.mode), 0);
    if (c.otherOwner) {
      ASSERT_EQ(::chown(holder.c_str(), 65534, 65534), 0);
    }
    fs::path folder = holder / "state";
    if (c.throughLink) {
      fs::create_symlink(folder, dir_ / (std::string(c.name) + "-link"));
      folder = dir_ / (std::string(c.name) + "-link");
    }
    PosixHost host{DriveMap()};
    EXPECT_EQ(host.AddUserFolder(folder.string(), false), c.expected);
    EXPECT_EQ(host.AddUserFolder((folder / "new/varno").string(), true), c.expected);
    EXPECT_EQ(fs::exists(holder / "state/new"), c.expected == HostError::kNone);
  }
  // A link another user made in a sticky folder, where anyone may make
  // one, leads where they chose, even to a folder of ours.
  if (root) {
    const fs::path sticky = dir_ / "tmp";
    fs::create_directories(sticky);
    fs::create_directories(dir_ / "ours");
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    fs::create_symlink(dir_ / "ours", sticky / "state");
    ASSERT_EQ(::lchown((sticky / "state").c_str(), 65534, 65534), 0);
    PosixHost host{DriveMap()};
    EXPECT_EQ(host.AddUserFolder((sticky / "state").string(), false), HostError::kAccessDenied);
    EXPECT_EQ(host.AddUserFolder((sticky / "state/new").string(), true), HostError::kAccessDenied);
    EXPECT_FALSE(fs::exists(dir_ / "ours/new"));
  }
}

// A file with a second name is no file of ours: a hard link planted at a
// journal's name would have the run write into the file it names.
TEST_F(UserFolderTest, RefusesAFileWithASecondName) {
  dir_.Write("outside/system.conf", "");
  ASSERT_EQ(::link((dir_ / "outside/system.conf").c_str(), (dir_ / "share/x.journal").c_str()), 0);
  EXPECT_EQ(host_.CheckPrivate(Below("x.journal")), HostError::kAccessDenied);
  EXPECT_EQ(host_.CheckPrivate(Below("applications/ours.desktop")), HostError::kNone);
}

TEST_F(UserFolderTest, LocksFollowTheName) {
  int lock = -1;
  ASSERT_EQ(host_.LockFile(Below("x.journal"), 0, &lock), HostError::kNone);
  // Another process's attempt: held, so refused once the wait is over.
  const int other = ::open((dir_ / "share/x.journal").c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  PosixHost second{DriveMap()};
  ASSERT_EQ(second.AddUserFolder(Share(), false), HostError::kNone);
  int refused = -1;
  EXPECT_EQ(second.LockFile(Below("x.journal"), 0, &refused), HostError::kSharingViolation);
  // The holder deletes the file and lets go: the next lock is on a new one.
  EXPECT_EQ(host_.Delete(Below("x.journal")), HostError::kNone);
  host_.Unlock(lock);
  int next = -1;
  EXPECT_EQ(second.LockFile(Below("x.journal"), 0, &next), HostError::kNone);
  EXPECT_TRUE(fs::exists(dir_ / "share/x.journal"));
  ::close(other);
  second.Unlock(next);
}

}  // namespace
}  // namespace varno
