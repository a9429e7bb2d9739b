// Names in the script's code page against the host's UTF-8 names: what a
// script names is found and created under its UTF-8 form, case-blind in
// the code page's letters too, on directory drives, on FAT images (whose
// names are in the code page) and below the start directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/posix_host.h"
#include "images/fat_image_writer.h"
#include "support/host_files.h"
#include "support/temp_directory.h"
#include "text/code_page.h"

namespace varno {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::WriteHostFile;

class CodePageNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "c");
    const Problem loaded850 = CodePage::Load(850, &cp850_);
    const Problem loaded866 = CodePage::Load(866, &cp866_);
    ASSERT_TRUE(cp850_ && cp866_) << loaded850.message() << loaded866.message();
  }
  DriveMap Drives() const {
    DriveMap map;
    map.Set(3, dir_ / "c");
    return map;
  }
  std::string OnC(const std::string& name) const { return dir_ / ("c/" + name); }

  testing::TempDirectory dir_;
  std::unique_ptr<CodePage> cp850_, cp866_;
};

TEST_F(CodePageNamesTest, ScriptNamesFindAndMakeTheirUtf8Names) {
  WriteHostFile(OnC("M\xC3\x9CSIK.TXT"), "music");                     // MÜSIK.TXT
  WriteHostFile(OnC("\xD0\x9F\xD0\xA0\xD0\x9E\xD0\x93.TXT"), "prog");  // ПРОГ.TXT
  struct Case {
    const CodePage* page;
    const char* name;   // as the script writes it
    const char* found;  // its content; null: not found
  } cases[] = {
      {cp850_.get(), "C:\\m\x81sik.txt", "music"},          // ü finds Ü
      {cp850_.get(), "C:\\M\x9ASIK.TXT", "music"},          // Ü itself
      {cp850_.get(), "C:\\MUSIK.TXT", nullptr},             // no letter stands for another
      {cp866_.get(), "C:\\\xAF\xE0\xAE\xA3.txt", "prog"},   // прог finds ПРОГ
      {cp850_.get(), "C:\\\xAF\xE0\xAE\xA3.txt", nullptr},  // the same bytes in 850 are others
  };
  for (const Case& c : cases) {
    PosixHost host(Drives());
    host.SetCodePage(*c.page);
    int handle = -1;
    const HostError e = host.Open(c.name, OpenMode::kReadOnly, &handle);
    if (!c.found) {
      EXPECT_EQ(e, HostError::kFileNotFound) << c.name;
      continue;
    }
    ASSERT_EQ(e, HostError::kNone) << c.name;
    char buffer[16];
    std::size_t done = 0;
    ASSERT_EQ(host.Read(handle, buffer, sizeof buffer, &done), HostError::kNone);
    EXPECT_EQ(std::string(buffer, done), c.found) << c.name;
    host.Close(handle);
  }

  // A new name is made in UTF-8, and a directory chain too.
  PosixHost host(Drives());
  host.SetCodePage(*cp850_);
  ASSERT_EQ(host.CreateDirectory("C:\\V\x94GEL"), HostError::kNone);  // VöGEL
  int handle = -1;
  ASSERT_EQ(host.Open("C:\\v\x99gel\\Gr\x81n.txt", OpenMode::kCreateOrReplace, &handle),
            HostError::kNone);
  host.Close(handle);
  EXPECT_TRUE(fs::is_regular_file(OnC("V\xC3\xB6GEL/Gr\xC3\xBCn.txt")));
  std::string hostPath;
  ASSERT_EQ(host.HostPath("C:\\V\x94GEL\\GR\x81N.TXT", &hostPath), HostError::kNone);
  EXPECT_EQ(hostPath, OnC("V\xC3\xB6GEL/Gr\xC3\xBCn.txt"));
}

TEST_F(CodePageNamesTest, AFloppysNamesAreReadInTheCodePage) {
  std::vector<FatImageFile> tree{FatImageFile{"MUSIK.TXT", false, "music", 0, false, {}}};
  std::string image;
  const Problem built = BuildFatImage(tree, FatImageOptions{}, &image);
  ASSERT_TRUE(built.ok()) << built.message();
  // The name as a machine in code page 850 writes it: "MÜSIK   TXT".
  const std::size_t entry = 19 * 512;
  ASSERT_EQ(image.substr(entry, 11), "MUSIK   TXT");
  image[entry + 1] = '\x9A';
  const std::string path = dir_ / "disk.img";
  WriteHostFile(path, image);
  DriveMap drives = Drives();
  drives.SetImage(1, path);
  PosixHost host(drives);
  host.SetCodePage(*cp850_);
  EXPECT_TRUE(host.IsFile("A:\\m\x81sik.txt"));
  EXPECT_TRUE(host.IsFile("A:\\M\x9ASIK.TXT"));
  EXPECT_FALSE(host.IsFile("A:\\MUSIK.TXT"));
}

TEST_F(CodePageNamesTest, TheStartDirectoryIsNamedInTheCodePage) {
  fs::create_directories(
      OnC("PROG/\xC3\x9C"
          "BER"));  // ÜBER
  PosixHost host(Drives());
  host.SetCodePage(*cp850_);
  ASSERT_EQ(host.SetStartDirectory(OnC("PROG/\xC3\x9C"
                                       "BER")),
            HostError::kNone);
  EXPECT_EQ(host.DefaultDrive(), 3);
  std::string current;
  ASSERT_EQ(host.CurrentDirectory(3, &current), HostError::kNone);
  EXPECT_EQ(current,
            "PROG\\\x9A"
            "BER");

  // A name the code page cannot write: the directory stands for the drive.
  fs::create_directories(OnC("\xD0\x96"));  // Ж
  WriteHostFile(OnC("\xD0\x96/HERE.TXT"), "here");
  ASSERT_EQ(host.SetStartDirectory(OnC("\xD0\x96")), HostError::kNone);
  EXPECT_EQ(host.DefaultDrive(), 0);
  EXPECT_TRUE(host.IsFile("HERE.TXT"));
}

}  // namespace
}  // namespace varno
