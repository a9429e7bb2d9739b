/*
 * Checks the FAT floppy image writer by building images and reading them back by other means.
 * Trees made in memory go through TryBuild to BuildFatImage; trees on disk go through ReadHostTree
 * or BuildFatImageOfDirectory. Successful images are reopened with OpenFat, and CollectTree turns
 * the volume into a map from path to content that must equal the flattened input. Refusals are
 * compared by message, mostly word for word, so rewording an error means changing it here too. The
 * last group hands images to fsck.fat and mtools, and is skipped where those are not installed.
 */
#include "images/fat_image_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "images/fat_format.h"
#include "images/fat_volume.h"
#include "support/fat_tools.h"
#include "support/host_files.h"
#include "support/image_tree.h"
#include "support/temp_directory.h"
#include "writer_tree.h"

namespace varno {
namespace {

using testing::Noise;
using testing::ReadHostFile;
using testing::TempDirectory;
using testing::Dir;
using testing::File;
using testing::Flatten;
using testing::kSomeTime;

// Sets access and modification time alike, to a whole second. A failing ASSERT leaves only this
// helper: the calling test is marked failed but runs on.
void SetModified(const std::string& path, std::time_t when) {
  timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The layouts that go wrong most easily: an empty file (no cluster), a
// file of exactly one cluster and one a byte over, nested directories,
// and a directory of more entries than one cluster holds.
std::vector<FatImageFile> SampleTree(std::size_t clusterBytes) {
  // With "." and ".." the 40 files make 42 entries of 32 bytes, 1344 bytes: three clusters of 512
  // or two of 1024, so the directory needs a chain for each cluster size in kFormats.
  std::vector<FatImageFile> many;
  for (int i = 0; i < 40; ++i) {
    many.push_back(File("F" + std::to_string(i) + ".TXT", "file " + std::to_string(i)));
  }
  // The root holds no more than a few entries, to fit the smallest format. The two shifted times
  // are checked by the round trip: one second more must be lost, sixty more must survive.
  return {
      File("EMPTY.TXT", ""),
      File("ONE.BIN", Noise(clusterBytes, 1)),
      File("ONEPLUS.BIN", Noise(clusterBytes + 1, 2), kSomeTime + 1),  // odd second
      Dir("SUB", {File("A.TXT", "in a subdirectory\n"),
                  Dir("INNER", {File("DEEP.DAT", Noise(3000, 3))}, kSomeTime + 60)}),
      Dir("MANY", std::move(many)),
      File("NOEXT", "no extension"),
  };
}

// Wraps the three-argument overload, which fills a map it is given. The result has the shape that
// CollectTree and HostTree produce, so two trees can be compared with one EXPECT_EQ.
std::map<std::string, std::string> Flatten(const std::vector<FatImageFile>& files) {
  std::map<std::string, std::string> tree;
  Flatten(files, "", &tree);
  return tree;
}

// A directory's key ends in a slash and its value is empty, so an empty directory is listed and
// cannot be mistaken for an empty file. Names keep their case, so a comparison also catches a name
// that came back in another case.
std::map<std::string, std::string> HostTree(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    std::string path = std::filesystem::relative(item.path(), root).generic_string();
    tree[item.is_directory() ? path + "/" : path] =
        item.is_directory() ? "" : ReadHostFile(item.path().string());
  }
  return tree;
}

// One attempt at an image of `sizeKiB` with `label`: whether it was
// built, the image and the error.
struct Attempt {
  bool built;
  std::string image;
  std::string error;
};

// Judges nothing itself: Build and BuildError add the opposite expectations. Options other than
// size and label keep their defaults.
Attempt TryBuild(const std::vector<FatImageFile>& root, int sizeKiB, const std::string& label) {
  Attempt attempt;
  FatImageOptions options;
  options.sizeKiB = sizeKiB;
  options.volumeLabel = label;
  const Problem built = BuildFatImage(root, options, &attempt.image);
  attempt.built = built.ok();
  attempt.error = built.message();
  return attempt;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// build the caller still gets whatever the image string holds, so callers that index into it must
// check its size first.
std::string Build(const std::vector<FatImageFile>& root, int sizeKiB,
                  const std::string& label = "") {
  Attempt attempt = TryBuild(root, sizeKiB, label);
  EXPECT_TRUE(attempt.built) << attempt.error;
  return attempt.image;
}

// The counterpart of Build: success is the failure here, and the message is returned for the
// caller to compare.
std::string BuildError(const std::vector<FatImageFile>& root, int sizeKiB,
                       const std::string& label = "") {
  Attempt attempt = TryBuild(root, sizeKiB, label);
  EXPECT_FALSE(attempt.built);
  return attempt.error;
}

// Goes through unsigned bytes, since a plain char of 0x80 or more may be negative and would spoil
// the sum. There is no bounds check: at + 1 must lie inside the image.
std::uint32_t Field16(const std::string& image, std::size_t at) {
  return fat::Le16(reinterpret_cast<const std::uint8_t*>(image.data()) + at);
}

// DOS's formats: the media byte and the geometry a drive expects.
struct FormatCase {
  int sizeKiB;
  std::uint8_t media;
  int sectorsPerTrack;
  int heads;
  int tracks;
  // Sizes the sample files so that they fall on cluster boundaries. It is not itself compared with
  // the image.
  int clusterBytes;
};
// Sectors per track, heads and tracks must multiply to the size: for 360 KiB, 9 * 2 * 40 = 720
// sectors of 512 bytes. The media byte alone does not name a format: 720 and 1200 share 0xF9, 1440
// and 2880 share 0xF0.
constexpr FormatCase kFormats[] = {
    {160, 0xFE, 8, 1, 40, 512},    {180, 0xFC, 9, 1, 40, 512},
    {320, 0xFF, 8, 2, 40, 1024},   {360, 0xFD, 9, 2, 40, 1024},
    {720, 0xF9, 9, 2, 80, 1024},   {1200, 0xF9, 15, 2, 80, 512},
    {1440, 0xF0, 18, 2, 80, 512},  {2880, 0xF0, 36, 2, 80, 1024},
};

// Every size: the boot sector describes the standard format, and the
// reader gives back every name, byte and time (rounded down to even
// seconds, as FAT keeps them).
TEST(FatImageWriterTest, RoundTripsEveryFloppySizeThroughTheReader) {
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.sizeKiB);
    const std::vector<FatImageFile> tree = SampleTree(f.clusterBytes);
    const std::string image = Build(tree, f.sizeKiB);
    // An ASSERT, because the checks below index fixed offsets, which a short or empty image would
    // not have.
    ASSERT_EQ(image.size(), std::size_t(f.sizeKiB) * 1024);
    EXPECT_EQ(image.substr(fat::kOemName, 8), "VARNO   ");
    // Without the cast a media byte such as 0xF9 could be a negative char and would not equal the
    // unsigned value from the table.
    EXPECT_EQ(static_cast<std::uint8_t>(image[fat::kMedia]), f.media);
    // Byte 512 is the first after the one-sector boot area. FAT entry 0 carries the media byte in
    // its low eight bits, which FAT12 stores first.
    EXPECT_EQ(static_cast<std::uint8_t>(image[512]), f.media) << "the FAT starts with it";
    EXPECT_EQ(Field16(image, fat::kSectorsPerTrack), unsigned(f.sectorsPerTrack));
    EXPECT_EQ(Field16(image, fat::kHeads), unsigned(f.heads));
    // Even the largest format has 36 * 2 * 80 = 5760 sectors, so the count fits the 16-bit field.
    EXPECT_EQ(Field16(image, fat::kTotalSectors16),
              unsigned(f.sectorsPerTrack * f.heads * f.tracks));
    EXPECT_EQ(image.substr(fat::kBootSignature, 2), "\x55\xAA");

    std::string error;
    auto volume = OpenFat(ImageSourceFromMemory(image.data(), image.size()), &error);
    ASSERT_NE(volume, nullptr) << error;
    EXPECT_EQ(volume->Describe(), "FAT12, " + std::to_string(f.sizeKiB) + " KiB");
    std::map<std::string, std::string> read;
    std::map<std::string, std::time_t> times;
    CollectTree(*volume, volume->Root(), "", &read, &times);
    // Comparing whole maps catches an extra entry as well as a missing or changed one.
    EXPECT_EQ(read, Flatten(tree));
    EXPECT_EQ(times["ONE.BIN"], kSomeTime);
    // This file was given kSomeTime + 1; the stamp counts seconds in twos, so the odd second is
    // dropped.
    EXPECT_EQ(times["ONEPLUS.BIN"], kSomeTime);
    EXPECT_EQ(times["SUB/INNER/"], kSomeTime + 60);
  }
}

// FAT cannot hold times before 1980 or after 2107: they are clamped, not
// wrapped into some other year.
TEST(FatImageWriterTest, ClampsTimesToWhatFatHolds) {
  // Time 0 lies in 1970 and 9999999999 in 2286, one on either side of the range. The year field
  // has seven bits counted from 1980, hence the end in 2107, and the two-second steps make 58 the
  // last second.
  const std::string image =
      Build({File("OLD.TXT", "", 0), File("FUTURE.TXT", "", 9999999999)}, 1440);
  std::string error;
  auto volume = OpenFat(ImageSourceFromMemory(image.data(), image.size()), &error);
  ASSERT_NE(volume, nullptr);
  std::map<std::string, std::string> read;
  std::map<std::string, std::time_t> times;
  CollectTree(*volume, volume->Root(), "", &read, &times);
  EXPECT_EQ(times["OLD.TXT"], 315532800);      // 1980-01-01 00:00:00
  EXPECT_EQ(times["FUTURE.TXT"], 4354819198);  // 2107-12-31 23:59:58
}

// The cluster count is the limit: a tree that fills every cluster fits, a
// byte more does not, and the message tells how much would be needed.
TEST(FatImageWriterTest, FillsTheDiskExactlyAndRefusesOneByteMore) {
  // 160 KiB: 320 sectors less the boot sector, two 1-sector FATs and a
  // 4-sector root leave 313 clusters of 512 bytes.
  const std::string full = Noise(313 * 512, 4);
  const std::string image = Build({File("FULL.BIN", full)}, 160);
  std::string error;
  auto volume = OpenFat(ImageSourceFromMemory(image.data(), image.size()), &error);
  ASSERT_NE(volume, nullptr);
  std::map<std::string, std::string> read;
  CollectTree(*volume, volume->Root(), "", &read);
  EXPECT_EQ(read["FULL.BIN"], full);

  // One byte more takes a 314th cluster: 7 system sectors and 314 data sectors are 321, or 160.5
  // KiB, which the message rounds up to 161.
  EXPECT_EQ(BuildError({File("FULL.BIN", full + "!")}, 160),
            "the files do not fit a 160 KiB image: 161 KiB needed");
  // The same overflow from a host directory: the message then names the directory instead of "the
  // files", and the kind marks it as bad input.
  TempDirectory dir;
  dir.Write("FULL.BIN", full + "!");
  std::string ignored;
  FatImageOptions options;
  options.sizeKiB = 160;
  const Problem built = BuildFatImageOfDirectory(dir.path(), options, &ignored);
  EXPECT_EQ(built.kind(), Problem::Kind::kInvalidInput);
  EXPECT_EQ(built.message(), dir.path() + " does not fit a 160 KiB image: 161 KiB needed");
}

// The root directory has a fixed number of slots, and the label takes one.
TEST(FatImageWriterTest, RefusesMoreRootEntriesThanTheFormatHas) {
  // The files are empty and take no clusters, so only the number of root slots can be the limit.
  auto files = [](int count) {
    std::vector<FatImageFile> root;
    for (int i = 0; i < count; ++i) root.push_back(File("F" + std::to_string(i), ""));
    return root;
  };
  // Four root sectors of 512 bytes hold 64 entries of 32 bytes. Build itself fails the test if
  // either tree is refused, so its result is not needed.
  Build(files(64), 160);
  Build(files(63), 160, "LABEL");
  EXPECT_EQ(BuildError(files(65), 160),
            "the root directory of a 160 KiB image holds 64 entries, 65 are needed");
  EXPECT_EQ(BuildError(files(64), 160, "LABEL"),
            "the root directory of a 160 KiB image holds 64 entries, 65 are needed");
}

TEST(FatImageWriterTest, RefusesWhatNoFloppyCanHold) {
  EXPECT_EQ(BuildError({}, 1000),
            "1000 KiB is no floppy size (160, 180, 320, 360, 720, 1200, 1440 or 2880)");
  // The name is refused for its lower case: unlike ReadHostTree, BuildFatImage does not fold
  // names. The message gives the DOS path down to the culprit.
  EXPECT_EQ(BuildError({Dir("SUB", {File("readme.txt", "")})}, 1440),
            "SUB\\readme.txt: not an upper-case 8.3 name");
  EXPECT_EQ(BuildError({File("A.TXT", ""), File("A.TXT", "")}, 1440),
            "A.TXT: the name appears twice");
  EXPECT_EQ(BuildError({}, 1440, "A LABEL TOO LONG"),
            "\"A LABEL TOO LONG\" cannot be a volume label (up to 11 characters of an 8.3 name)");
  EXPECT_EQ(BuildError({}, 1440, "BAD*LABEL"),
            "\"BAD*LABEL\" cannot be a volume label (up to 11 characters of an 8.3 name)");
  // Each pass wraps the tree so far in another directory, giving 33 levels around LEAF. Just the
  // start of the message is compared, enough to show that it begins with the nested path.
  std::vector<FatImageFile> deep = {File("LEAF", "")};
  for (int i = 0; i < 33; ++i) deep = {Dir("D", std::move(deep))};
  EXPECT_EQ(BuildError(deep, 1440).substr(0, 6), "D\\D\\D\\");
}

// Host names are UTF-8 and short names are code page bytes, so the 8 and 3 limits apply to
// different lengths: "caf" with an accented e is five bytes on the host and four in the short
// name, upper-cased to 0x90.
TEST(FatShortNameTest, UpperCasesAndRefusesWhatIsNot83) {
  struct Case {
    const char* host;
    const char* shortName;  // null: refused
  } cases[] = {
      {"readme.txt", "README.TXT"},
      {"A", "A"},
      {"12345678.123", "12345678.123"},
      {"tilde~1.$$$", "TILDE~1.$$$"},
      {"x{}'()@^_`.-!#", nullptr},  // a base of more than 8
      {"{}'()@^_.`-!", "{}'()@^_.`-!"},
      {"", nullptr},
      {".", nullptr},
      {"..", nullptr},
      {".profile", nullptr},
      {"name.", nullptr},
      {"123456789", nullptr},
      {"name.html", nullptr},
      {"a.b.c", nullptr},
      {"with space", nullptr},
      {"plus+sign", nullptr},
      {"semi;colon", nullptr},
      {"caf\xC3\xA9", "CAF\x90"},  // É in code page 850
      {"\xC3\xB5.txt", "\xE5.TXT"},  // Õ, stored as 0x05 in its entry
      {"\xD0\x96", nullptr},         // Ж is not in code page 850
      {"con", nullptr},         // DOS devices, with or without extension
      {"Con.txt", nullptr},
      {"nul.x", nullptr},
      {"com1", nullptr},
      {"lpt3.doc", nullptr},
      {"clock$", nullptr},
      {"com5", "COM5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    std::string shortName;
    // For a refused name only the return value counts; what is left in shortName is not checked.
    EXPECT_EQ(MakeShortName(c.host, CodePage::Default(), &shortName), c.shortName != nullptr);
    if (c.shortName != nullptr) {
      EXPECT_EQ(shortName, c.shortName);
    }
  }
}

// ---- Host directories -----------------------------------------------------

TEST(FatHostTreeTest, ReadsNamesSortedUpperCaseWithTimesAndContent) {
  TempDirectory dir;
  dir.Write("b.txt", "bee");
  dir.Write("A.TXT", "ay");
  dir.Write("sub/Inner.dat", "inner");
  // Writing a file creates the directories above it; removing it again leaves "empty" behind as a
  // directory without entries.
  dir.Write("sub/empty/.keep-out", "");
  std::filesystem::remove(dir / "sub/empty/.keep-out");
  // Must follow the write, which would set the time anew.
  SetModified(dir / "b.txt", kSomeTime);

  std::vector<FatImageFile> root;
  const Problem read = ReadHostTree(dir.path(), CodePage::Default(), &root);
  ASSERT_TRUE(read.ok()) << read.message();
  ASSERT_EQ(root.size(), 3u);
  EXPECT_EQ(root[0].name83, "A.TXT");
  EXPECT_EQ(root[1].name83, "B.TXT");
  EXPECT_EQ(root[1].content, "bee");
  EXPECT_EQ(root[1].modified, kSomeTime);
  EXPECT_EQ(root[2].name83, "SUB");
  ASSERT_TRUE(root[2].directory);
  ASSERT_EQ(root[2].children.size(), 2u);
  // The order is that of the upper-cased names. By the bytes of the host names, "Inner.dat" would
  // come before "empty".
  EXPECT_EQ(root[2].children[0].name83, "EMPTY");
  EXPECT_TRUE(root[2].children[0].directory);
  EXPECT_EQ(root[2].children[1].name83, "INNER.DAT");
  EXPECT_EQ(root[2].children[1].content, "inner");
}

// Accented host names become the code page's bytes and read back so, a
// first byte 0xE5 too (which the entry stores as 0x05).
TEST(FatHostTreeTest, AccentedNamesRoundTripInTheCodePage) {
  TempDirectory dir;
  dir.Write("m\xC3\xBCsik.txt", "music");  // müsik.txt
  dir.Write("\xC3\x95L.DAT", "oil");       // ÕL.DAT
  FatImageOptions options;
  std::string image, error;
  const Problem built = BuildFatImageOfDirectory(dir.path(), options, &image);
  ASSERT_TRUE(built.ok()) << built.message();
  auto volume = OpenFat(ImageSourceFromMemory(image.data(), image.size()), &error);
  ASSERT_NE(volume, nullptr) << error;
  std::map<std::string, std::string> read;
  CollectTree(*volume, volume->Root(), "", &read);
  // The keys are code page 850 bytes, not UTF-8: the reader hands names back as they are stored,
  // except that 0x05 has become 0xE5 again.
  EXPECT_EQ(read, (std::map<std::string, std::string>{{"M\x9ASIK.TXT", "music"},
                                                      {"\xE5L.DAT", "oil"}}));

  std::unique_ptr<CodePage> cp437;
  const Problem loaded = CodePage::Load(437, &cp437);
  ASSERT_TRUE(cp437) << loaded.message();
  // The options hold a plain pointer, so cp437 must outlive the build. The other name's accented
  // letter does exist in code page 437, which leaves the capital O with tilde as the reason for
  // refusal.
  options.codePage = cp437.get();  // which has no Õ
  const Problem refused = BuildFatImageOfDirectory(dir.path(), options, &image);
  EXPECT_FALSE(refused.ok());
  EXPECT_NE(refused.message().find("code page 437"), std::string::npos) << refused.message();
}

// What a host directory may hold that no floppy can: each is refused with
// the path of the culprit, never skipped or followed.
TEST(FatHostTreeTest, RefusesLinksSpecialFilesAndNamesThatAreNot83) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table may capture nothing; each gets the
    // fresh directory as its argument and puts its culprit below src.
    void (*make)(const TempDirectory&);
    const char* culprit;  // below the directory
    const char* reason;
  } cases[] = {
      {"link to a file",
       [](const TempDirectory& d) {
         d.Write("real.txt", "x");
         symlink("real.txt", (d / "src/LINK.TXT").c_str());
       },
       "/LINK.TXT", ": a symbolic link (only files and directories go into an image)"},
      {"link to a directory leading out",
       [](const TempDirectory& d) { symlink("/etc", (d / "src/ETC").c_str()); }, "/ETC",
       ": a symbolic link (only files and directories go into an image)"},
      {"named pipe", [](const TempDirectory& d) { mkfifo((d / "src/PIPE").c_str(), 0600); },
       "/PIPE", ": not a regular file or a directory"},
      {"long name", [](const TempDirectory& d) { d.Write("src/sub/LongFileName.txt", ""); },
       "/sub/LongFileName.txt", ": not an 8.3 name"},
      {"dot file", [](const TempDirectory& d) { d.Write("src/.hidden", ""); }, "/.hidden",
       ": not an 8.3 name"},
      {"two dots", [](const TempDirectory& d) { d.Write("src/a.tar.gz", ""); }, "/a.tar.gz",
       ": not an 8.3 name"},
      {"the same name in two cases",
       [](const TempDirectory& d) {
         // Needs a host file system that tells case apart; otherwise the second write would
         // replace the first file and there would be no clash.
         d.Write("src/read.me", "");
         d.Write("src/READ.ME", "");
       },
       "/READ.ME and read.me", ": both would be READ.ME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory dir;
    std::filesystem::create_directory(dir / "src");
    c.make(dir);
    std::vector<FatImageFile> root;
    const Problem read = ReadHostTree(dir / "src", CodePage::Default(), &root);
    EXPECT_EQ(read.kind(), Problem::Kind::kInvalidInput);
    // Searching backwards from position 0 can match only there, so this tests for a prefix and
    // lets the message go on after the reason.
    EXPECT_EQ(read.message().rfind(dir / "src" + c.culprit + c.reason, 0), 0u) << read.message();
    // A refused tree must leave nothing half-read for a caller to use.
    EXPECT_TRUE(root.empty());
  }
}

TEST(FatHostTreeTest, RefusesTreesNoImageHolds) {
  TempDirectory dir;
  std::string deep = "src";
  // Makes 33 directories below src, one more than the limit. The error names the deepest
  // directory, not the file in it.
  for (int i = 0; i < 33; ++i) deep += "/D";
  dir.Write(deep + "/LEAF", "");
  std::vector<FatImageFile> root;
  Problem read = ReadHostTree(dir / "src", CodePage::Default(), &root);
  EXPECT_FALSE(read.ok());
  EXPECT_EQ(read.message(), dir / deep + ": directories nested deeper than 32");

  TempDirectory big;
  // One KiB more than the largest format, so the tree is refused whatever image size might be
  // chosen.
  big.Write("src/HUGE.BIN", std::string(2881 * 1024, 'x'));
  read = ReadHostTree(big / "src", CodePage::Default(), &root);
  EXPECT_EQ(read.kind(), Problem::Kind::kInvalidInput);
  EXPECT_EQ(read.message(),
            big / "src: more than 2880 KiB of files, more than the largest image holds");
  FatImageOptions options;
  std::string image;
  read = BuildFatImageOfDirectory(big / "src", options, &image);
  EXPECT_FALSE(read.ok());
  // The same refusal through the image builder, worded for the chosen size, here the default of
  // 1440 KiB. Reading stopped at the limit, so the message can say only "more than".
  EXPECT_EQ(read.message(), big / "src does not fit a 1440 KiB image: more than 2880 KiB needed");
  read = ReadHostTree(dir / "missing", CodePage::Default(), &root);
  EXPECT_EQ(read.kind(), Problem::Kind::kNotFound);
  EXPECT_EQ(read.message(), dir / "missing: No such file or directory");
}

// ---- What other tools make of the images --------------------------------

class FatToolsTest : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running. This goes for each test of the fixture,
  // SameTreeSameBytes included, though that one runs no tool.
  void SetUp() override {
    if (!HaveTools({"fsck.fat", "mdir", "mcopy"})) {
      GTEST_SKIP() << "dosfstools and mtools are needed (apt-get install dosfstools mtools)";
    }
  }
  TempDirectory dir_;
};

// fsck.fat checks every structure (BPB, both FATs, chains, sizes, "." and
// ".." entries, the label); mtools lists the image and copies every file
// back out unchanged.
TEST_F(FatToolsTest, FsckAcceptsAndMtoolsReadsEveryImage) {
  for (const FormatCase& f : kFormats) {
    for (const char* label : {"", "VARNO DISK"}) {
      SCOPED_TRACE(std::to_string(f.sizeKiB) + " KiB, label \"" + label + "\"");
      const std::vector<FatImageFile> tree = SampleTree(f.clusterBytes);
      const std::string path = dir_ / "disk.img";
      // The temporary stream is closed at the end of this statement, so the whole image is on disk
      // before fsck.fat opens it. Opening it truncates the image of the round before.
      std::ofstream(path, std::ios::binary) << Build(tree, f.sizeKiB, label);

      // With -n fsck.fat changes nothing, so mtools afterwards sees the image just as it was
      // written.
      ToolRun fsck = RunTool("fsck.fat -n " + ShellWord(path));
      EXPECT_EQ(fsck.status, 0) << fsck.output;
      // Searches the text as well, so that a reported difference fails the test even if the exit
      // status is 0.
      EXPECT_EQ(fsck.output.find("differ"), std::string::npos) << fsck.output;

      ToolRun mdir = RunTool("mdir -i " + ShellWord(path) + " ::");
      EXPECT_EQ(mdir.status, 0) << mdir.output;
      // mdir pads the base name to eight characters and puts a space before the extension: seven
      // letters give two spaces.
      EXPECT_NE(mdir.output.find("ONEPLUS  BIN"), std::string::npos) << mdir.output;
      EXPECT_NE(mdir.output.find(*label ? "Volume in drive : is VARNO DISK"
                                        : "Volume in drive : has no label"),
                std::string::npos)
          << mdir.output;

      // Emptied for each round, since files left from the one before would appear in HostTree.
      const std::string out = dir_ / "out";
      std::filesystem::remove_all(out);
      std::filesystem::create_directory(out);
      // The quotes keep the shell from expanding the star, which mcopy must match inside the
      // image. -s takes subdirectories along and -n suppresses questions about overwriting.
      ToolRun copy = RunTool("mcopy -s -n -i " + ShellWord(path) + " '::*' " + ShellWord(out));
      EXPECT_EQ(copy.status, 0) << copy.output;
      EXPECT_EQ(HostTree(out), Flatten(tree));
    }
  }
}

// The same directory gives the same bytes; a change of one byte gives
// another image, with another serial number.
TEST_F(FatToolsTest, SameTreeSameBytes) {
  dir_.Write("src/A.TXT", "alpha");
  dir_.Write("src/SUB/B.TXT", "beta");
  // Modification times go into the image, the directory's too, so they are pinned to make the
  // result depend on nothing but names and contents. SUB is stamped after B.TXT was created in it,
  // which changes its time.
  for (const char* path : {"src/A.TXT", "src/SUB/B.TXT", "src/SUB"}) {
    SetModified(dir_ / path, kSomeTime);
  }
  FatImageOptions options;
  std::string first;
  std::string second;
  ASSERT_TRUE(BuildFatImageOfDirectory(dir_ / "src", options, &first).ok());
  ASSERT_TRUE(BuildFatImageOfDirectory(dir_ / "src", options, &second).ok());
  // A plain comparison in EXPECT_TRUE keeps a failure from printing two whole images.
  EXPECT_TRUE(first == second);

  // The new content has the old length and gets the old time back, so one content byte is the only
  // difference. The serial number must therefore depend on what the files contain, not just on
  // names, sizes and times.
  dir_.Write("src/A.TXT", "alphA");
  SetModified(dir_ / "src/A.TXT", kSomeTime);
  std::string changed;
  ASSERT_TRUE(BuildFatImageOfDirectory(dir_ / "src", options, &changed).ok());
  EXPECT_FALSE(changed == first);
  EXPECT_NE(changed.substr(fat::kVolumeSerial, 4), first.substr(fat::kVolumeSerial, 4));
}

}  // namespace
}  // namespace varno
