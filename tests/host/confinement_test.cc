// The attacks a drive's contents or a script can try on the host layer,
// each with what must stay untouched outside the drives: links planted at
// the names new files take, links that lead out of a drive, ".." after a
// host directory, and the same for profiles written whole.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/posix_host.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

using testing::ReadHostFile;
using testing::TempDirectory;

namespace fs = std::filesystem;

bool IsLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Drive A: is `drive`; beside it lies `outside`, which nothing below A: may
// reach.
class ConfinementTest : public ::testing::Test {
 protected:
  ConfinementTest() {
    fs::create_directories(dir_ / "drive");
    dir_.Write("outside/SECRET.TXT", "secret");
  }
  DriveMap Drives() const {
    DriveMap map;
    map.Set(1, dir_ / "drive");
    return map;
  }
  std::string Drive(const std::string& name) const { return dir_ / ("drive/" + name); }
  std::string Outside(const std::string& name) const { return dir_ / ("outside/" + name); }

  TempDirectory dir_;
};

// The first temporary names a host with this seed draws, found with a host
// of its own in a scratch drive.
std::vector<std::string> FirstTemporaryNames(const TempDirectory& dir, std::uint64_t seed,
                                             int count) {
  fs::create_directories(dir / "probe");
  DriveMap map;
  map.Set(1, dir / "probe");
  PosixHost probe(map, seed);
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    int handle = -1;
    std::string temporary;
    EXPECT_EQ(probe.CreateTemporary("A:\\X", &handle, &temporary), HostError::kNone);
    probe.Close(handle);
    names.push_back(temporary.substr(3));  // after "A:\"
  }
  fs::remove_all(dir / "probe");
  return names;
}

// Whoever can guess a temporary name must not be able to make the copy
// write through a link planted there: a dangling one (which would create
// the file outside) and a live one (which would overwrite it).
TEST_F(ConfinementTest, ATemporaryFileIsNeverOpenedThroughAPlantedLink) {
  constexpr std::uint64_t kSeed = 99;
  const std::vector<std::string> names = FirstTemporaryNames(dir_, kSeed, 2);
  ASSERT_EQ(symlink(Outside("CREATED.TXT").c_str(), Drive(names[0]).c_str()), 0);
  ASSERT_EQ(symlink(Outside("SECRET.TXT").c_str(), Drive(names[1]).c_str()), 0);

  PosixHost host(Drives(), kSeed);
  int handle = -1;
  std::string temporary;
  ASSERT_EQ(host.CreateTemporary("A:\\FILE.TXT", &handle, &temporary), HostError::kNone);
  EXPECT_NE(temporary, "A:\\" + names[0]);
  EXPECT_NE(temporary, "A:\\" + names[1]);
  std::size_t done = 0;
  ASSERT_EQ(host.Write(handle, "product", 7, &done), HostError::kNone);
  host.Close(handle);
  ASSERT_EQ(host.Rename(temporary, "A:\\FILE.TXT"), HostError::kNone);

  EXPECT_FALSE(Exists(Outside("CREATED.TXT")));
  EXPECT_EQ(ReadHostFile(Outside("SECRET.TXT")), "secret");
  EXPECT_TRUE(IsLink(Drive(names[0])));
  EXPECT_TRUE(IsLink(Drive(names[1])));
  EXPECT_FALSE(IsLink(Drive("FILE.TXT")));
  EXPECT_EQ(ReadHostFile(Drive("FILE.TXT")), "product");
}

// A file made without a name and given one where a link was planted (live
// or dangling, seen by the host or planted after it looked) replaces the
// link itself, and never writes where it leads.
TEST_F(ConfinementTest, AFileGivenItsNameNeverGoesThroughAPlantedLink) {
  struct Case {
    const char* name;
    const char* leadsTo;
    bool plantedAfterLooking;
  };
  const Case cases[] = {
      {"live link", "SECRET.TXT", false},
      {"dangling link", "CREATED.TXT", false},
      {"live link planted late", "SECRET.TXT", true},
      {"dangling link planted late", "CREATED.TXT", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Drive("FILE.TXT"));
    PosixHost host(Drives());
    auto plant = [&] {
      ASSERT_EQ(symlink(Outside(c.leadsTo).c_str(), Drive("FILE.TXT").c_str()), 0);
    };
    if (!c.plantedAfterLooking) plant();
    EXPECT_EQ(host.IsFile("A:\\OTHER.TXT"), false);  // the host reads the drive's names
    int handle = -1;
    ASSERT_EQ(host.CreateUnnamed("A:\\FILE.TXT", &handle), HostError::kNone);
    std::size_t done = 0;
    ASSERT_EQ(host.Write(handle, "product", 7, &done), HostError::kNone);
    if (c.plantedAfterLooking) plant();
    ASSERT_EQ(host.Publish(handle, "A:\\FILE.TXT"), HostError::kNone);
    host.Close(handle);
    EXPECT_FALSE(Exists(Outside("CREATED.TXT")));
    EXPECT_EQ(ReadHostFile(Outside("SECRET.TXT")), "secret");
    EXPECT_FALSE(IsLink(Drive("FILE.TXT")));
    EXPECT_EQ(ReadHostFile(Drive("FILE.TXT")), "product");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "drive"), fs::directory_iterator()), 1);
  }
}

// Links inside a drive work while they stay inside it; one that leads out
// (by an absolute target or by climbing) is as good as missing, and
// nothing is created or changed through it.
TEST_F(ConfinementTest, ALinkThatLeadsOutOfTheDriveCountsAsMissing) {
  dir_.Write("drive/REAL/FILE.TXT", "inside");
  ASSERT_EQ(symlink("REAL", Drive("INSIDE").c_str()), 0);
  ASSERT_EQ(symlink(Outside("").c_str(), Drive("ABSOLUTE").c_str()), 0);
  ASSERT_EQ(symlink("../outside", Drive("CLIMBING").c_str()), 0);
  ASSERT_EQ(symlink("../outside/SECRET.TXT", Drive("SECRET.LNK").c_str()), 0);
  PosixHost host(Drives());

  EXPECT_TRUE(host.IsFile("A:\\inside\\file.txt"));
  struct Case {
    const char* path;
  } outward[] = {{"A:\\ABSOLUTE\\SECRET.TXT"}, {"A:\\CLIMBING\\SECRET.TXT"}, {"A:\\SECRET.LNK"}};
  for (const Case& c : outward) {
    SCOPED_TRACE(c.path);
    FileStatus3 info;
    EXPECT_EQ(host.QueryPathInfo(c.path, &info), HostError::kFileNotFound);
    int handle = -1;
    EXPECT_NE(host.Open(c.path, OpenMode::kReadOnly, &handle), HostError::kNone);
    EXPECT_NE(host.Open(c.path, OpenMode::kCreateOrReplace, &handle), HostError::kNone);
    EXPECT_NE(host.ReplaceFile(c.path, "overwritten"), HostError::kNone);
  }
  // Nor is a new file made in a directory that leads out.
  int handle = -1;
  std::string temporary;
  EXPECT_NE(host.CreateTemporary("A:\\CLIMBING\\NEW.TXT", &handle, &temporary), HostError::kNone);
  EXPECT_NE(host.CreateDirectory("A:\\CLIMBING\\NEW"), HostError::kNone);
  EXPECT_EQ(host.ReplaceFile("A:\\SECRET.LNK", "x"), HostError::kLinkLeavesDrive);
  EXPECT_EQ(ReadHostFile(Outside("SECRET.TXT")), "secret");
  EXPECT_EQ(std::distance(fs::directory_iterator(Outside("")), fs::directory_iterator()), 1);
}

// A host directory the user named is a root of its own: what a script adds
// after it (joined with '\') never climbs above it.
TEST_F(ConfinementTest, AHostDirectoryIsARootOfItsOwn) {
  dir_.Write("dist/SUB/FILE.TXT", "on the disk");
  PosixHost host(Drives());
  const std::string dist = dir_ / "dist";
  EXPECT_TRUE(host.IsFile(dist + "\\SUB\\FILE.TXT"));
  EXPECT_TRUE(host.IsFile(dist + "\\sub\\..\\SUB\\file.txt"));
  for (const std::string& climb :
       {dist + "\\..\\outside\\SECRET.TXT", dist + "\\..\\..\\..\\..\\..\\..\\etc\\passwd",
        dist + "\\SUB\\..\\..\\outside\\SECRET.TXT"}) {
    SCOPED_TRACE(climb);
    EXPECT_FALSE(host.IsFile(climb));
    std::string hostPath;
    ASSERT_EQ(host.HostPath(climb, &hostPath), HostError::kNone);
    EXPECT_EQ(hostPath.compare(0, dist.size() + 1, dist + "/"), 0) << hostPath;
  }
  // The user's own part is the user's: ".." there is theirs to write.
  EXPECT_TRUE(host.IsFile(dir_ / "dist/../outside/SECRET.TXT"));
}

// The directory varno was started in is the current directory: on its
// drive when it lies in one, else a root of its own for names without a
// drive, which cannot climb out of it either.
TEST_F(ConfinementTest, TheStartDirectoryIsTheCurrentDirectory) {
  dir_.Write("drive/DISK1/VEVEDA2.INF", "script");
  dir_.Write("elsewhere/VEVEDA2.INF", "other script");
  PosixHost host(Drives());
  ASSERT_EQ(host.SetStartDirectory(Drive("DISK1")), HostError::kNone);
  EXPECT_EQ(host.DefaultDrive(), 1);
  std::string current;
  ASSERT_EQ(host.CurrentDirectory(1, &current), HostError::kNone);
  EXPECT_EQ(current, "DISK1");
  EXPECT_TRUE(host.IsFile("VEVEDA2.INF"));

  ASSERT_EQ(host.SetStartDirectory(dir_ / "elsewhere"), HostError::kNone);
  EXPECT_EQ(host.DefaultDrive(), 0);
  std::string hostPath;
  ASSERT_EQ(host.HostPath("veveda2.inf", &hostPath), HostError::kNone);
  EXPECT_EQ(hostPath, dir_ / "elsewhere/VEVEDA2.INF");
  EXPECT_FALSE(host.IsFile("..\\outside\\SECRET.TXT"));
  EXPECT_FALSE(host.IsFile("\\..\\outside\\SECRET.TXT"));
  EXPECT_TRUE(host.IsFile("A:\\DISK1\\VEVEDA2.INF"));  // drives stay as they are
  ASSERT_EQ(host.SetDefaultDrive(1), HostError::kNone);  // and a drive becomes current again
  EXPECT_TRUE(host.IsFile("\\DISK1\\VEVEDA2.INF"));
}

// Writing a profile whole goes where its link leads only inside the drive;
// a link that leads out, or nowhere, is refused and nothing appears at its
// target.
TEST_F(ConfinementTest, AProfileIsWrittenThroughALinkOnlyInsideTheDrive) {
  dir_.Write("drive/REAL.INI", "[a]\nk=1\n");
  ASSERT_EQ(symlink("REAL.INI", Drive("LINKED.INI").c_str()), 0);
  ASSERT_EQ(symlink(Outside("SECRET.TXT").c_str(), Drive("OUT.INI").c_str()), 0);
  ASSERT_EQ(symlink(Outside("NEW.INI").c_str(), Drive("DANGLING.INI").c_str()), 0);
  PosixHost host(Drives());

  EXPECT_EQ(host.ReplaceFile("A:\\LINKED.INI", "[a]\nk=2\n"), HostError::kNone);
  EXPECT_TRUE(IsLink(Drive("LINKED.INI")));
  EXPECT_EQ(ReadHostFile(Drive("REAL.INI")), "[a]\nk=2\n");
  EXPECT_EQ(host.ReplaceFile("A:\\OUT.INI", "x"), HostError::kLinkLeavesDrive);
  EXPECT_EQ(host.ReplaceFile("A:\\DANGLING.INI", "x"), HostError::kLinkLeavesDrive);
  EXPECT_EQ(ReadHostFile(Outside("SECRET.TXT")), "secret");
  EXPECT_FALSE(Exists(Outside("NEW.INI")));
  EXPECT_TRUE(IsLink(Drive("OUT.INI")));
  EXPECT_TRUE(IsLink(Drive("DANGLING.INI")));
}

// The names of a directory are read once; a file someone else makes
// afterwards is still found, in any case.
TEST_F(ConfinementTest, NamesMadeBehindTheHostsBackAreFoundToo) {
  dir_.Write("drive/DIR/FIRST.TXT", "1");
  PosixHost host(Drives());
  EXPECT_TRUE(host.IsFile("A:\\dir\\first.txt"));
  // Past the file system's coarsest clock step, so that the directory's
  // change time shows the change on every kernel.
  usleep(20000);
  dir_.Write("drive/DIR/Second.Txt", "2");
  EXPECT_TRUE(host.IsFile("A:\\DIR\\SECOND.TXT"));
  fs::remove(Drive("DIR/FIRST.TXT"));
  EXPECT_FALSE(host.IsFile("A:\\DIR\\FIRST.TXT"));
}

// Removing a directory (as an uninstallation does) takes only an empty
// directory of the drive itself: never one a link leads to, never the root.
TEST_F(ConfinementTest, OnlyAnEmptyDirectoryOfTheDriveIsRemoved) {
  fs::create_directories(Outside("EMPTY"));
  fs::create_directories(Drive("FULL"));
  dir_.Write("drive/FULL/KEEP.TXT", "keep");
  fs::create_directories(Drive("GONE/DEEPER"));
  fs::create_directory_symlink(Outside("EMPTY"), Drive("LINKDIR"));
  PosixHost host(Drives());
  EXPECT_EQ(host.RemoveDirectory("A:\\LINKDIR"), HostError::kAccessDenied);
  EXPECT_TRUE(fs::is_directory(Outside("EMPTY")));
  EXPECT_EQ(host.RemoveDirectory("A:\\LINKDIR\\..\\..\\outside\\EMPTY"), HostError::kFileNotFound);
  EXPECT_TRUE(fs::is_directory(Outside("EMPTY")));
  EXPECT_EQ(host.RemoveDirectory("A:\\FULL"), HostError::kAccessDenied);
  EXPECT_EQ(host.RemoveDirectory("A:\\FULL\\KEEP.TXT"), HostError::kAccessDenied);
  EXPECT_EQ(host.RemoveDirectory("A:\\"), HostError::kAccessDenied);
  EXPECT_EQ(host.RemoveDirectory("A:\\GONE"), HostError::kAccessDenied);
  EXPECT_EQ(host.RemoveDirectory("A:\\gone\\deeper"), HostError::kNone);
  EXPECT_EQ(host.RemoveDirectory("A:\\GONE"), HostError::kNone);
  EXPECT_FALSE(fs::exists(Drive("GONE")));
  EXPECT_FALSE(host.IsDirectory("A:\\GONE"));
  EXPECT_TRUE(host.IsFile("A:\\FULL\\KEEP.TXT"));
}

}  // namespace
}  // namespace varno
