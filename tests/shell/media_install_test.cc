// The sample product installed by the varno program from the media people
// keep: two floppy images made with varno-kit image, one CD image holding
// both disks, and disk 2's image typed at the disk prompt. Each gives the
// same installation as the disks' directories do: the same files, with the
// same contents, permissions and times.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/floppy_layout.h"
#include "support/host_files.h"
#include "support/run_program.h"
#include "support/temp_directory.h"
#include "support/user_directories.h"

namespace varno {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::WriteHostFile;

// The profile the sample's installation writes: its time is the run's own.
constexpr const char* kWrittenByTheRun = "TALLYBRD/TALLY.INI";
// The file the sample's program, started at the end, counts in: when the
// tree is read it may or may not have run yet.
constexpr const char* kCountedIn = "TALLYBRD/DATA/TALLY.DAT";

// Everything below `root`: permission bits, and a file's time and contents
// (a directory's time is when this run made it).
std::map<std::string, std::string> Installed(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    lstat(e.path().c_str(), &st);
    std::string what = std::to_string(st.st_mode & 07777);
    const std::string path = fs::relative(e.path(), root).string();
    if (S_ISREG(st.st_mode) && path != kCountedIn) {
      // FAT keeps times to two seconds: compared so, whatever second the
      // sample was built in.
      if (path != kWrittenByTheRun) what += " " + std::to_string(st.st_mtime / 2 * 2);
      what += " " + std::to_string(std::hash<std::string>()(ReadHostFile(e.path())));
    }
    tree[path] = what;
  }
  return tree;
}

bool Have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

class MediaInstallTest : public ::testing::Test {
 protected:
  // One silent installation of the sample from drive A: with `drives`,
  // the answers `responses` (the extras disk in B: by default), as
  // scripts/demo runs it; returns what it installed on drive C:.
  std::map<std::string, std::string> Install(const std::string& name,
                                             std::vector<std::string> drives,
                                             const std::string& responses = kDemoResponses) {
    const std::string c = root_.Subdirectory(name);
    std::vector<std::string> args = {VARNO_BINARY, "install", "A:", "--frontend", "silent",
                                     "--response", responses, "--drive", "C=" + c};
    args.insert(args.end(), drives.begin(), drives.end());
    const testing::ProgramResult r = testing::RunProgram(args, root_.path());
    EXPECT_EQ(r.exit, 1) << name << ": " << r.err;
    return Installed(c);
  }
  std::string Kit(const std::string& arguments) {
    return std::string(VARNO_KIT) + " " + arguments + " >/dev/null";
  }

  static constexpr const char* kDemoResponses = VARNO_SAMPLE_SOURCE "/demo.response";
  testing::TempDirectory root_;
  testing::ScopedUserDirectories user_{root_.path()};
  const std::string disk1_ = std::string(VARNO_SAMPLE_DIR) + "/disk1";
  const std::string disk2_ = std::string(VARNO_SAMPLE_DIR) + "/disk2";
};

TEST_F(MediaInstallTest, ImagesInstallAsTheDirectoriesDo) {
  const auto fromDirectories = Install("c-dirs", {"--drive", "A=" + disk1_, "--drive", "B=" + disk2_});
  ASSERT_FALSE(fromDirectories.empty());

  const std::string image1 = root_ / "disk1.img", image2 = root_ / "disk2.img";
  ASSERT_EQ(std::system(Kit("image '" + disk1_ + "' '" + image1 + "'").c_str()), 0);
  ASSERT_EQ(std::system(Kit("image '" + disk2_ + "' '" + image2 + "'").c_str()), 0);
  EXPECT_EQ(Install("c-floppies", {"--drive", "A=" + image1, "--drive", "B=" + image2}),
            fromDirectories);

  // Disk 2 not in any drive: its image is typed where the prompt asks.
  const std::string responses = root_ / "typed.response";
  WriteHostFile(responses,
                "dialog 100\n  type 100 \"" + image2 + "\"\n  press 1\ndialog 300\n  press 1\n");
  EXPECT_EQ(Install("c-typed", {"--drive", "A=" + image1}, responses), fromDirectories);

  if (!Have("genisoimage")) GTEST_SKIP() << "genisoimage is not installed: no CD image to try";
  const std::string cd = root_.Subdirectory("cd");
  // Both disks on one CD, with their files' times and modes.
  ASSERT_EQ(std::system(("cp -a '" + disk1_ + "/.' '" + disk2_ + "/.' '" + cd + "'").c_str()), 0);
  const std::string iso = root_ / "sample.iso";
  ASSERT_EQ(std::system(("genisoimage -quiet -input-charset utf-8 -R -J -o '" + iso + "' '" + cd + "'").c_str()), 0);
  EXPECT_EQ(Install("c-cd", {"--drive", "A=" + iso, "--drive", "B=" + iso}), fromDirectories);
}

// The first cluster of the root directory entry `name83` (11 bytes, as
// stored) of a 1440 KiB floppy image, whose root directory follows one
// reserved sector and two FATs of nine sectors; 0 when there is none.
unsigned FirstClusterOf(const std::string& image, const std::string& name83) {
  constexpr std::size_t kRoot = kFloppyRootOffset;
  for (std::size_t at = kRoot; at + 32 <= kRoot + 224 * 32 && at + 32 <= image.size(); at += 32) {
    if (image.compare(at, 11, name83) != 0) continue;
    return static_cast<unsigned char>(image[at + 26]) |
           static_cast<unsigned>(static_cast<unsigned char>(image[at + 27])) << 8;
  }
  return 0;
}

// A file whose clusters the image's FAT leads astray cannot be read: an
// unattended run gives up on the read question, and what it says names
// the file and why, where the question's own text names neither.
TEST_F(MediaInstallTest, ADamagedFileOnAnImageIsNamedWithTheReason) {
  const std::string product = root_.Subdirectory("damaged");
  WriteHostFile(product + "/VEVEDA2.INF", R"([setup]
PACKAGENAME,"Damaged 1.0"
CAPTIONNAME,Damaged
APPNAME,Damaged
RELEASESTRING,1.0
COPYRIGHTSTR,"(c) us"
[disks]
1,"A:\","Disk 1"
[directories]
0,"C:\DAMAGED"
[apps]
0,"R","0","","DATA.BIN","","","",2
)");
  WriteHostFile(product + "/DATA.BIN", std::string(1500, 'd'));
  const std::string image = root_ / "damaged.img";
  ASSERT_EQ(std::system(Kit("image '" + product + "' '" + image + "'").c_str()), 0);
  const std::string whole = ReadHostFile(image);
  const unsigned first = FirstClusterOf(whole, "DATA    BIN");
  ASSERT_GE(first, 2u);
  struct Case {
    const char* name;
    unsigned value;  // what the file's first cluster leads to
  } cases[] = {
      {"a chain that loops", first},
      {"a chain that runs past the end of the disk", 0xFEF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string damaged = whole;
    SetFloppyFat12(damaged, first, c.value);
    WriteHostFile(image, damaged);
    const std::string drive = root_.Subdirectory(std::string("c-") + c.name);
    const testing::ProgramResult r = testing::RunProgram(
        {VARNO_BINARY, "--frontend", "silent", "--verbose", "--source", "A:", "--drive",
         "A=" + image, "--drive", "C=" + drive},
        root_.path());
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.err.find("Install is unable to read file from your disk."), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("(reading A:\\DATA.BIN: damaged data on the disk)"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(drive + "/DAMAGED/DATA.BIN"));
  }
}

}  // namespace
}  // namespace varno
