// Drives that are disk images, seen through the host: files read as from a
// directory, nothing can be written, and damage in the image is an error
// for the file it touches, never a hang.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/drive_map.h"
#include "host/posix_host.h"
#include "images/fat_image_writer.h"
#include "support/floppy_layout.h"
#include "support/host_files.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

// A 1440 KiB floppy holding README.TXT (two clusters), LOOP.TXT and
// SUB\DEEP.TXT, in that order.
std::string Floppy() {
  // With 512-byte clusters, the 1500 bytes of LOOP.TXT take three clusters, so its chain has two
  // links to damage. Its fifth value makes it read-only, which the attribute test looks for.
  std::vector<FatImageFile> root;
  root.push_back(FatImageFile{"README.TXT", false, std::string(700, 'r'), 0, false, {}});
  root.push_back(FatImageFile{"LOOP.TXT", false, std::string(1500, 'l'), 0, true, {}});
  FatImageFile sub{"SUB", true, "", 0, false, {}};
  sub.children.push_back(FatImageFile{"DEEP.TXT", false, "deep", 0, false, {}});
  root.push_back(sub);
  std::string image;
  const Problem built = BuildFatImage(root, FatImageOptions{}, &image);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns a string.
  EXPECT_TRUE(built.ok()) << built.message();
  return image;
}

// Reads the start cluster from a 32-byte root entry, where it lies at offset 26, low byte first.
// Entry 1, LOOP.TXT, thus has it 58 bytes into the root directory. The casts to unsigned char keep
// a byte above 0x7F from being sign-extended into the other half.
std::uint16_t FirstCluster(const std::string& image, int rootEntry) {
  const std::size_t at = kFloppyRootOffset + 32 * static_cast<std::size_t>(rootEntry) + 26;
  return static_cast<std::uint16_t>(static_cast<unsigned char>(image[at]) |
                                    static_cast<unsigned char>(image[at + 1]) << 8);
}

// Each test calls Map first, since host_ is empty until then. Map may be called again with another
// image: it rewrites the file and builds a new host, so no state of the earlier host carries over.
class ImageDriveTest : public ::testing::Test {
 protected:
  // Maps A: to `image`, written beside a real drive C:.
  void Map(const std::string& image) {
    imagePath_ = dir_.path() + "/disk1.img";
    testing::WriteHostFile(imagePath_, image);
    std::filesystem::create_directories(dir_.path() + "/c");
    DriveMap drives;
    // The image goes through the option parser, which has to recognise it as an image, while drive
    // C is set directly.
    ASSERT_EQ(ApplyDriveOption("A=" + imagePath_, "/", drives).message(), "");
    drives.Set(3, dir_.path() + "/c");
    host_ = std::make_unique<PosixHost>(drives);
  }

  // The whole file, or the error that stopped reading it.
  HostError ReadWhole(const std::string& path, std::string* content) {
    int handle = -1;
    // When the open fails, content is left untouched; it is cleared only once there is a file to
    // read.
    if (HostError e = host_->Open(path, OpenMode::kReadOnly, &handle); e != HostError::kNone)
      return e;
    content->clear();
    char buffer[512];
    HostError result = HostError::kNone;
    for (;;) {
      std::size_t done = 0;
      result = host_->Read(handle, buffer, sizeof buffer, &done);
      // No error and no bytes means the end of the file. On an error, the bytes read so far stay
      // in content, which lets the damage test check how much came through.
      if (result != HostError::kNone || done == 0) break;
      content->append(buffer, done);
    }
    // Reached after a failed read too, so the handle does not leak; the result of the read is what
    // gets returned.
    host_->Close(handle);
    return result;
  }

  // Declared before host_ and so destroyed after it: the host lets go of its files before the
  // directory goes.
  testing::TempDirectory dir_;
  std::string imagePath_;
  std::unique_ptr<PosixHost> host_;
};

TEST_F(ImageDriveTest, ReadsFilesCaseBlindWithTheirAttributes) {
  Map(Floppy());
  std::string content;
  ASSERT_EQ(ReadWhole("A:\\readme.txt", &content), HostError::kNone);
  EXPECT_EQ(content, std::string(700, 'r'));
  ASSERT_EQ(ReadWhole("a:\\Sub\\Deep.Txt", &content), HostError::kNone);
  EXPECT_EQ(content, "deep");

  FileStatus3 info;
  ASSERT_EQ(host_->QueryPathInfo("A:\\LOOP.TXT", &info), HostError::kNone);
  EXPECT_EQ(info.fileSize, 1500u);
  EXPECT_TRUE(info.attributes & kAttrReadOnly);
  ASSERT_EQ(host_->QueryPathInfo("A:\\README.TXT", &info), HostError::kNone);
  EXPECT_FALSE(info.attributes & kAttrReadOnly);
  EXPECT_TRUE(host_->IsDirectory("A:\\SUB"));
  // A missing last name is a missing file, but a file used as a directory, as in the next check,
  // is a missing path.
  EXPECT_EQ(host_->QueryPathInfo("A:\\NONE.TXT", &info), HostError::kFileNotFound);
  EXPECT_EQ(host_->QueryPathInfo("A:\\README.TXT\\X", &info), HostError::kPathNotFound);

  // A copy from the image to a directory drive goes through the caller.
  int from = -1, to = -1;
  ASSERT_EQ(host_->Open("A:\\SUB\\DEEP.TXT", OpenMode::kReadOnly, &from), HostError::kNone);
  ASSERT_EQ(host_->Open("C:\\DEEP.TXT", OpenMode::kCreateOrReplace, &to), HostError::kNone);
  char buffer[16];
  std::size_t done = 0, written = 0;
  // Starting at offset 1 of "deep" leaves three bytes, so done is 3 and the copy holds "eep".
  ASSERT_EQ(host_->ReadAt(from, 1, buffer, sizeof buffer, &done), HostError::kNone);
  ASSERT_EQ(host_->Write(to, buffer, done, &written), HostError::kNone);
  host_->Close(from);
  host_->Close(to);
  EXPECT_EQ(testing::ReadHostFile(dir_.path() + "/c/DEEP.TXT"), "eep");
}

// Forgetting the media (a disk prompt does) lets go of the image for new
// lookups; a file already open on it keeps reading what it read.
TEST_F(ImageDriveTest, AnOpenFileOutlivesForgettingTheMedia) {
  Map(Floppy());
  int handle = -1;
  ASSERT_EQ(host_->Open("A:\\README.TXT", OpenMode::kReadOnly, &handle), HostError::kNone);
  host_->ForgetMedia();
  // Larger than the 700 bytes of the file, so a single read returns all of it and done gives its
  // length.
  char buffer[800];
  std::size_t done = 0;
  ASSERT_EQ(host_->ReadAt(handle, 0, buffer, sizeof buffer, &done), HostError::kNone);
  EXPECT_EQ(std::string(buffer, done), std::string(700, 'r'));
  EXPECT_EQ(host_->Close(handle), HostError::kNone);
  FileStatus3 info;
  // Forgetting does not unmap the drive: a new lookup by path still finds the image's files.
  EXPECT_EQ(host_->QueryPathInfo("A:\\SUB\\DEEP.TXT", &info), HostError::kNone);
}

TEST_F(ImageDriveTest, NothingOnTheImageCanBeChanged) {
  const std::string image = Floppy();
  Map(image);
  int handle = -1;
  std::string temporary;
  EXPECT_EQ(host_->Open("A:\\NEW.TXT", OpenMode::kCreateOrReplace, &handle),
            HostError::kWriteProtect);
  EXPECT_EQ(host_->Open("A:\\README.TXT", OpenMode::kCreateOrReplace, &handle),
            HostError::kWriteProtect);
  // Refused at the open, although the file exists and nothing has been written yet; only kReadOnly
  // gets a handle.
  EXPECT_EQ(host_->Open("A:\\README.TXT", OpenMode::kExisting, &handle), HostError::kWriteProtect);
  EXPECT_EQ(host_->Delete("A:\\README.TXT"), HostError::kWriteProtect);
  EXPECT_EQ(host_->Rename("A:\\README.TXT", "A:\\OTHER.TXT"), HostError::kWriteProtect);
  EXPECT_EQ(host_->CreateDirectory("A:\\DIR"), HostError::kWriteProtect);
  EXPECT_EQ(host_->CreateTemporary("A:\\X.TXT", &handle, &temporary), HostError::kWriteProtect);
  // Only failure is required here, not a particular error.
  EXPECT_NE(host_->ReplaceFile("A:\\QV.INI", "[a]\n"), HostError::kNone);

  ASSERT_EQ(host_->Open("A:\\README.TXT", OpenMode::kReadOnly, &handle), HostError::kNone);
  std::size_t written = 0;
  // A handle that opened properly still refuses writes, so protection does not rest on the open
  // mode check alone.
  EXPECT_EQ(host_->Write(handle, "x", 1, &written), HostError::kWriteProtect);
  host_->Close(handle);

  // Starts at 1 so that the zero below must have come from the call.
  std::uint64_t free = 1;
  ASSERT_EQ(host_->FreeSpace(1, &free), HostError::kNone);
  EXPECT_EQ(free, 0u);
  // The host file is compared byte for byte, which catches a call that reported an error but
  // changed something first.
  EXPECT_EQ(testing::ReadHostFile(imagePath_), image);
}

// Each case changes one FAT entry of LOOP.TXT in a fresh copy of the image, then expects that file
// to fail and README.TXT to read in full. In the first case the chain runs loop, loop + 1, loop
// again. Stopping at the file size would give 1500 plausible bytes, so the error shows that the
// chain itself is checked.
TEST_F(ImageDriveTest, DamageFailsOnlyTheFileItTouches) {
  std::string image = Floppy();
  const unsigned loop = FirstCluster(image, 1);
  // Clusters 0 and 1 do not exist as data on a FAT disk; numbering starts at 2.
  ASSERT_GE(loop, 2u);
  // 0xFEF is 4079, an ordinary cluster number below the end marks, which start at 0xFF8, but past
  // the last cluster of a 1440 KiB floppy, 2848. Zero marks a free cluster.
  struct Case {
    const char* what;
    unsigned cluster, value;
  } cases[] = {
      {"a chain that loops back on itself", loop + 1, loop},
      {"a chain that runs past the end of the disk", loop, 0xFEF},
      {"a free cluster in the chain", loop + 1, 0},
  };
  for (const Case& c : cases) {
    std::string damaged = image;
    SetFloppyFat12(damaged, c.cluster, c.value);
    Map(damaged);
    std::string content;
    EXPECT_NE(ReadWhole("A:\\LOOP.TXT", &content), HostError::kNone) << c.what;
    EXPECT_LE(content.size(), 1500u) << c.what;
    ASSERT_EQ(ReadWhole("A:\\README.TXT", &content), HostError::kNone) << c.what;
    EXPECT_EQ(content, std::string(700, 'r')) << c.what;
  }

  // A directory that points outside the disk: its files cannot be found,
  // the others still can.
  std::string damaged = image;
  // SUB is root entry 2. The two bytes, low one first, make its start cluster 0x0FF0, or 4080,
  // again beyond the disk.
  const std::size_t subEntry = kFloppyRootOffset + 2 * 32 + 26;
  damaged[subEntry] = '\xF0';
  damaged[subEntry + 1] = '\x0F';
  Map(damaged);
  std::string content;
  EXPECT_NE(ReadWhole("A:\\SUB\\DEEP.TXT", &content), HostError::kNone);
  EXPECT_EQ(ReadWhole("A:\\README.TXT", &content), HostError::kNone);
}

// Bad images are refused when the drive is mapped, not at the first read. The cut floppy keeps its
// boot sector but has only 4096 of its bytes, and its message must name the file; the text has
// nothing of an image in it.
TEST_F(ImageDriveTest, ABadImageIsRefusedWithItsReason) {
  testing::TempDirectory dir;
  struct Case {
    const char* what;
    std::string bytes;
    const char* said;  // part of the message
  } cases[] = {
      {"a truncated floppy", Floppy().substr(0, 4096), "disk1.img"},
      {"text", std::string(4096, 'x'), "neither a directory nor a disk image"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.path() + "/disk1.img";
    testing::WriteHostFile(path, c.bytes);
    DriveMap drives;
    const std::string said = ApplyDriveOption("A=" + path, "/", drives).message();
    EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
    // The refusal must also leave drive A without an image.
    EXPECT_FALSE(drives.IsImage(1)) << c.what;
  }
}

}  // namespace
}  // namespace varno
