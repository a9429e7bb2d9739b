/*
 * Checks the ISO 9660 reader against images that the genisoimage program makes during the test,
 * both whole and after they are cut or patched. A test first fills the source tree with Put, then
 * calls MakeImage, and opens the result through Open, or through OpenIsoFile where a refusal is
 * allowed. List, Child, Find and ReadWhole then go through the volume's own ListDirectory and
 * Read, so names, times, sizes and contents are seen as a caller sees them. Without genisoimage
 * the tests are skipped.
 */
#include "images/iso_volume.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "support/host_files.h"
#include "support/temp_directory.h"

// POSIX leaves this declaration to the program; MakeImage copies the variables from it for its
// child process.
extern char** environ;

namespace varno {
namespace {

namespace fs = std::filesystem;

// 2001-02-03 04:05:06 UTC. Images are made with TZ set east of GMT, so the
// recording times carry an offset that the reader has to apply.
constexpr std::time_t kStamp = 981173106;
// Kolkata is 5:30 ahead of UTC, so kStamp is 09:35:06 there. A reader that ignored the recorded
// offset would be 19800 seconds late.
constexpr const char* kImageTimeZone = "TZ=Asia/Kolkata";
constexpr std::size_t kSectorSize = 2048;

// The image file at `path` as a volume, as an image drive opens it.
std::unique_ptr<ImageVolume> OpenIsoFile(const fs::path& path, std::string* error) {
  // The result stays null unless OpenIsoVolume fills it, so callers test the pointer. `error` may
  // be null when the reason does not matter.
  std::unique_ptr<ImageSource> source;
  std::unique_ptr<ImageVolume> volume;
  Problem problem = ImageSourceFromFile(path.string(), &source);
  // The second step runs only if the first succeeded, so `problem` keeps the message of the step
  // that failed.
  if (problem.ok()) problem = OpenIsoVolume(std::move(source), &volume);
  if (error != nullptr) *error = problem.message();
  return volume;
}

// Past what one directory record holds, so that Rock Ridge continues the
// name in a continuation area; Joliet keeps the first 64 characters.
const std::string kLongName =
    "A long name with Mixed Case that Rock Ridge keeps whole, well past the sixty-four "
    "characters of Joliet and on past what one directory record can hold, so that it "
    "goes on in a continuation area";

// Returns the first executable match in PATH order, or an empty string when there is none, which
// SetUp takes as the sign to skip. Empty PATH elements are passed over.
std::string FindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::string candidate = dir + "/" + name;
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // anyone opens it by path.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::uint32_t Le32At(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // Starts from the highest byte. Without the cast to unsigned, a byte such as 0xff would be
  // sign-extended and overwrite the bits above it.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// Writes `value` both ways (little-endian, then big-endian), as ISO 9660
// stores its numbers.
void PutBothEndian32(std::string* bytes, std::size_t at, std::uint32_t value) {
  // Fills eight bytes from `at`, which must all lie within the string: 0x7ffffff0 becomes f0 ff ff
  // 7f, then 7f ff ff f0.
  for (int i = 0; i < 4; ++i) {
    (*bytes)[at + i] = static_cast<char>(value >> (8 * i));
    (*bytes)[at + 7 - i] = static_cast<char>(value >> (8 * i));
  }
}

// Sorting takes the order of the records out of the comparison; it goes by byte value, so capitals
// come before small letters.
std::vector<std::string> SortedNames(const std::vector<ImageEntry>& entries) {
  std::vector<std::string> names;
  for (const ImageEntry& entry : entries) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

// A failed listing is recorded as a test failure but does not stop the test; the caller gets
// whatever entries were filled in.
std::vector<ImageEntry> List(ImageVolume& volume, const ImageEntry& directory) {
  std::vector<ImageEntry> entries;
  EXPECT_EQ(volume.ListDirectory(directory, &entries), ImageError::kNone) << directory.name;
  return entries;
}

// Matches the name exactly, case included, and gives no value when it is absent. The directory is
// listed anew on each call.
std::optional<ImageEntry> Child(ImageVolume& volume, const ImageEntry& directory,
                                const std::string& name) {
  for (const ImageEntry& entry : List(volume, directory)) {
    if (entry.name == name) return entry;
  }
  return std::nullopt;
}

// Walks a '/'-separated path from the root.
std::optional<ImageEntry> Find(ImageVolume& volume, const std::string& path) {
  // A missing component leaves `entry` without a value, which ends the loop before the next name
  // is looked up. An empty path gives the root.
  std::optional<ImageEntry> entry = volume.Root();
  std::stringstream names(path);
  for (std::string name; entry && std::getline(names, name, '/');) {
    entry = Child(volume, *entry, name);
  }
  return entry;
}

// Asks for the next bytes at the offset reached so far, so a short read is simply continued. The
// end of the file is a successful read of 0 bytes, hence `chunk` must not be 0. On an error, what
// was read until then is returned.
std::string ReadWhole(ImageVolume& volume, const ImageEntry& file, std::size_t chunk) {
  std::string bytes;
  std::vector<char> buffer(chunk);
  for (;;) {
    std::size_t done = 0;
    ImageError error = volume.Read(file, bytes.size(), buffer.data(), chunk, &done);
    EXPECT_EQ(error, ImageError::kNone) << ImageErrorName(error);
    if (error != ImageError::kNone || done == 0) return bytes;
    bytes.append(buffer.data(), done);
  }
}

// Gives each test its own directory, with the source tree in it and the images beside the tree.
class IsoVolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    genisoimage_ = FindProgram("genisoimage");
    // A skip in SetUp also keeps the test body from running, so no test sees temp_ unset.
    if (genisoimage_.empty()) GTEST_SKIP() << "genisoimage is not installed: no image to read";
    temp_ = std::make_unique<testing::TempDirectory>();
    dir_ = temp_->path();
    // The images go into dir_, not into the tree, or a second image would contain the first.
    fs::create_directory(dir_ / "tree");
  }

  fs::path Tree() const { return dir_ / "tree"; }

  // Writes a file in the tree, dated kStamp.
  void Put(const std::string& relative, const std::string& bytes) {
    fs::path path = Tree() / relative;
    fs::create_directories(path.parent_path());
    WriteBytes(path, bytes);
    // Both access and modification time are set, and only after the write, which would change the
    // latter again. Directories made on the way keep their current time.
    timespec times[2] = {{kStamp, 0}, {kStamp, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  // The tree most tests read: names that each naming scheme treats
  // differently, a nested directory and links that must not show.
  void PutNamingTree() {
    Put("MixedCase.TXT", "mixed case\n");
    Put(kLongName, "long\n");
    Put("Müsik.txt", "music\n");
    Put("empty", "");
    Put("noext", "no extension\n");
    Put("SubDir/Deeper/file.dat", "deep\n");
    // The targets are relative to the link's own directory, so both links resolve. Neither name is
    // in the expected root listings.
    fs::create_symlink("MixedCase.TXT", Tree() / "link");
    fs::create_symlink("SubDir", Tree() / "linkdir");
  }

  // Makes an image of the tree with genisoimage and `options`. The tree's
  // names are UTF-8 whatever the locale says (genisoimage reads them in the
  // locale's character set, Latin-1 in the C locale).
  fs::path MakeImage(const std::vector<std::string>& options, const std::string& name) {
    // Returns the path even if the program failed; that is recorded as a test failure, and opening
    // the image then shows the rest.
    fs::path image = dir_ / name;
    std::vector<std::string> args = {genisoimage_, "-quiet",     "-input-charset", "utf-8",
                                     "-V",         "VARNO_TEST", "-o",             image.string()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(Tree().string());
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, which must not change or grow until the child
    // has been spawned.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // An inherited TZ is left out before the fixed one is added, so that the child sees a single
    // value.
    for (char** variable = environ; *variable != nullptr; ++variable) {
      if (std::strncmp(*variable, "TZ=", 3) != 0) envp.push_back(*variable);
    }
    envp.push_back(const_cast<char*>(kImageTimeZone));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without -R it reports each symbolic link it leaves out, as expected here.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, genisoimage_.c_str(), &actions, nullptr, argv.data(),
                              envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    EXPECT_EQ(spawned, 0);
    // The order matters: after a failed spawn `pid` is still 0, and waitpid would then wait for
    // any child in the process group.
    EXPECT_TRUE(spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                WEXITSTATUS(status) == 0)
        << "genisoimage failed for " << name;
    return image;
  }

  // For images that must open. A null result is reported here but still returned, so callers
  // assert on it before using the volume.
  std::unique_ptr<ImageVolume> Open(const fs::path& image) {
    std::string error;
    std::unique_ptr<ImageVolume> volume = OpenIsoFile(image, &error);
    EXPECT_NE(volume, nullptr) << image << ": " << error;
    return volume;
  }

  std::string genisoimage_;
  std::unique_ptr<testing::TempDirectory> temp_;
  fs::path dir_;
};

struct NamingCase {
  const char* label;
  std::vector<std::string> options;
  // In any order, since both sides are sorted before they are compared.
  std::vector<std::string> rootNames;
  // Must contain a slash: the part before the first one is also looked up as a directory in the
  // root.
  const char* nestedPath;
  const char* mixedCaseName;
  const char* description;
};

TEST_F(IsoVolumeTest, NamesComeFromRockRidgeElseJolietElseIso9660) {
  PutNamingTree();
  // The first image carries Rock Ridge and Joliet names together, and the full long name shows
  // which of them wins. In the last, names are cut to eight characters and an extension of three,
  // and the two UTF-8 bytes of the ü turn into two underscores.
  const NamingCase cases[] = {
      {"rock ridge over joliet", {"-J", "-R"},
       {"MixedCase.TXT", kLongName, "Müsik.txt", "SubDir", "empty", "noext"},
       "SubDir/Deeper/file.dat", "MixedCase.TXT", "ISO 9660, VARNO_TEST, Rock Ridge"},
      {"joliet alone", {"-J"},
       {"MixedCase.TXT", kLongName.substr(0, 64), "Müsik.txt", "SubDir", "empty", "noext"},
       "SubDir/Deeper/file.dat", "MixedCase.TXT", "ISO 9660, VARNO_TEST, Joliet"},
      {"iso 9660 level 1", {},
       {"A_LONG_N", "EMPTY", "MIXEDCAS.TXT", "M__SIK.TXT", "NOEXT", "SUBDIR"},
       "SUBDIR/DEEPER/FILE.DAT", "MIXEDCAS.TXT", "ISO 9660, VARNO_TEST"},
  };
  int index = 0;
  for (const NamingCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::unique_ptr<ImageVolume> volume =
        Open(MakeImage(c.options, "naming" + std::to_string(index++) + ".iso"));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->Describe(), c.description);

    std::vector<ImageEntry> root = List(*volume, volume->Root());
    std::vector<std::string> expected = c.rootNames;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedNames(root), expected);
    for (const ImageEntry& entry : root) {
      SCOPED_TRACE(entry.name);
      // Put dates files only, so the time of a directory is not known here.
      if (!entry.directory) {
        EXPECT_EQ(entry.modified, kStamp);
      }
      EXPECT_FALSE(entry.hidden);
    }

    std::optional<ImageEntry> mixed = Child(*volume, volume->Root(), c.mixedCaseName);
    ASSERT_TRUE(mixed);
    EXPECT_FALSE(mixed->directory);
    EXPECT_EQ(mixed->size, 11u);
    EXPECT_EQ(ReadWhole(*volume, *mixed, 4096), "mixed case\n");

    std::optional<ImageEntry> nested = Find(*volume, c.nestedPath);
    ASSERT_TRUE(nested);
    // Five bytes in chunks of 3 take reads of 3, 2 and 0 bytes, so the second starts inside the
    // file and comes back short.
    EXPECT_EQ(ReadWhole(*volume, *nested, 3), "deep\n");
    // The two pointers mark a range, from the start of the path up to its first slash: SubDir or
    // SUBDIR.
    std::string subDirName(c.nestedPath, std::strchr(c.nestedPath, '/'));
    std::optional<ImageEntry> subDir = Child(*volume, volume->Root(), subDirName);
    ASSERT_TRUE(subDir);
    EXPECT_TRUE(subDir->directory);
    // A directory reports size 0, although its record on the disc holds the length of its extent.
    EXPECT_EQ(subDir->size, 0u);
  }
}

TEST_F(IsoVolumeTest, RockRidgeRelocatedDirectoriesAreListedWhereTheyBelong) {
  // ISO 9660 nests 8 levels; deeper directories are moved to rr_moved and
  // linked back.
  const std::string deep = "d1/d2/d3/d4/d5/d6/d7/d8/d9/d10";
  Put(deep + "/leaf.txt", "leaf\n");
  std::unique_ptr<ImageVolume> volume = Open(MakeImage({"-R"}, "deep.iso"));
  ASSERT_NE(volume, nullptr);

  // Find goes by the original path, so this works only if the reader follows the links back from
  // the moved directories.
  std::optional<ImageEntry> leaf = Find(*volume, deep + "/leaf.txt");
  ASSERT_TRUE(leaf);
  EXPECT_EQ(ReadWhole(*volume, *leaf, 4096), "leaf\n");
  // With the root as level 1, d8 is the ninth level and so the first that does not fit. It must
  // still appear as a directory.
  std::optional<ImageEntry> d8 = Find(*volume, "d1/d2/d3/d4/d5/d6/d7/d8");
  ASSERT_TRUE(d8);
  EXPECT_TRUE(d8->directory);
  std::optional<ImageEntry> moved = Child(*volume, volume->Root(), "rr_moved");
  ASSERT_TRUE(moved);
  // rr_moved itself stays visible, but its contents appear only at their original place.
  EXPECT_TRUE(List(*volume, *moved).empty()) << "relocated directories listed twice";
}

TEST_F(IsoVolumeTest, ReadsAnyRangeInAnyChunkSize) {
  // 3 MiB is a whole number of sectors, so the last sector of the file holds just 123 bytes.
  const std::string big = testing::Noise(3 * 1024 * 1024 + 123, 1);
  Put("big.bin", big);
  Put("empty", "");
  std::unique_ptr<ImageVolume> volume = Open(MakeImage({"-J", "-R"}, "read.iso"));
  ASSERT_NE(volume, nullptr);
  std::optional<ImageEntry> file = Child(*volume, volume->Root(), "big.bin");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->size, big.size());

  // The shift binds before the or, which makes the first size 1031. The sizes lie on, beside and
  // across sector borders, and the last one asks for more than the whole file.
  for (std::size_t chunk : {std::size_t{1} << 10 | 7, std::size_t{2047}, std::size_t{2048},
                            std::size_t{4097}, std::size_t{65537}, std::size_t{256} << 10,
                            big.size() + 1000}) {
    SCOPED_TRACE(chunk);
    EXPECT_TRUE(ReadWhole(*volume, *file, chunk) == big);
  }

  // With a 5000-byte buffer, the offset size - 5000 ends exactly at the end of the file, and size
  // - 1 leaves a single byte to read.
  const std::uint64_t offsets[] = {0, 1, 2047, 2048, 2049, 123457, 1 << 20, big.size() - 5000,
                                   big.size() - 1};
  for (std::uint64_t offset : offsets) {
    SCOPED_TRACE(offset);
    std::vector<char> buffer(5000);
    std::size_t done = 0;
    ASSERT_EQ(volume->Read(*file, offset, buffer.data(), buffer.size(), &done), ImageError::kNone);
    // substr stops at the end of the string just as Read must stop at the end of the file, so its
    // length is also the expected count.
    std::string expected = big.substr(offset, buffer.size());
    EXPECT_EQ(done, expected.size());
    EXPECT_TRUE(std::string(buffer.data(), done) == expected);
  }
  // Reading at or past the end is no error and gives 0 bytes. With the largest offset, offset plus
  // length wraps round to 0 in 64 bits, so a bounds check by plain addition would let it through.
  for (std::uint64_t offset : {std::uint64_t{big.size()}, std::uint64_t{big.size()} + 1,
                               ~std::uint64_t{0}}) {
    char byte;
    // Starts at 1 so that the check below fails unless Read itself sets the count to 0.
    std::size_t done = 1;
    EXPECT_EQ(volume->Read(*file, offset, &byte, 1, &done), ImageError::kNone);
    EXPECT_EQ(done, 0u) << "offset " << offset;
  }

  std::optional<ImageEntry> empty = Child(*volume, volume->Root(), "empty");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size, 0u);
  EXPECT_EQ(ReadWhole(*volume, *empty, 512), "");

  std::vector<ImageEntry> entries;
  EXPECT_EQ(volume->ListDirectory(*file, &entries), ImageError::kNotDirectory);
  char byte;
  std::size_t done = 0;
  // Reading a directory gives the same error as listing a file.
  EXPECT_EQ(volume->Read(volume->Root(), 0, &byte, 1, &done), ImageError::kNotDirectory);
}

TEST_F(IsoVolumeTest, RefusesWhatIsNoImage) {
  Put("file.txt", "text\n");
  const std::string image = testing::ReadHostFile(MakeImage({}, "whole.iso"));
  std::string rootOutside = image;
  // The root directory's record starts at byte 156 of the descriptor in sector 16, and its
  // extent's sector number 2 bytes further on, at byte 32926 of the image. The new value points
  // almost 4 TiB into the image.
  PutBothEndian32(&rootOutside, 16 * kSectorSize + 156 + 2, 0x7ffffff0);

  struct Case {
    const char* label;
    std::optional<std::string> bytes;  // none: the path does not exist
  };
  // The zeros are long enough to include sector 16, so they are refused for their content and not
  // for their length. The cut leaves 100 bytes of the first descriptor.
  const Case cases[] = {
      {"missing", std::nullopt},
      {"empty", std::string()},
      {"zeros", std::string(64 * kSectorSize, '\0')},
      {"cut inside the descriptors", image.substr(0, 16 * kSectorSize + 100)},
      {"root directory outside", rootOutside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::path path = dir_ / "refused.iso";
    // The path is shared by all cases, so the file of the case before must go, or one without
    // bytes would find it.
    fs::remove(path);
    if (c.bytes) WriteBytes(path, *c.bytes);
    std::string error;
    // OpenIsoFile is called directly because Open would count the expected null as a failure.
    EXPECT_EQ(OpenIsoFile(path, &error), nullptr);
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_EQ(OpenIsoFile(dir_, &error), nullptr) << "a directory is no image";
  EXPECT_FALSE(error.empty());
}

TEST_F(IsoVolumeTest, TruncatedImageFailsOnlyForWhatIsMissing) {
  // ISO 9660 order puts the big file's data after the small one's, last.
  const std::string big = testing::Noise((1 << 20) + 100, 2);
  Put("a_small.txt", "small\n");
  Put("zz_big.bin", big);
  std::string image = testing::ReadHostFile(MakeImage({"-J", "-R"}, "whole.iso"));
  // The first 64 bytes of the noise serve to find where the file's data starts in the image.
  std::size_t bigAt = image.find(big.substr(0, 64));
  ASSERT_NE(bigAt, std::string::npos);

  struct Case {
    const char* label;
    // The number of bytes kept from the start of the image.
    std::size_t cutAt;
    bool bigReads;
  };
  // The big file fills 512 sectors and 100 bytes of another. The last cut drops only the padding
  // after those 100 bytes, so the file is still complete; the one before drops its very last byte.
  const Case cases[] = {
      {"cut inside the big file", bigAt + 1000, false},
      {"cut inside the big file's last sector", bigAt + big.size() - 1, false},
      {"cut right after the big file, inside its sector", bigAt + big.size(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::path cut = dir_ / "cut.iso";
    WriteBytes(cut, image.substr(0, c.cutAt));
    std::unique_ptr<ImageVolume> volume = Open(cut);
    ASSERT_NE(volume, nullptr);
    // The listing stays complete in each case, because the directories lie before the data that is
    // cut off.
    EXPECT_EQ(SortedNames(List(*volume, volume->Root())),
              (std::vector<std::string>{"a_small.txt", "zz_big.bin"}));
    std::optional<ImageEntry> small = Child(*volume, volume->Root(), "a_small.txt");
    ASSERT_TRUE(small);
    EXPECT_EQ(ReadWhole(*volume, *small, 4096), "small\n");

    std::optional<ImageEntry> bigEntry = Child(*volume, volume->Root(), "zz_big.bin");
    ASSERT_TRUE(bigEntry);
    if (c.bigReads) {
      EXPECT_TRUE(ReadWhole(*volume, *bigEntry, 65536) == big);
    } else {
      std::vector<char> buffer(4096);
      std::size_t done = 1;
      // The file's extent is checked as a whole: with only the last byte gone, these first 4096
      // bytes are still in the image, yet the read fails and gives none of them.
      EXPECT_EQ(volume->Read(*bigEntry, 0, buffer.data(), buffer.size(), &done),
                ImageError::kCorrupt);
      EXPECT_EQ(done, 0u);
    }
  }
}

// One change to one directory record, and the point at which the reader must notice it.
struct PatchCase {
  const char* label;
  const char* record;      // the ISO 9660 name of the record to patch
  std::size_t field;       // offset in the record
  bool bothEndian32;       // else one byte
  // For a one-byte field only the low 8 bits are written.
  std::uint32_t value;
  ImageError listRoot;     // what listing the root gives
  // Not looked at when listing the root already fails, since there is no entry to use then.
  ImageError useEntry;     // then what listing or reading the entry gives
};

TEST_F(IsoVolumeTest, DamagedDirectoryRecordsAreErrorsForTheirEntry) {
  Put("MixedCase.TXT", "mixed case\n");
  Put("SubDir/file.dat", "deep\n");
  const std::string image = testing::ReadHostFile(MakeImage({}, "plain.iso"));
  // Damage to where the data lies, how long it is or how it is stored leaves the listing intact
  // and shows only when the entry is used. Damage to the record's own lengths breaks the listing:
  // MIXEDCAS.TXT;1 has 14 characters and needs 33 + 14 = 47 bytes, so a record length of 34 cannot
  // hold it.
  const PatchCase cases[] = {
      {"directory extent far outside", "SUBDIR", 2, true, 0x7ffffff0, ImageError::kNone,
       ImageError::kCorrupt},
      {"directory extent beyond 32 bits of bytes", "SUBDIR", 2, true, 0xfffffff0,
       ImageError::kNone, ImageError::kCorrupt},
      {"directory size zero", "SUBDIR", 10, true, 0, ImageError::kNone, ImageError::kCorrupt},
      {"directory size past the end", "SUBDIR", 10, true, 0xfffff000, ImageError::kNone,
       ImageError::kCorrupt},
      {"file extent far outside", "MIXEDCAS.TXT;1", 2, true, 0x7ffffff0, ImageError::kNone,
       ImageError::kCorrupt},
      {"file extent just past the end", "MIXEDCAS.TXT;1", 2, true,
       static_cast<std::uint32_t>(image.size() / kSectorSize), ImageError::kNone,
       ImageError::kCorrupt},
      {"file size past the end", "MIXEDCAS.TXT;1", 10, true, 0xfffffff0, ImageError::kNone,
       ImageError::kCorrupt},
      {"extended attributes past the end", "MIXEDCAS.TXT;1", 1, false, 0xff, ImageError::kNone,
       ImageError::kCorrupt},
      {"several extents", "MIXEDCAS.TXT;1", 25, false, 0x80, ImageError::kNone,
       ImageError::kCorrupt},
      {"interleaved", "MIXEDCAS.TXT;1", 26, false, 1, ImageError::kNone, ImageError::kCorrupt},
      {"name longer than its record", "MIXEDCAS.TXT;1", 32, false, 0xff, ImageError::kCorrupt,
       ImageError::kNone},
      {"record shorter than its name", "MIXEDCAS.TXT;1", 0, false, 34, ImageError::kCorrupt,
       ImageError::kNone},
  };
  for (const PatchCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::string bytes = image;
    // A record's name follows its length byte (in the path table it
    // follows the parent's number).
    std::string name = std::string(1, static_cast<char>(std::strlen(c.record))) + c.record;
    std::size_t nameAt = bytes.find(name);
    ASSERT_NE(nameAt, std::string::npos);
    // The name starts 33 bytes into the record and its length byte, which `nameAt` points to, at
    // byte 32. Adding 1 before subtracting 33 gives the record's start.
    std::size_t recordAt = nameAt + 1 - 33;
    if (c.bothEndian32) {
      PutBothEndian32(&bytes, recordAt + c.field, c.value);
    } else {
      bytes[recordAt + c.field] = static_cast<char>(c.value);
    }
    fs::path path = dir_ / "patched.iso";
    WriteBytes(path, bytes);
    std::unique_ptr<ImageVolume> volume = Open(path);
    ASSERT_NE(volume, nullptr);

    std::vector<ImageEntry> root;
    ASSERT_EQ(volume->ListDirectory(volume->Root(), &root), c.listRoot);
    if (c.listRoot != ImageError::kNone) {
      // A listing that fails must not hand out the entries it had read before the bad record.
      EXPECT_TRUE(root.empty());
      continue;
    }
    ASSERT_EQ(root.size(), 2u);
    // The records are in name order, MIXEDCAS before SUBDIR, and the size check above makes both
    // indexes valid.
    const ImageEntry& entry = root[std::string(c.record) == "SUBDIR" ? 1 : 0];
    std::vector<ImageEntry> listed;
    std::vector<char> buffer(4096);
    std::size_t done = 1;
    ImageError error = entry.directory ? volume->ListDirectory(entry, &listed)
                                       : volume->Read(entry, 0, buffer.data(), 4096, &done);
    EXPECT_EQ(error, c.useEntry) << entry.name << ": " << ImageErrorName(error);
    EXPECT_TRUE(listed.empty());
    // Read must have set the count to 0 for a file. For a directory Read is not called, so the
    // initial 1 remains.
    EXPECT_EQ(done, entry.directory ? 1u : 0u);
  }
}

// Lists and reads everything reachable, with bounds on depth and on the
// bytes read so that a damaged image that links a directory to its parent
// ends too. Every name listed must be usable as a path component.
void WalkEverything(ImageVolume& volume, const ImageEntry& directory, int depth) {
  if (depth > 12) return;
  std::vector<ImageEntry> entries;
  // An error is a valid answer to damage, so it just ends this branch of the walk.
  if (volume.ListDirectory(directory, &entries) != ImageError::kNone) return;
  for (const ImageEntry& entry : entries) {
    // A failed assertion leaves only this call and the walk goes on in its callers, which is why
    // the test asks HasFatalFailure afterwards.
    ASSERT_FALSE(entry.name.empty());
    ASSERT_NE(entry.name, ".");
    ASSERT_NE(entry.name, "..");
    // The length 3 is needed because the text begins with a zero byte, at which a plain C string
    // would end.
    ASSERT_EQ(entry.name.find_first_of(std::string("\0/\\", 3)), std::string::npos);
    if (entry.directory) {
      WalkEverything(volume, entry, depth + 1);
    } else {
      std::vector<char> buffer(16384);
      std::size_t done = 0;
      // The result may be an error; what counts is that no more than the buffer's size is reported
      // as read.
      volume.Read(entry, 0, buffer.data(), buffer.size(), &done);
      ASSERT_LE(done, buffer.size());
      // Asks for 7 bytes where one is left, so more than 1 means reading past the end. An empty
      // file is read at offset 0 and may give none.
      volume.Read(entry, entry.size > 0 ? entry.size - 1 : 0, buffer.data(), 7, &done);
      ASSERT_LE(done, 1u);
    }
  }
}

TEST_F(IsoVolumeTest, SurvivesAnyByteOfItsStructuresDamaged) {
  PutNamingTree();
  struct Case {
    const char* label;
    std::vector<std::string> options;
    std::size_t rootDescriptor;  // the sector of the descriptor whose tree is read
  };
  const Case cases[] = {
      {"rock ridge", {"-J", "-R"}, 16},
      {"joliet", {"-J"}, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string image = testing::ReadHostFile(MakeImage(c.options, "structures.iso"));
    // Taken from the image, as the sector of the root directory depends on the options. The offset
    // is the same in both kinds of descriptor.
    const std::size_t rootSector = Le32At(image, c.rootDescriptor * kSectorSize + 156 + 2);
    // The descriptors, then the root directory and the sectors after it:
    // its continuation areas and the subdirectories.
    const std::pair<std::size_t, std::size_t> ranges[] = {
        {16 * kSectorSize, 19 * kSectorSize},
        {rootSector * kSectorSize, (rootSector + 4) * kSectorSize}};
    fs::path path = dir_ / "damaged.iso";
    WriteBytes(path, image);
    int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // The ranges exclude their end: three sectors and four sectors, 14336 bytes in all. With up to
    // three values for each byte, that is at most 43008 damaged images per case.
    for (auto [begin, end] : ranges) {
      for (std::size_t at = begin; at < end && at < image.size(); ++at) {
        // All bits clear, all bits set, and one bit flipped, which turns the letter A (0x41) into
        // 0x01.
        for (char value : {'\0', '\xff', static_cast<char>(image[at] ^ 0x40)}) {
          if (value == image[at]) continue;
          ASSERT_EQ(pwrite(fd, &value, 1, static_cast<off_t>(at)), 1);
          // Refusing the damaged image is fine too; only one that opens is walked.
          if (std::unique_ptr<ImageVolume> volume = OpenIsoFile(path, nullptr)) {
            WalkEverything(*volume, volume->Root(), 0);
            // Stops at the first bad byte and names it, since the assertion in the walk does not
            // know the position. The descriptor has to be closed on this way out as well.
            if (HasFatalFailure()) {
              ADD_FAILURE() << "byte " << at << " set to "
                            << int{static_cast<std::uint8_t>(value)};
              close(fd);
              return;
            }
          }
        }
        // Puts the original byte back, so that each image differs from the whole one in a single
        // byte.
        ASSERT_EQ(pwrite(fd, &image[at], 1, static_cast<off_t>(at)), 1);
      }
    }
    close(fd);
  }
}

}  // namespace
}  // namespace varno
