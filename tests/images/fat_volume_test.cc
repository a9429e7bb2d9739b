#include "images/fat_volume.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "images/fat_format.h"
#include "images/fat_stamp.h"
#include "support/fat_tools.h"
#include "support/host_files.h"
#include "support/image_tree.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

using testing::Noise;
using testing::ReadHostFile;
using testing::TempDirectory;

// ---- Volumes built field by field ---------------------------------------

// The BPB of a test volume and where its parts land. The defaults make a
// 32 KiB FAT12 volume of 60 one-sector clusters (2 to 61).
struct Geometry {
  std::uint32_t bytesPerSector = 512;
  std::uint32_t sectorsPerCluster = 1;
  std::uint32_t reservedSectors = 1;
  std::uint32_t fatCount = 2;
  std::uint32_t rootEntries = 16;
  std::uint32_t totalSectors = 64;
  std::uint32_t sectorsPerFat = 1;
  std::uint32_t media = 0xF8;
  std::uint32_t fat32SectorsPerFat = 0;
  int fatBits = 12;  // how the builder writes FAT entries

  std::uint64_t FatOffset() const { return std::uint64_t{reservedSectors} * bytesPerSector; }
  std::uint64_t RootOffset() const {
    return FatOffset() + std::uint64_t{fatCount} * sectorsPerFat * bytesPerSector;
  }
  std::uint64_t DataOffset() const {
    std::uint64_t rootBytes = std::uint64_t{rootEntries} * 32;
    return RootOffset() + (rootBytes + bytesPerSector - 1) / bytesPerSector * bytesPerSector;
  }
  std::uint32_t ClusterBytes() const { return bytesPerSector * sectorsPerCluster; }
  std::uint64_t ClusterOffset(std::uint32_t cluster) const {
    return DataOffset() + std::uint64_t{cluster - 2} * ClusterBytes();
  }
  std::uint64_t ImageBytes() const { return std::uint64_t{totalSectors} * bytesPerSector; }
};

void Put16(std::string& image, std::uint64_t at, std::uint32_t value) {
  image[at] = static_cast<char>(value);
  image[at + 1] = static_cast<char>(value >> 8);
}
void Put32(std::string& image, std::uint64_t at, std::uint32_t value) {
  Put16(image, at, value);
  Put16(image, at + 2, value >> 16);
}

// The first sector of a volume: jump, OEM name, BPB, signature.
std::string BootSector(const Geometry& g) {
  std::string sector(512, '\0');
  sector[0] = '\xEB';
  sector[1] = 0x3C;
  sector[2] = '\x90';
  sector.replace(3, 8, "TESTFAT ");
  Put16(sector, fat::kBytesPerSector, g.bytesPerSector);
  sector[fat::kSectorsPerCluster] = static_cast<char>(g.sectorsPerCluster);
  Put16(sector, fat::kReservedSectors, g.reservedSectors);
  sector[fat::kFatCount] = static_cast<char>(g.fatCount);
  Put16(sector, fat::kRootEntries, g.rootEntries);
  if (g.totalSectors < 0x10000) {
    Put16(sector, fat::kTotalSectors16, g.totalSectors);
  } else {
    Put32(sector, fat::kTotalSectors32, g.totalSectors);
  }
  sector[fat::kMedia] = static_cast<char>(g.media);
  Put16(sector, fat::kSectorsPerFat, g.sectorsPerFat);
  if (g.fat32SectorsPerFat != 0) Put32(sector, fat::kFat32SectorsPerFat, g.fat32SectorsPerFat);
  sector[510] = 0x55;
  sector[511] = '\xAA';
  return sector;
}

// A directory entry. The name is the 11 stored bytes.
struct Entry {
  std::string name11;
  std::uint8_t attributes = fat::kAttrArchive;
  std::uint32_t firstCluster = 0;
  std::uint32_t size = 0;
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};

Entry File(std::string name11, std::uint32_t firstCluster, std::uint32_t size) {
  return Entry{std::move(name11), fat::kAttrArchive, firstCluster, size};
}
Entry Directory(std::string name11, std::uint32_t firstCluster) {
  return Entry{std::move(name11), fat::kAttrDirectory, firstCluster, 0};
}

// A volume written field by field, for images that no tool would make.
class VolumeBuilder {
 public:
  explicit VolumeBuilder(const Geometry& g = Geometry()) : g_(g), image_(g.ImageBytes(), '\0') {
    image_.replace(0, 512, BootSector(g));
    const std::uint32_t high = g.fatBits == 12 ? 0xF00 : 0xFF00;
    SetFat(0, high | g.media);
    SetFat(1, g.fatBits == 12 ? 0xFFF : 0xFFFF);
  }

  std::uint32_t EndOfChain() const { return g_.fatBits == 12 ? 0xFFF : 0xFFFF; }

  // Sets a FAT entry in every copy of the FAT.
  void SetFat(std::uint32_t cluster, std::uint32_t value) {
    for (std::uint32_t copy = 0; copy < g_.fatCount; ++copy) {
      std::uint64_t fat =
          g_.FatOffset() + std::uint64_t{copy} * g_.sectorsPerFat * g_.bytesPerSector;
      if (g_.fatBits == 16) {
        Put16(image_, fat + cluster * 2, value);
        continue;
      }
      std::uint64_t at = fat + cluster * 3 / 2;
      auto byte = [&](std::uint64_t i) -> std::uint8_t& {
        return reinterpret_cast<std::uint8_t&>(image_[i]);
      };
      if (cluster % 2 == 0) {
        byte(at) = static_cast<std::uint8_t>(value);
        byte(at + 1) = static_cast<std::uint8_t>((byte(at + 1) & 0xF0) | ((value >> 8) & 0x0F));
      } else {
        byte(at) = static_cast<std::uint8_t>((byte(at) & 0x0F) | ((value & 0x0F) << 4));
        byte(at + 1) = static_cast<std::uint8_t>(value >> 4);
      }
    }
  }

  // Links the clusters in order and ends the chain after the last.
  void Chain(std::initializer_list<std::uint32_t> clusters) {
    const std::uint32_t* c = clusters.begin();
    for (; c + 1 < clusters.end(); ++c) SetFat(*c, c[1]);
    SetFat(*c, EndOfChain());
  }

  void PutEntry(std::uint64_t at, const Entry& e) {
    ASSERT_EQ(e.name11.size(), 11u);
    image_.replace(at, 11, e.name11);
    image_[at + fat::kEntryAttributes] = static_cast<char>(e.attributes);
    Put16(image_, at + fat::kEntryTime, e.time);
    Put16(image_, at + fat::kEntryDate, e.date);
    Put16(image_, at + fat::kEntryFirstCluster, e.firstCluster);
    Put32(image_, at + fat::kEntrySize, e.size);
  }
  void AddRootEntry(const Entry& e) { PutEntry(g_.RootOffset() + 32 * rootSlots_++, e); }
  void PutDirectoryEntry(std::uint32_t cluster, int slot, const Entry& e) {
    PutEntry(g_.ClusterOffset(cluster) + 32 * slot, e);
  }

  // Fills a cluster with one byte value, so reads show which cluster they hit.
  void FillCluster(std::uint32_t cluster, char value) {
    image_.replace(g_.ClusterOffset(cluster), g_.ClusterBytes(), g_.ClusterBytes(), value);
  }

  const Geometry& geometry() const { return g_; }
  std::string& image() { return image_; }

 private:
  Geometry g_;
  std::string image_;
  int rootSlots_ = 0;
};

// An MBR sector with up to four partitions.
struct PartitionEntry {
  std::uint8_t type;
  std::uint32_t firstSector;
  std::uint32_t sectorCount;
};
std::string Mbr(std::initializer_list<PartitionEntry> partitions) {
  std::string sector(512, '\0');
  sector[0] = '\xFA';  // cli: MBR code, not a jump over a BPB
  int i = 0;
  for (const PartitionEntry& p : partitions) {
    std::uint64_t at = fat::kPartitionTable + 16 * i++;
    sector[at] = i == 1 ? '\x80' : '\0';
    sector[at + fat::kPartitionType] = static_cast<char>(p.type);
    Put32(sector, at + fat::kPartitionFirstSector, p.firstSector);
    Put32(sector, at + fat::kPartitionSectorCount, p.sectorCount);
  }
  sector[510] = 0x55;
  sector[511] = '\xAA';
  return sector;
}

// ---- Sources -----------------------------------------------------------

// An image of `size` bytes whose first bytes are given and the rest zero:
// volumes with many clusters without the memory.
class SparseSource : public ImageSource {
 public:
  SparseSource(std::string head, std::uint64_t size) : head_(std::move(head)), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    if (offset > size_ || count > size_ - offset) return false;
    auto* out = static_cast<char*>(buffer);
    std::memset(out, 0, count);
    if (offset < head_.size()) {
      std::memcpy(out, head_.data() + offset,
                  std::min<std::uint64_t>(count, head_.size() - offset));
    }
    return true;
  }

 private:
  std::string head_;
  std::uint64_t size_;
};

// Counts the reads that reach the image.
class CountingSource : public ImageSource {
 public:
  CountingSource(const std::string& image, int* reads)
      : inner_(ImageSourceFromMemory(image.data(), image.size())), reads_(reads) {}
  std::uint64_t Size() const override { return inner_->Size(); }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    ++*reads_;
    return inner_->ReadAt(offset, buffer, count);
  }

 private:
  std::unique_ptr<ImageSource> inner_;
  int* reads_;
};

// ---- Helpers -------------------------------------------------------------

std::unique_ptr<ImageVolume> Open(const std::string& image, std::string* error = nullptr) {
  std::string ignored;
  return OpenFat(ImageSourceFromMemory(image.data(), image.size()),
                       error != nullptr ? error : &ignored);
}

std::string OpenError(const std::string& image) {
  std::string error;
  EXPECT_EQ(Open(image, &error), nullptr);
  return error;
}

std::vector<ImageEntry> List(ImageVolume& volume, const ImageEntry& directory) {
  std::vector<ImageEntry> entries;
  EXPECT_EQ(volume.ListDirectory(directory, &entries), ImageError::kNone);
  return entries;
}

ImageEntry Find(ImageVolume& volume, const ImageEntry& directory, const std::string& name) {
  for (const ImageEntry& e : List(volume, directory)) {
    if (e.name == name) return e;
  }
  ADD_FAILURE() << "no entry " << name;
  return ImageEntry();
}

std::vector<std::string> Names(const std::vector<ImageEntry>& entries) {
  std::vector<std::string> names;
  for (const ImageEntry& e : entries) names.push_back(e.name);
  return names;
}

// The same for a host directory, names upper-cased as short names are.
std::map<std::string, std::string> HostTree(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    std::string path = std::filesystem::relative(item.path(), root).generic_string();
    for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (item.is_directory()) {
      tree[path + "/"] = "";
    } else {
      tree[path] = ReadHostFile(item.path().string());
    }
  }
  return tree;
}

void SetModified(const std::string& path, std::time_t when) {
  timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// ---- Images made by mkfs.fat and mcopy --------------------------------

class ToolImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTools({"mkfs.fat", "mcopy", "mdel", "mattrib"})) {
      GTEST_SKIP() << "dosfstools and mtools are needed (apt-get install dosfstools mtools)";
    }
  }

  // Makes an image with mkfs.fat (`options` and size in KiB) and copies
  // the tree under src/ into it with mcopy, keeping the files' times.
  std::string MakeImage(const std::string& options, int sizeKiB) {
    const std::string image = dir_ / "disk.img";
    std::filesystem::remove(image);
    ToolRun mkfs = RunTool("mkfs.fat -C " + options + " " + ShellWord(image) + " " +
                           std::to_string(sizeKiB));
    EXPECT_EQ(mkfs.status, 0) << mkfs.output;
    Mtools("mcopy -s -m -i " + ShellWord(image) + " " + ShellWord(dir_ / "src") + "/* ::/");
    return image;
  }

  void Mtools(const std::string& commandLine) {
    ToolRun run = RunTool(commandLine);
    EXPECT_EQ(run.status, 0) << commandLine << "\n" << run.output;
  }

  TempDirectory dir_;
};

// The cases a reader most easily gets wrong with real tools' output: an
// empty file (no cluster), a file of exactly one cluster (no partial last
// cluster), files over several clusters, nested subdirectories, and read
// sizes that do not line up with clusters.
TEST_F(ToolImageTest, ReadsAFloppyMadeByMkfsAndMcopyByteExact) {
  dir_.Write("src/EMPTY.TXT", "");
  dir_.Write("src/ONE.BIN", Noise(512, 1));  // one cluster on a 1440 KiB floppy
  dir_.Write("src/SEVERAL.BIN", Noise(5000, 2));
  dir_.Write("src/BIG.BIN", Noise(100000, 3));
  dir_.Write("src/lower.txt", "a name mtools stores in upper case\n");
  dir_.Write("src/SUB/A.TXT", "in a subdirectory\n");
  dir_.Write("src/SUB/INNER/DEEP.DAT", Noise(1536, 4));
  std::string image = MakeImage("", 1440);

  std::string bytes = ReadHostFile(image);
  std::string error;
  std::unique_ptr<ImageVolume> volume = Open(bytes, &error);
  ASSERT_NE(volume, nullptr) << error;
  EXPECT_EQ(volume->Describe(), "FAT12, 1440 KiB");
  std::map<std::string, std::string> tree;
  CollectTree(*volume, volume->Root(), "", &tree);
  EXPECT_EQ(tree, HostTree(dir_ / "src"));

  for (std::size_t chunk : {1, 7, 511, 512, 513, 4096, 200000}) {
    SCOPED_TRACE(chunk);
    std::string content;
    EXPECT_EQ(ReadAll(*volume, Find(*volume, volume->Root(), "BIG.BIN"), chunk, &content),
              ImageError::kNone);
    EXPECT_EQ(content, Noise(100000, 3));
  }
}

// mtools fills freed clusters first, so a file copied after a deletion is
// split in two runs: the chain, not the position, must lead the reader.
TEST_F(ToolImageTest, FollowsAFragmentedChain) {
  dir_.Write("src/FIRST.BIN", Noise(3000, 5));
  dir_.Write("src/SECOND.BIN", Noise(3000, 6));
  std::string image = MakeImage("", 1440);
  Mtools("mdel -i " + ShellWord(image) + " ::/FIRST.BIN");
  dir_.Write("late/FRAG.BIN", Noise(9000, 7));
  Mtools("mcopy -i " + ShellWord(image) + " " + ShellWord(dir_ / "late/FRAG.BIN") + " ::/");

  std::string bytes = ReadHostFile(image);
  int reads = 0;
  std::string error;
  auto volume = OpenFat(std::make_unique<CountingSource>(bytes, &reads), &error);
  ASSERT_NE(volume, nullptr) << error;
  ImageEntry frag = Find(*volume, volume->Root(), "FRAG.BIN");
  std::string content(9000, '\0');
  std::size_t done = 0;
  reads = 0;
  ASSERT_EQ(volume->Read(frag, 0, content.data(), content.size(), &done), ImageError::kNone);
  EXPECT_EQ(done, 9000u);
  EXPECT_EQ(content, Noise(9000, 7));
  EXPECT_EQ(reads, 2) << "one read per run of adjacent clusters";
}

// A FAT16 hard-disk volume, once at the start of the image and once in a
// partition behind an MBR; its subdirectory spans several clusters.
TEST_F(ToolImageTest, ReadsFat16AtTheStartAndInAPartition) {
  for (int i = 0; i < 150; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "src/MANY/F%03d.TXT", i);
    dir_.Write(name, "file " + std::to_string(i) + "\n");
  }
  dir_.Write("src/CLUSTER.BIN", Noise(2048, 8));  // one cluster of 4 sectors
  dir_.Write("src/LARGE.BIN", Noise(70000, 9));
  std::string image = MakeImage("-F 16", 16384);
  std::string volumeBytes = ReadHostFile(image);
  const auto expected = HostTree(dir_ / "src");

  const std::uint32_t partitionStart = 2048;
  const auto sectors = static_cast<std::uint32_t>(volumeBytes.size() / 512);
  std::string partitioned = Mbr({{0x06, partitionStart, sectors}});
  partitioned.resize(std::size_t{partitionStart} * 512, '\0');
  partitioned += volumeBytes;

  for (const std::string* bytes : {&volumeBytes, &partitioned}) {
    SCOPED_TRACE(bytes == &volumeBytes ? "at the start" : "in a partition");
    std::string error;
    std::unique_ptr<ImageVolume> volume = Open(*bytes, &error);
    ASSERT_NE(volume, nullptr) << error;
    EXPECT_EQ(volume->Describe(), "FAT16, 16384 KiB");
    std::map<std::string, std::string> tree;
    CollectTree(*volume, volume->Root(), "", &tree);
    EXPECT_EQ(tree, expected);
  }
}

// Times are FAT stamps read as UTC; mtools, run in UTC, writes the file's
// time as it is. Attributes come from the entry's bits. A long name
// leaves its short alias and no fragments in the listing.
TEST_F(ToolImageTest, ReportsTimesAttributesAndShortNames) {
  const std::time_t when = 981173106;  // 2001-02-03 04:05:06 UTC
  SetModified(dir_.Write("src/DATED.TXT", "x"), when);
  dir_.Write("src/RO.TXT", "r");
  dir_.Write("src/HID.TXT", "h");
  dir_.Write("src/SYS.TXT", "s");
  dir_.Write("src/Long File Name.text", "long");
  std::string image = MakeImage("", 720);
  for (const char* change : {"+r ::/RO.TXT", "+h ::/HID.TXT", "+s ::/SYS.TXT"}) {
    Mtools("mattrib -i " + ShellWord(image) + " " + change);
  }

  std::string bytes = ReadHostFile(image);
  std::unique_ptr<ImageVolume> volume = Open(bytes);
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->Describe(), "FAT12, 720 KiB");
  std::vector<ImageEntry> root = List(*volume, volume->Root());
  std::vector<std::string> names = Names(root);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DATED.TXT", "HID.TXT", "LONGFI~1.TEX", "RO.TXT",
                                             "SYS.TXT"}));
  EXPECT_EQ(Find(*volume, volume->Root(), "DATED.TXT").modified, when);
  ImageEntry ro = Find(*volume, volume->Root(), "RO.TXT");
  ImageEntry hidden = Find(*volume, volume->Root(), "HID.TXT");
  ImageEntry system = Find(*volume, volume->Root(), "SYS.TXT");
  EXPECT_TRUE(ro.readOnly && !ro.hidden && !ro.system);
  EXPECT_TRUE(!hidden.readOnly && hidden.hidden && !hidden.system);
  EXPECT_TRUE(!system.readOnly && !system.hidden && system.system);
}

// ---- Names, times and the entries a listing leaves out -------------------

// Each kind of entry that is not a file of its own is left out; the names
// lose their padding, 05 stands for E5, and the end mark ends the listing.
TEST(FatDirectoryTest, ListsOnlyRealEntriesWithTheirShortNames) {
  VolumeBuilder b;
  b.AddRootEntry(Entry{"VOLUMELABEL", fat::kAttrVolumeLabel});
  b.AddRootEntry(File("README  TXT", 0, 0));
  b.AddRootEntry(File("NOEXT      ", 0, 0));
  b.AddRootEntry(File("\x05" "SCAPED TXT", 0, 0));  // a name that starts with E5
  b.AddRootEntry(File("\xE5" "ELETED TXT", 0, 0));
  b.AddRootEntry(Entry{"A\x01" "ongNamFra", fat::kAttrLongName});
  b.AddRootEntry(File("SLASH/  TXT", 0, 0));
  b.AddRootEntry(File("CTRL\x07   TXT", 0, 0));
  b.AddRootEntry(File("        TXT", 0, 0));  // no base name
  b.AddRootEntry(Entry{"READONLYSYS", fat::kAttrReadOnly | fat::kAttrHidden | fat::kAttrSystem});
  b.AddRootEntry(Directory("SUBDIR     ", 2));
  b.AddRootEntry(File(std::string("\0FTERENDTXT", 11), 0, 0));
  b.AddRootEntry(File("HIDDEN  TXT", 0, 0));  // after the end mark
  b.Chain({2});
  b.PutDirectoryEntry(2, 0, Directory(".          ", 2));
  b.PutDirectoryEntry(2, 1, Directory("..         ", 0));
  Entry sized = Directory("SIZED      ", 3);
  sized.size = 1234;  // a directory's size field means nothing
  b.PutDirectoryEntry(2, 2, sized);
  b.Chain({3});

  std::unique_ptr<ImageVolume> volume = Open(b.image());
  ASSERT_NE(volume, nullptr);
  std::vector<ImageEntry> root = List(*volume, volume->Root());
  EXPECT_EQ(Names(root), (std::vector<std::string>{"README.TXT", "NOEXT", "\xE5SCAPED.TXT",
                                                   "READONLY.SYS", "SUBDIR"}));
  ImageEntry flags = root[3];
  EXPECT_TRUE(flags.readOnly && flags.hidden && flags.system && !flags.directory);
  std::vector<ImageEntry> sub = List(*volume, root[4]);
  ASSERT_EQ(Names(sub), std::vector<std::string>{"SIZED"});
  EXPECT_TRUE(sub[0].directory);
  EXPECT_EQ(sub[0].size, 0u);
}

// FAT stamps carry no zone and are read as UTC, whatever TZ says; a stamp
// with a field out of range is no date at all rather than a neighbouring one.
TEST(FatTimeTest, ConvertsStampsAsUtc) {
  struct Case {
    const char* name;
    int year, month, day, hour, minute, second;
    std::time_t expected;
  } cases[] = {
      {"first FAT date", 1980, 1, 1, 0, 0, 0, 315532800},
      {"last FAT stamp", 2107, 12, 31, 23, 59, 58, 4354819198},
      {"leap day", 2000, 2, 29, 12, 34, 56, 951827696},
      {"month 0", 1990, 0, 1, 0, 0, 0, 0},
      {"month 13", 1990, 13, 1, 0, 0, 0, 0},
      {"day 0", 1990, 1, 0, 0, 0, 0, 0},
      {"30 February", 2000, 2, 30, 0, 0, 0, 0},
      {"29 February of a common year", 2001, 2, 29, 0, 0, 0, 0},
      {"hour 24", 1990, 1, 1, 24, 0, 0, 0},
      {"minute 60", 1990, 1, 1, 0, 60, 0, 0},
      {"second 60", 1990, 1, 1, 0, 0, 60, 0},
  };
  const char* savedZone = std::getenv("TZ");
  std::string saved = savedZone ? savedZone : "";
  setenv("TZ", "EST5EDT", 1);
  tzset();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto date = static_cast<std::uint16_t>((c.year - 1980) << 9 | c.month << 5 | c.day);
    auto time = static_cast<std::uint16_t>(c.hour << 11 | c.minute << 5 | c.second / 2);
    EXPECT_EQ(fat::FatTimeToUtc(date, time), c.expected);
  }
  EXPECT_EQ(fat::FatTimeToUtc(0, 0), 0) << "date 0 means no date";
  if (savedZone) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// ---- Reading -----------------------------------------------------------

TEST(FatReadTest, ReadsAcrossClustersAndStopsAtTheEnd) {
  VolumeBuilder b;
  b.AddRootEntry(File("THREE   BIN", 2, 1300));  // 2.5 clusters
  b.AddRootEntry(Directory("DIR        ", 9));
  b.Chain({2, 3, 4});
  b.Chain({9});
  b.FillCluster(2, 'a');
  b.FillCluster(3, 'b');
  b.FillCluster(4, 'c');
  std::unique_ptr<ImageVolume> volume = Open(b.image());
  ASSERT_NE(volume, nullptr);
  ImageEntry file = Find(*volume, volume->Root(), "THREE.BIN");
  ImageEntry dir = Find(*volume, volume->Root(), "DIR");

  char buffer[2000];
  std::size_t done = 99;
  ASSERT_EQ(volume->Read(file, 510, buffer, 4, &done), ImageError::kNone);
  EXPECT_EQ(std::string(buffer, done), "aabb");
  ASSERT_EQ(volume->Read(file, 1000, buffer, sizeof buffer, &done), ImageError::kNone);
  EXPECT_EQ(std::string(buffer, done), std::string(24, 'b') + std::string(276, 'c'));
  ASSERT_EQ(volume->Read(file, 1300, buffer, sizeof buffer, &done), ImageError::kNone);
  EXPECT_EQ(done, 0u);
  ASSERT_EQ(volume->Read(file, std::uint64_t{1} << 40, buffer, sizeof buffer, &done),
            ImageError::kNone);
  EXPECT_EQ(done, 0u);

  std::vector<ImageEntry> entries;
  EXPECT_EQ(volume->Read(dir, 0, buffer, 1, &done), ImageError::kNotDirectory);
  EXPECT_EQ(volume->ListDirectory(file, &entries), ImageError::kNotDirectory);
}

// The FAT is read once, at open, and a file's chain once, at its first
// read: later reads go to the data alone, one per read of one cluster.
TEST(FatReadTest, ReadsOnlyDataAfterOpening) {
  VolumeBuilder b;
  b.AddRootEntry(File("FOUR    BIN", 10, 2048));
  b.Chain({10, 11, 12, 13});
  std::string image = b.image();
  int reads = 0;
  std::string error;
  auto volume = OpenFat(std::make_unique<CountingSource>(image, &reads), &error);
  ASSERT_NE(volume, nullptr) << error;
  ImageEntry file = Find(*volume, volume->Root(), "FOUR.BIN");
  reads = 0;
  char buffer[2048];
  std::size_t done = 0;
  ASSERT_EQ(volume->Read(file, 0, buffer, sizeof buffer, &done), ImageError::kNone);
  EXPECT_EQ(reads, 1) << "four adjacent clusters in one read";
  for (std::uint64_t offset = 0; offset < 2048; offset += 512) {
    ASSERT_EQ(volume->Read(file, offset, buffer, 512, &done), ImageError::kNone);
  }
  EXPECT_EQ(reads, 5);
}

// Cross-linked files, a classic of damaged disks, share a chain but not a
// size: what the shorter one's read learned must not cut the longer one.
TEST(FatReadTest, CrossLinkedFilesKeepTheirOwnSizes) {
  VolumeBuilder b;
  b.AddRootEntry(File("SHORT   BIN", 2, 100));
  b.AddRootEntry(File("LONG    BIN", 2, 1536));
  b.Chain({2, 3, 4});
  b.FillCluster(2, 'a');
  b.FillCluster(3, 'b');
  b.FillCluster(4, 'c');
  std::unique_ptr<ImageVolume> volume = Open(b.image());
  ASSERT_NE(volume, nullptr);
  std::string content;
  ASSERT_EQ(ReadAll(*volume, Find(*volume, volume->Root(), "SHORT.BIN"), 512, &content),
            ImageError::kNone);
  EXPECT_EQ(content, std::string(100, 'a'));
  ASSERT_EQ(ReadAll(*volume, Find(*volume, volume->Root(), "LONG.BIN"), 512, &content),
            ImageError::kNone);
  EXPECT_EQ(content, std::string(512, 'a') + std::string(512, 'b') + std::string(512, 'c'));
}

// ---- Hostile chains ------------------------------------------------------

// A chain that breaks: what lies before the break is read, then kCorrupt;
// a chain longer than the size is fine. Each row is a way a damaged or
// forged FAT breaks a chain of clusters 2 and 3 that a 3-cluster file needs.
TEST(FatHostileChainTest, ReadsUpToTheBreakThenReportsCorrupt) {
  struct Case {
    const char* name;
    std::uint32_t afterThree;  // FAT entry of cluster 3
    std::uint32_t size;
    std::size_t readable;  // bytes delivered before kCorrupt (size: no error)
  } cases[] = {
      // A loop must be found, not followed for ever or read twice.
      {"loops back to the first cluster", 2, 1536, 1024},
      {"loops onto itself", 3, 1536, 1024},
      // Cluster numbers past the volume's last cluster (61) name no data.
      {"points past the last cluster", 62, 1536, 1024},
      {"points far past the end", 0xFF0, 1536, 1024},
      // 0 is a free cluster and 1 is reserved: neither can follow.
      {"points to cluster 0", 0, 1536, 1024},
      {"points to cluster 1", 1, 1536, 1024},
      {"hits a bad-cluster mark", 0xFF7, 1536, 1024},
      // The size asks for a third cluster the chain does not have.
      {"ends before the size", 0xFFF, 1536, 1024},
      // What comes after the clusters the size needs is never looked at.
      {"longer than the size", 4, 1024, 1024},
      {"loops after the size", 2, 1024, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeBuilder b;
    b.AddRootEntry(File("FILE    BIN", 2, c.size));
    b.SetFat(2, 3);
    b.SetFat(3, c.afterThree);
    b.Chain({4, 5});
    b.FillCluster(2, 'x');
    b.FillCluster(3, 'y');
    std::unique_ptr<ImageVolume> volume = Open(b.image());
    ASSERT_NE(volume, nullptr);
    ImageEntry file = Find(*volume, volume->Root(), "FILE.BIN");
    for (std::size_t chunk : {100, 4096}) {
      std::string content;
      ImageError e = ReadAll(*volume, file, chunk, &content);
      EXPECT_EQ(e, c.readable < c.size ? ImageError::kCorrupt : ImageError::kNone);
      EXPECT_EQ(content, std::string(512, 'x') + std::string(c.readable - 512, 'y'));
    }
  }
}

// A directory entry's first cluster comes from the image too: out of range
// it makes the file unreadable and the directory unlistable, never a read
// elsewhere. A subdirectory at cluster 0 would be the root over again.
TEST(FatHostileChainTest, RefusesFirstClustersOutOfRange) {
  for (std::uint32_t first : {0u, 1u, 62u, 0xFF8u}) {
    SCOPED_TRACE(first);
    VolumeBuilder b;
    b.AddRootEntry(File("FILE    BIN", first, 100));
    b.AddRootEntry(Directory("DIR        ", first));
    std::unique_ptr<ImageVolume> volume = Open(b.image());
    ASSERT_NE(volume, nullptr);
    std::string content;
    EXPECT_EQ(ReadAll(*volume, Find(*volume, volume->Root(), "FILE.BIN"), 64, &content),
              ImageError::kCorrupt);
    std::vector<ImageEntry> entries;
    EXPECT_EQ(volume->ListDirectory(Find(*volume, volume->Root(), "DIR"), &entries),
              ImageError::kCorrupt);
  }
}

// A directory whose chain loops and holds no end mark would be listed for
// ever; one whose chain breaks before its end mark is damaged.
TEST(FatHostileChainTest, DirectoryChainsThatLoopOrBreakAreCorrupt) {
  struct Case {
    const char* name;
    std::uint32_t afterSecond;  // FAT entry of the directory's second cluster, 6
  } cases[] = {
      {"loops to its first cluster", 5},
      {"loops onto itself", 6},
      {"points past the end", 0xFF0},
      {"points to a free cluster", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeBuilder b;
    b.AddRootEntry(Directory("LOOP       ", 5));
    b.SetFat(5, 6);
    b.SetFat(6, c.afterSecond);
    for (std::uint32_t cluster : {5u, 6u}) {
      for (int slot = 0; slot < 16; ++slot) {  // full: no end mark
        b.PutDirectoryEntry(cluster, slot, File("ENTRY   TXT", 0, 0));
      }
    }
    std::unique_ptr<ImageVolume> volume = Open(b.image());
    ASSERT_NE(volume, nullptr);
    std::vector<ImageEntry> entries;
    EXPECT_EQ(volume->ListDirectory(Find(*volume, volume->Root(), "LOOP"), &entries),
              ImageError::kCorrupt);
    EXPECT_TRUE(entries.empty());
  }
}

// ---- Hostile boot sectors and partition tables -------------------------

// A BPB is only believed when every field that places something is sane;
// each row breaks one field of an otherwise valid volume.
TEST(FatHostileBpbTest, RefusesBrokenFields) {
  struct Case {
    const char* name;
    void (*breakIt)(Geometry&);
    const char* reason;
  } cases[] = {
      {"zero sectors per cluster", [](Geometry& g) { g.sectorsPerCluster = 0; },
       "0 sectors per cluster"},
      {"three sectors per cluster", [](Geometry& g) { g.sectorsPerCluster = 3; },
       "3 sectors per cluster"},
      {"bytes per sector not a power of two", [](Geometry& g) { g.bytesPerSector = 1000; },
       "1000 bytes per sector"},
      {"bytes per sector too small", [](Geometry& g) { g.bytesPerSector = 256; },
       "256 bytes per sector"},
      {"bytes per sector too large", [](Geometry& g) { g.bytesPerSector = 8192; },
       "8192 bytes per sector"},
      {"no reserved sector", [](Geometry& g) { g.reservedSectors = 0; }, "no reserved sectors"},
      {"no FAT", [](Geometry& g) { g.fatCount = 0; }, "no FAT"},
      {"no root entries", [](Geometry& g) { g.rootEntries = 0; }, "no root directory entries"},
      {"no sector count", [](Geometry& g) { g.totalSectors = 0; }, "no sector count"},
      {"odd media byte", [](Geometry& g) { g.media = 0x12; }, "media byte 0x12"},
      {"no sectors per FAT", [](Geometry& g) { g.sectorsPerFat = 0; }, "no sectors per FAT"},
      {"system areas fill the volume", [](Geometry& g) { g.totalSectors = 4; },
       "the boot sector, FATs and root directory leave no room for data"},
      {"FAT too small for the clusters", [](Geometry& g) { g.totalSectors = 1000; },
       "the FAT's 512 bytes cannot hold 996 clusters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Geometry g;
    c.breakIt(g);
    std::string image = BootSector(g);
    image.resize(64 * 512, '\0');
    const std::string error = OpenError(image);
    EXPECT_EQ(error.rfind(std::string("not a FAT image: ") + c.reason, 0), 0u) << error;
  }
}

// The FAT type is the cluster count's: one cluster either side of each
// limit. The volumes are tens of MiB, so the image is sparse.
TEST(FatHostileBpbTest, TellsTheFatTypeByClusterCount) {
  struct Case {
    std::uint32_t clusters;
    const char* expected;  // Describe(), or the error
  } cases[] = {
      {4084, "FAT12"},
      {4085, "FAT16"},
      {65524, "FAT16"},
      {65525, "FAT32 is not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clusters);
    Geometry g;
    g.fatCount = 1;
    g.sectorsPerFat = 256;  // enough for 65536 16-bit entries
    g.totalSectors = g.reservedSectors + g.sectorsPerFat + 1 + c.clusters;
    std::string error;
    auto volume = OpenFat(
        std::make_unique<SparseSource>(BootSector(g), g.ImageBytes()), &error);
    std::string result = volume ? volume->Describe().substr(0, 5) : error;
    EXPECT_EQ(result, c.expected);
  }
}

TEST(FatHostileBpbTest, RefusesAFat32Bpb) {
  Geometry g;
  g.sectorsPerFat = 0;
  g.rootEntries = 0;
  g.fat32SectorsPerFat = 1;
  std::string image = BootSector(g);
  image.resize(64 * 512, '\0');
  EXPECT_EQ(OpenError(image), "FAT32 is not supported");
}

// An image cut short (a partial download or copy) must be refused at open,
// not read past its end later; so must bytes that are no FAT image at all.
TEST(FatHostileBpbTest, RefusesTruncatedAndForeignImages) {
  VolumeBuilder b;
  std::string image = b.image();
  image.resize(40 * 512);
  EXPECT_EQ(OpenError(image),
            "truncated image: the volume needs 32768 bytes from byte 0, the image has 20480");
  EXPECT_EQ(OpenError(std::string(100, '\0')), "not a FAT image: shorter than one sector");
  EXPECT_EQ(OpenError(std::string(64 * 512, '\0')), "not a FAT image");
  EXPECT_EQ(OpenError(Noise(64 * 512, 11)), "not a FAT image");
}

// A partition table is as hostile as a BPB: a partition that lies past
// the end of the image must be reported, not read.
TEST(FatHostilePartitionTest, RefusesAPartitionBeyondTheImage) {
  std::string image = Mbr({{0x06, 100, 1000}});
  image.resize(64 * 512, '\0');
  EXPECT_EQ(OpenError(image),
            "truncated image: partition 1 (sectors 100 to 1099) lies beyond the end of the "
            "image (64 sectors)");
  image = Mbr({{0x06, 0xFFFFFFFF, 0xFFFFFFFF}});  // sums that overflow 32 bits
  image.resize(64 * 512, '\0');
  EXPECT_EQ(OpenError(image).substr(0, 30), "truncated image: partition 1 (");
}

// A FAT-typed partition wins over one of another type, and a partition
// whose BPB is broken gives way to the next one that checks out.
TEST(FatHostilePartitionTest, PicksTheFirstFatPartitionWhoseBpbChecksOut) {
  auto volumeNamed = [](const char* name11) {
    VolumeBuilder b;
    b.AddRootEntry(File(name11, 0, 0));
    return b.image();
  };
  const std::string a = volumeNamed("A       TXT");
  const std::string b = volumeNamed("B       TXT");
  std::string broken = a;
  broken[fat::kSectorsPerCluster] = 0;

  struct Case {
    const char* name;
    std::uint8_t firstType;
    const std::string* first;
    std::uint8_t secondType;
    const std::string* second;
    const char* expected;
  } cases[] = {
      {"FAT type before another type", 0x83, &a, 0x04, &b, "B.TXT"},
      {"both FAT: the first", 0x01, &a, 0x0E, &b, "A.TXT"},
      {"neither FAT: the first", 0x83, &a, 0x07, &b, "A.TXT"},
      {"broken BPB gives way", 0x06, &broken, 0x83, &b, "B.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string image = Mbr({{c.firstType, 1, 64}, {c.secondType, 65, 64}});
    image += *c.first + *c.second;
    std::unique_ptr<ImageVolume> volume = Open(image);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(Names(List(*volume, volume->Root())), std::vector<std::string>{c.expected});
  }

  std::string image = Mbr({{0x06, 1, 64}});
  image += broken;
  EXPECT_EQ(OpenError(image), "not a FAT image: partition 1: 0 sectors per cluster (a power of "
                              "two is needed)");
}

// DOS 1.x disks have no BPB; a 160 KiB image whose FAT starts FE FF FF is
// one, read with the standard geometry. Without that media byte it is not.
TEST(FatDos1Test, ReadsAFloppyWithoutABpbByItsMediaByte) {
  Geometry g;
  g.rootEntries = 64;
  g.totalSectors = 320;
  g.sectorsPerFat = 1;
  g.media = 0xFE;
  VolumeBuilder b(g);
  b.AddRootEntry(File("COMMAND COM", 2, 600));
  b.Chain({2, 3});
  b.FillCluster(2, 'p');
  b.FillCluster(3, 'q');
  std::string image = b.image();
  image.replace(0, 512, 512, '\xF6');  // the fill byte of FORMAT, no BPB

  std::unique_ptr<ImageVolume> volume = Open(image);
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->Describe(), "FAT12, 160 KiB");
  std::string content;
  EXPECT_EQ(ReadAll(*volume, Find(*volume, volume->Root(), "COMMAND.COM"), 512, &content),
            ImageError::kNone);
  EXPECT_EQ(content, std::string(512, 'p') + std::string(88, 'q'));

  image[512] = '\xFD';  // the 360 KiB media byte on a 160 KiB image
  EXPECT_EQ(OpenError(image), "not a FAT image");
}

TEST(ImageSourceTest, ReadsAFileThroughItsDescriptorWithinBounds) {
  TempDirectory dir;
  std::string path = dir.Write("image.bin", "0123456789");
  auto source = ImageSourceFromDescriptor(open(path.c_str(), O_RDONLY));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->Size(), 10u);
  char buffer[10];
  ASSERT_TRUE(source->ReadAt(3, buffer, 4));
  EXPECT_EQ(std::string(buffer, 4), "3456");
  EXPECT_TRUE(source->ReadAt(10, buffer, 0));
  EXPECT_FALSE(source->ReadAt(8, buffer, 3));
  EXPECT_FALSE(source->ReadAt(~std::uint64_t{0}, buffer, 2));
  EXPECT_EQ(ImageSourceFromDescriptor(-1), nullptr);
}

}  // namespace
}  // namespace varno
