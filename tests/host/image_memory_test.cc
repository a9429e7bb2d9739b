// An image cannot take all memory: whatever its directories point at,
// looking names up on an image drive keeps the process's peak size within
// a fixed bound, and each lookup still ends as the image says.

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/drive_map.h"
#include "host/posix_host.h"
#include "images/fat_format.h"
#include "images/fat_image_writer.h"
#include "support/host_files.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasured = false;  // the sanitizer keeps freed memory
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif
#else
constexpr bool kMemoryMeasured = true;
#endif

constexpr long kBound = 64L << 20;

// "D007", "F00042": a letter and a number of `digits` digits.
std::string Numbered(char letter, std::size_t number, std::size_t digits) {
  std::string text = std::to_string(number);
  return letter + std::string(digits - std::min(digits, text.size()), '0') + text;
}

// How much the process's peak resident size grows while `run` runs, in
// bytes. The peak is first set back to the present size (clear_refs), so
// what the test did before does not hide the growth.
long PeakGrowth(const std::function<void()>& run) {
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
  }
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  run();
  getrusage(RUSAGE_SELF, &after);
  return (after.ru_maxrss - before.ru_maxrss) * 1024;
}

void Put16(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  Put16(s, at, v);
  Put16(s, at + 2, v >> 16);
}
void Put32Both(std::string& s, std::size_t at, std::uint32_t v) {
  Put32(s, at, v);
  for (int i = 0; i < 4; ++i) s[at + 4 + i] = static_cast<char>(v >> (24 - 8 * i));
}

// An ISO 9660 directory record.
std::string IsoRecord(const std::string& name, bool directory, std::uint32_t sector,
                      std::uint32_t bytes) {
  std::string record(33 + name.size() + (name.size() % 2 == 0), '\0');
  record[0] = static_cast<char>(record.size());
  Put32Both(record, 2, sector);
  Put32Both(record, 10, bytes);
  record[25] = directory ? 0x02 : 0;
  Put16(record, 28, 1);  // volume sequence number, both ways
  record[31] = 1;
  record[32] = static_cast<char>(name.size());
  record.replace(33, name.size(), name);
  return record;
}

constexpr std::uint32_t kSector = 2048;
constexpr std::uint32_t kRootSector = 18;
constexpr std::uint32_t kSharedSector = 20;

// Directories of one size, named by a letter and a number: the first of
// `bytes`, each next one a sector more (so each is a directory of its own
// to the reader).
struct DirectoryGroup {
  char letter;
  int count;
  std::uint32_t bytes;
};

// An ISO image whose root holds the groups' directories, every one of them
// pointing at the same 64 MiB extent, filled with one-letter file records.
// Written sector by sector, so that making it costs no memory.
void WriteSharedExtentIso(const std::string& path, const std::vector<DirectoryGroup>& groups) {
  const std::uint32_t hugeBytes = 64u << 20;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  auto sector = [&](const std::string& bytes) {
    std::string padded = bytes;
    padded.resize(kSector, '\0');
    ASSERT_EQ(std::fwrite(padded.data(), 1, kSector, file), kSector);
  };
  for (int i = 0; i < 16; ++i) sector("");
  std::string primary(kSector, '\0');
  primary[0] = 1;
  primary.replace(1, 5, "CD001");
  primary[6] = 1;
  primary.replace(40, 32, std::string(32, ' '));
  Put32Both(primary, 80, kSharedSector + hugeBytes / kSector);
  Put16(primary, 128, kSector);
  primary.replace(156, 34, IsoRecord(std::string(1, '\0'), true, kRootSector, kSector));
  sector(primary);
  sector(std::string("\xff" "CD001\x01", 7));
  std::string root = IsoRecord(std::string(1, '\0'), true, kRootSector, kSector) +
                     IsoRecord(std::string(1, '\1'), true, kRootSector, kSector);
  for (const DirectoryGroup& group : groups) {
    for (int i = 0; i < group.count; ++i) {
      root += IsoRecord(group.letter + std::to_string(i), true, kSharedSector,
                        std::min(hugeBytes, group.bytes + i * kSector));
    }
  }
  ASSERT_LE(root.size(), kSector);
  sector(root);
  sector("");
  std::string files;
  for (int i = 0; files.size() + 34 <= kSector; ++i)
    files += IsoRecord(std::string(1, static_cast<char>('A' + i % 26)), false, 0, 0);
  for (std::uint32_t i = 0; i < hugeBytes / kSector; ++i) sector(files);
  ASSERT_EQ(std::fclose(file), 0);
}

// A 1440 KiB floppy whose one directory D has a cluster chain over the
// whole data area. Its first 800 entries are directories D000..D799, each
// starting somewhere along that same chain, D<k> k + 1 clusters before its
// end (so each lists what follows it there: up to 12,800 entries); the
// rest are empty files F00000.. . D<k> thus holds F<n> for every n from
// *firstFile(k).
constexpr std::size_t kFloppyDirectories = 800;
std::string OneChainFloppy(std::function<std::size_t(std::size_t)>* firstFile) {
  std::vector<FatImageFile> tree;
  tree.push_back(FatImageFile{"D", true, "", 0, false, {}});
  std::string image;
  const Problem built = BuildFatImage(tree, FatImageOptions{}, &image);
  EXPECT_TRUE(built.ok()) << built.message();
  const fat::FloppyFormat& format = *fat::FindFloppyFormat(1440);
  const std::size_t fatAt = 512;
  const std::size_t rootAt = (1 + 2 * format.sectorsPerFat) * 512;
  const std::size_t dataAt = rootAt + format.rootEntries * 32;
  const unsigned clusters = (fat::TotalSectors(format) - dataAt / 512) / format.sectorsPerCluster;
  const unsigned first = fat::Le16(reinterpret_cast<const std::uint8_t*>(&image[rootAt + 26]));
  EXPECT_EQ(first, 2u);
  auto setFat = [&](unsigned cluster, unsigned value) {
    for (std::size_t copy = 0; copy < 2; ++copy) {
      auto* p = reinterpret_cast<std::uint8_t*>(&image[fatAt + copy * format.sectorsPerFat * 512 +
                                                       cluster * 3 / 2]);
      if (cluster % 2 == 0) {
        p[0] = static_cast<std::uint8_t>(value);
        p[1] = static_cast<std::uint8_t>((p[1] & 0xF0) | (value >> 8));
      } else {
        p[0] = static_cast<std::uint8_t>((p[0] & 0x0F) | (value << 4));
        p[1] = static_cast<std::uint8_t>(value >> 4);
      }
    }
  };
  for (unsigned c = 2; c < clusters + 1; ++c) setFat(c, c + 1);
  setFat(clusters + 1, 0xFFF);
  const unsigned entriesPerCluster = format.sectorsPerCluster * 512 / 32;
  *firstFile = [=](std::size_t k) { return (clusters - 1 - k) * entriesPerCluster - kFloppyDirectories; };
  for (std::size_t at = dataAt, i = 0; at + 32 <= image.size(); at += 32, ++i) {
    auto* entry = reinterpret_cast<std::uint8_t*>(&image[at]);
    std::fill(entry, entry + 32, 0);
    std::string name;
    if (i < kFloppyDirectories) {
      name = Numbered('D', i, 3);
      entry[fat::kEntryAttributes] = fat::kAttrDirectory;
      fat::PutLe16(entry + fat::kEntryFirstCluster,
                   static_cast<std::uint32_t>(2 + clusters - 1 - i));
    } else {
      name = Numbered('F', i - kFloppyDirectories, 5);
      entry[fat::kEntryAttributes] = fat::kAttrArchive;
    }
    name.resize(11, ' ');
    std::copy(name.begin(), name.end(), entry);
  }
  return image;
}

class ImageMemoryTest : public ::testing::Test {
 protected:
  void Map(const std::string& imagePath) {
    DriveMap drives;
    ASSERT_EQ(ApplyDriveOption("A=" + imagePath, "/", drives).message(), "");
    drives.Set(3, dir_.path());
    host_ = std::make_unique<PosixHost>(drives);
  }

  HostError Status(const std::string& path) {
    FileStatus3 info;
    return host_->QueryPathInfo(path, &info);
  }

  testing::TempDirectory dir_;
  std::unique_ptr<PosixHost> host_;
};

TEST_F(ImageMemoryTest, AnIsoWhoseDirectoriesShareOneHugeExtentStaysBounded) {
  const std::string path = dir_.path() + "/shared.iso";
  // D: 2 MiB, some 60,000 entries each, within every bound; M: 6 MiB,
  // within the bound of a directory's bytes, but more entries than a
  // listing may hold; H: 64 MiB, more than any directory may hold.
  constexpr int kSmall = 16, kMiddling = 4, kHuge = 8;
  WriteSharedExtentIso(path, {{'D', kSmall, 2u << 20}, {'M', kMiddling, 6u << 20},
                              {'H', kHuge, 64u << 20}});
  if (HasFatalFailure()) return;
  Map(path);
  const long growth = PeakGrowth([&] {
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < kSmall; ++i) {
        const std::string d = "A:\\D" + std::to_string(i);
        EXPECT_EQ(Status(d + "\\b"), HostError::kNone) << d;
        EXPECT_EQ(Status(d + "\\NONE"), HostError::kFileNotFound) << d;
      }
      // Too large a directory is damage, for what lies below it only.
      for (int i = 0; i < kMiddling; ++i)
        EXPECT_EQ(Status("A:\\M" + std::to_string(i) + "\\A"), HostError::kDataError);
      for (int i = 0; i < kHuge; ++i)
        EXPECT_EQ(Status("A:\\H" + std::to_string(i) + "\\A"), HostError::kDataError);
    }
    EXPECT_TRUE(host_->IsDirectory("A:\\H0"));
  });
  RecordProperty("peak_growth_kib", static_cast<int>(growth / 1024));
  if (kMemoryMeasured) {
    EXPECT_LT(growth, kBound) << growth / 1024 << " KiB";
  }
}

TEST_F(ImageMemoryTest, AFloppyOfDirectoriesOverOneChainStaysBounded) {
  const std::string path = dir_.path() + "/chain.img";
  std::function<std::size_t(std::size_t)> firstFile;
  testing::WriteHostFile(path, OneChainFloppy(&firstFile));
  if (HasFatalFailure()) return;
  Map(path);
  const long growth = PeakGrowth([&] {
    // Where the memory is not measured (under a sanitizer, which is slow),
    // a sample of the directories shows the lookups right.
    const std::size_t step = kMemoryMeasured ? 1 : 37;
    for (std::size_t k = 0; k < kFloppyDirectories; k += step) {
      const std::string directory = "A:\\D\\" + Numbered('D', k, 3) + "\\";
      const std::size_t first = firstFile(k);
      for (std::size_t n : {first, first + 5}) {
        EXPECT_EQ(Status(directory + Numbered('F', n, 5)), HostError::kNone) << directory << n;
      }
      EXPECT_EQ(Status(directory + Numbered('F', first - 1, 5)), HostError::kFileNotFound)
          << directory << first - 1;
    }
  });
  RecordProperty("peak_growth_kib", static_cast<int>(growth / 1024));
  if (kMemoryMeasured) {
    EXPECT_LT(growth, kBound) << growth / 1024 << " KiB";
  }
}

}  // namespace
}  // namespace varno
