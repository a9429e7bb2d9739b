#include "images/fat_volume.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "images/fat_format.h"
#include "images/fat_stamp.h"
#include "text/printf.h"

namespace varno {
namespace {

// The node of the root directory: no cluster has that number.
constexpr std::uint64_t kRootNode = std::uint64_t{1} << 32;

// Files whose cluster lists are kept, the least recently read dropped
// first. A list holds at most one 16-bit number per cluster of the volume
// (128 KiB), so the cache stays below 2 MiB.
constexpr std::size_t kCachedChains = 16;

bool IsPowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// The fields of a BPB that decide where everything lies.
struct BpbFields {
  std::uint32_t bytesPerSector = 0;
  std::uint32_t sectorsPerCluster = 0;
  std::uint32_t reservedSectors = 0;
  std::uint32_t fatCount = 0;
  std::uint32_t rootEntries = 0;
  std::uint32_t totalSectors = 0;
  std::uint32_t sectorsPerFat = 0;
  std::uint32_t media = 0;
  std::uint32_t fat32SectorsPerFat = 0;  // meaningful only when sectorsPerFat is 0
};

BpbFields ReadBpb(const std::uint8_t* sector) {
  BpbFields b;
  b.bytesPerSector = fat::Le16(sector + fat::kBytesPerSector);
  b.sectorsPerCluster = sector[fat::kSectorsPerCluster];
  b.reservedSectors = fat::Le16(sector + fat::kReservedSectors);
  b.fatCount = sector[fat::kFatCount];
  b.rootEntries = fat::Le16(sector + fat::kRootEntries);
  b.totalSectors = fat::Le16(sector + fat::kTotalSectors16);
  if (b.totalSectors == 0) b.totalSectors = fat::Le32(sector + fat::kTotalSectors32);
  b.sectorsPerFat = fat::Le16(sector + fat::kSectorsPerFat);
  b.media = sector[fat::kMedia];
  b.fat32SectorsPerFat = fat::Le32(sector + fat::kFat32SectorsPerFat);
  return b;
}

BpbFields FieldsOf(const fat::FloppyFormat& format) {
  BpbFields b;
  b.bytesPerSector = fat::kSectorBytes;
  b.sectorsPerCluster = format.sectorsPerCluster;
  b.reservedSectors = fat::kFloppyReservedSectors;
  b.fatCount = fat::kFloppyFatCount;
  b.rootEntries = format.rootEntries;
  b.totalSectors = fat::TotalSectors(format);
  b.sectorsPerFat = format.sectorsPerFat;
  b.media = format.media;
  return b;
}

// Where the parts of a volume lie, in bytes from the start of the image.
struct Layout {
  std::uint64_t volumeBytes = 0;
  std::uint64_t fatOffset = 0;  // the first FAT
  std::uint64_t rootOffset = 0;
  std::uint32_t rootEntries = 0;
  std::uint64_t dataOffset = 0;  // cluster 2
  std::uint32_t clusterBytes = 0;
  std::uint32_t clusterCount = 0;
  int fatBits = 12;
};

enum class BpbVerdict { kValid, kNotFat, kFat32, kTruncated };

struct BpbCheck {
  BpbVerdict verdict = BpbVerdict::kNotFat;
  std::string reason;  // what is wrong, for kNotFat and kTruncated
  Layout layout;
};

BpbCheck Reject(BpbVerdict verdict, std::string reason) {
  BpbCheck check;
  check.verdict = verdict;
  check.reason = std::move(reason);
  return check;
}

// Checks a BPB for a volume starting `volumeOffset` bytes into an image of
// `imageSize` bytes, and works out its layout. Every part of the volume
// must lie inside the image.
BpbCheck CheckBpb(const BpbFields& b, std::uint64_t volumeOffset, std::uint64_t imageSize) {
  if (!IsPowerOfTwo(b.bytesPerSector) || b.bytesPerSector < 512 || b.bytesPerSector > 4096) {
    return Reject(BpbVerdict::kNotFat,
                  Printf("%u bytes per sector (a power of two from 512 to 4096 is needed)",
                         b.bytesPerSector));
  }
  if (!IsPowerOfTwo(b.sectorsPerCluster)) {
    return Reject(BpbVerdict::kNotFat,
                  Printf("%u sectors per cluster (a power of two is needed)",
                         b.sectorsPerCluster));
  }
  if (b.reservedSectors == 0) {
    return Reject(BpbVerdict::kNotFat, "no reserved sectors (the boot sector is one)");
  }
  if (b.fatCount == 0) return Reject(BpbVerdict::kNotFat, "no FAT");
  if (b.media != 0xF0 && b.media < 0xF8) {
    return Reject(BpbVerdict::kNotFat,
                  Printf("media byte 0x%02X (F0 or F8 to FF is needed)", b.media));
  }
  if (b.sectorsPerFat == 0) {
    if (b.fat32SectorsPerFat != 0 && b.rootEntries == 0) return Reject(BpbVerdict::kFat32, "");
    return Reject(BpbVerdict::kNotFat, "no sectors per FAT");
  }
  if (b.rootEntries == 0) return Reject(BpbVerdict::kNotFat, "no root directory entries");
  if (b.totalSectors == 0) return Reject(BpbVerdict::kNotFat, "no sector count");

  const std::uint64_t bytesPerSector = b.bytesPerSector;
  const std::uint64_t rootSectors =
      (std::uint64_t{b.rootEntries} * fat::kEntryBytes + bytesPerSector - 1) / bytesPerSector;
  const std::uint64_t systemSectors =
      b.reservedSectors + std::uint64_t{b.fatCount} * b.sectorsPerFat + rootSectors;
  const std::uint64_t clusters =
      systemSectors < b.totalSectors ? (b.totalSectors - systemSectors) / b.sectorsPerCluster : 0;
  if (clusters == 0) {
    return Reject(BpbVerdict::kNotFat,
                  "the boot sector, FATs and root directory leave no room for data");
  }
  if (clusters > fat::kMaxFat16Clusters) return Reject(BpbVerdict::kFat32, "");
  const int fatBits = clusters <= fat::kMaxFat12Clusters ? 12 : 16;
  // Cluster numbers 0 and 1 have FAT entries too.
  const std::uint64_t fatBytesNeeded =
      fatBits == 12 ? ((clusters + 2) * 3 + 1) / 2 : (clusters + 2) * 2;
  if (fatBytesNeeded > std::uint64_t{b.sectorsPerFat} * bytesPerSector) {
    return Reject(BpbVerdict::kNotFat,
                  Printf("the FAT's %llu bytes cannot hold %llu clusters",
                         static_cast<unsigned long long>(b.sectorsPerFat * bytesPerSector),
                         static_cast<unsigned long long>(clusters)));
  }
  const std::uint64_t volumeBytes = std::uint64_t{b.totalSectors} * bytesPerSector;
  if (volumeOffset > imageSize || volumeBytes > imageSize - volumeOffset) {
    return Reject(BpbVerdict::kTruncated,
                  Printf("the volume needs %llu bytes from byte %llu, the image has %llu",
                         static_cast<unsigned long long>(volumeBytes),
                         static_cast<unsigned long long>(volumeOffset),
                         static_cast<unsigned long long>(imageSize)));
  }

  BpbCheck check;
  check.verdict = BpbVerdict::kValid;
  Layout& layout = check.layout;
  layout.volumeBytes = volumeBytes;
  layout.fatOffset = volumeOffset + b.reservedSectors * bytesPerSector;
  layout.rootOffset =
      layout.fatOffset + std::uint64_t{b.fatCount} * b.sectorsPerFat * bytesPerSector;
  layout.rootEntries = b.rootEntries;
  layout.dataOffset = volumeOffset + systemSectors * bytesPerSector;
  layout.clusterBytes = b.bytesPerSector * b.sectorsPerCluster;
  layout.clusterCount = static_cast<std::uint32_t>(clusters);
  layout.fatBits = fatBits;
  return check;
}

Problem OpenError(const BpbCheck& check) {
  switch (check.verdict) {
    case BpbVerdict::kFat32:
      return Problem::InvalidInput("FAT32 is not supported");
    case BpbVerdict::kTruncated:
      return Problem::InvalidInput("truncated image: " + check.reason);
    default:
      return Problem::InvalidInput("not a FAT image: " + check.reason);
  }
}

// A boot sector opens with a jump over the BPB; other first sectors rarely
// do, so only then is a BPB's fault worth reporting.
bool LooksLikeBootSector(const std::uint8_t* sector) {
  return (sector[fat::kJump] == 0xEB && sector[fat::kJump + 2] == 0x90) ||
         sector[fat::kJump] == 0xE9;
}

struct Partition {
  int number = 0;  // 1 to 4, as the table orders them
  std::uint8_t type = 0;
  std::uint32_t firstSector = 0;
  std::uint32_t sectorCount = 0;
};

// The non-empty entries of an MBR's partition table, or nothing when the
// sector holds no table (no signature, a status byte other than 00 or 80,
// or no entry in use).
std::optional<std::vector<Partition>> ReadPartitionTable(const std::uint8_t* sector) {
  if (sector[fat::kBootSignature] != 0x55 || sector[fat::kBootSignature + 1] != 0xAA) {
    return std::nullopt;
  }
  std::vector<Partition> partitions;
  for (int i = 0; i < fat::kPartitionCount; ++i) {
    const std::uint8_t* entry = sector + fat::kPartitionTable + i * fat::kPartitionEntryBytes;
    std::uint8_t status = entry[fat::kPartitionStatus];
    if (status != 0x00 && status != 0x80) return std::nullopt;
    Partition p;
    p.number = i + 1;
    p.type = entry[fat::kPartitionType];
    p.firstSector = fat::Le32(entry + fat::kPartitionFirstSector);
    p.sectorCount = fat::Le32(entry + fat::kPartitionSectorCount);
    if (p.type != 0 && p.sectorCount != 0) partitions.push_back(p);
  }
  if (partitions.empty()) return std::nullopt;
  return partitions;
}

bool IsFatPartitionType(std::uint8_t type) {
  static constexpr std::uint8_t kFatTypes[] = {
      0x01,  // FAT12
      0x04,  // FAT16 below 32 MiB
      0x06,  // FAT16
      0x0E,  // FAT16, addressed by LBA
  };
  return std::find(std::begin(kFatTypes), std::end(kFatTypes), type) != std::end(kFatTypes);
}

// The volume of the first partition (FAT types first) whose BPB is valid;
// else the check of the first one tried, which tells why it failed.
BpbCheck FindPartitionVolume(ImageSource& source, std::vector<Partition> partitions) {
  std::stable_partition(partitions.begin(), partitions.end(),
                        [](const Partition& p) { return IsFatPartitionType(p.type); });
  const std::uint64_t imageSize = source.Size();
  std::optional<BpbCheck> firstFailure;
  for (const Partition& p : partitions) {
    const std::uint64_t start = std::uint64_t{p.firstSector} * fat::kSectorBytes;
    const std::uint64_t end = start + std::uint64_t{p.sectorCount} * fat::kSectorBytes;
    BpbCheck check;
    std::uint8_t sector[fat::kSectorBytes];
    if (p.firstSector == 0) {
      check = Reject(BpbVerdict::kNotFat,
                     Printf("partition %d starts at the partition table", p.number));
    } else if (end > imageSize) {
      check = Reject(BpbVerdict::kTruncated,
                     Printf("partition %d (sectors %u to %llu) lies beyond the end of the "
                            "image (%llu sectors)",
                            p.number, p.firstSector,
                            static_cast<unsigned long long>(end / fat::kSectorBytes - 1),
                            static_cast<unsigned long long>(imageSize / fat::kSectorBytes)));
    } else if (!source.ReadAt(start, sector, sizeof sector)) {
      check = Reject(BpbVerdict::kNotFat, Printf("partition %d cannot be read", p.number));
    } else {
      check = CheckBpb(ReadBpb(sector), start, imageSize);
      if (check.verdict == BpbVerdict::kValid) return check;
      if (check.verdict == BpbVerdict::kNotFat) {
        check.reason = Printf("partition %d: ", p.number) + check.reason;
      }
    }
    if (!firstFailure) firstFailure = std::move(check);
  }
  return std::move(*firstFailure);
}

// A DOS 1.x disk has no BPB: an image of exactly the size of one of those
// formats whose first FAT opens with that format's media byte and FF FF.
std::optional<Layout> Dos1Layout(ImageSource& source) {
  for (const fat::FloppyFormat& format : fat::kFloppyFormats) {
    if (!format.knownByMediaByte) continue;
    if (source.Size() != std::uint64_t{fat::TotalSectors(format)} * fat::kSectorBytes) continue;
    std::uint8_t head[3];
    const std::uint64_t firstFat = std::uint64_t{fat::kFloppyReservedSectors} * fat::kSectorBytes;
    if (!source.ReadAt(firstFat, head, sizeof head)) return std::nullopt;
    if (head[0] != format.media || head[1] != 0xFF || head[2] != 0xFF) return std::nullopt;
    BpbCheck check = CheckBpb(FieldsOf(format), 0, source.Size());
    if (check.verdict != BpbVerdict::kValid) return std::nullopt;
    return check.layout;
  }
  return std::nullopt;
}

// Follows a cluster chain one cluster at a time. A cluster met twice is a
// loop, so no walk takes more steps than the volume has clusters.
class ChainWalk {
 public:
  enum class Step { kCluster, kEnd, kBroken };

  ChainWalk(const std::vector<std::uint16_t>& fat, std::uint32_t endOfChain, std::uint64_t first)
      : fat_(fat), endOfChain_(endOfChain), next_(first), seen_(fat.size(), false) {}

  // kCluster with the next cluster in *cluster; kEnd after the last one;
  // kBroken when the chain leads to a free, reserved, bad or nonexistent
  // cluster, or back to one it passed.
  Step Next(std::uint32_t* cluster) {
    if (state_ != Step::kCluster) return state_;
    const std::uint64_t c = next_;
    if (!first_ && c >= endOfChain_) return state_ = Step::kEnd;
    first_ = false;
    // The bad-cluster marks lie above the last cluster of either FAT type.
    if (c < fat::kFirstDataCluster || c >= fat_.size() || seen_[c]) {
      return state_ = Step::kBroken;
    }
    seen_[c] = true;
    next_ = fat_[c];
    *cluster = static_cast<std::uint32_t>(c);
    return Step::kCluster;
  }

 private:
  const std::vector<std::uint16_t>& fat_;
  const std::uint32_t endOfChain_;
  std::uint64_t next_;
  bool first_ = true;
  Step state_ = Step::kCluster;
  std::vector<bool> seen_;
};

// The name of a directory entry as "NAME.EXT", or false when the bytes
// could name no file (empty, or holding a control byte or a path
// separator).
bool EntryName(const std::uint8_t* entry, std::string* name) {
  std::uint8_t bytes[11];
  std::memcpy(bytes, entry + fat::kEntryName, sizeof bytes);
  if (bytes[0] == fat::kEntryE5) bytes[0] = fat::kEntryDeleted;
  for (std::uint8_t b : bytes) {
    if (b < 0x20 || b == '/' || b == '\\') return false;
  }
  int baseLength = 8;
  while (baseLength > 0 && bytes[baseLength - 1] == ' ') --baseLength;
  int extensionLength = 3;
  while (extensionLength > 0 && bytes[8 + extensionLength - 1] == ' ') --extensionLength;
  if (baseLength == 0) return false;
  name->assign(reinterpret_cast<const char*>(bytes), baseLength);
  if (extensionLength > 0) {
    *name += '.';
    name->append(reinterpret_cast<const char*>(bytes + 8), extensionLength);
  }
  return true;
}

bool IsDotEntry(const std::uint8_t* entry) {
  return std::memcmp(entry, ".          ", 11) == 0 || std::memcmp(entry, "..         ", 11) == 0;
}

// Adds the entries of whole 32-byte records to `entries`; true when the
// end mark was met (no entries follow it).
bool ParseEntries(const std::uint8_t* bytes, std::size_t length,
                  std::vector<ImageEntry>* entries) {
  for (std::size_t at = 0; at + fat::kEntryBytes <= length; at += fat::kEntryBytes) {
    const std::uint8_t* entry = bytes + at;
    if (entry[0] == fat::kEntryEnd) return true;
    if (entry[0] == fat::kEntryDeleted) continue;
    const std::uint8_t attributes = entry[fat::kEntryAttributes];
    if ((attributes & 0x3F) == fat::kAttrLongName) continue;
    if (attributes & fat::kAttrVolumeLabel) continue;
    if (IsDotEntry(entry)) continue;
    ImageEntry e;
    if (!EntryName(entry, &e.name)) continue;
    e.directory = (attributes & fat::kAttrDirectory) != 0;
    e.size = e.directory ? 0 : fat::Le32(entry + fat::kEntrySize);
    e.wallClock = true;
    e.modified = fat::FatTimeToUtc(static_cast<std::uint16_t>(fat::Le16(entry + fat::kEntryDate)),
                                   static_cast<std::uint16_t>(fat::Le16(entry + fat::kEntryTime)));
    e.readOnly = (attributes & fat::kAttrReadOnly) != 0;
    e.hidden = (attributes & fat::kAttrHidden) != 0;
    e.system = (attributes & fat::kAttrSystem) != 0;
    e.node = fat::Le16(entry + fat::kEntryFirstCluster);
    entries->push_back(std::move(e));
  }
  return false;
}

class FatVolume final : public ImageVolume {
 public:
  FatVolume(std::unique_ptr<ImageSource> source, const Layout& layout,
            std::vector<std::uint16_t> fat)
      : source_(std::move(source)), layout_(layout), fat_(std::move(fat)) {
    chains_.reserve(kCachedChains);
  }

  ImageEntry Root() const override {
    ImageEntry root;
    root.directory = true;
    root.node = kRootNode;
    return root;
  }

  ImageError ListDirectory(const ImageEntry& directory,
                           std::vector<ImageEntry>* entries) override {
    if (!directory.directory) return ImageError::kNotDirectory;
    std::vector<ImageEntry> found;
    if (directory.node == kRootNode) {
      std::vector<std::uint8_t> bytes(std::size_t{layout_.rootEntries} * fat::kEntryBytes);
      if (!source_->ReadAt(layout_.rootOffset, bytes.data(), bytes.size())) {
        return ImageError::kIo;
      }
      ParseEntries(bytes.data(), bytes.size(), &found);
    } else {
      // A subdirectory ends at its end mark or with its chain, whichever
      // comes first, and may not outgrow the largest directory.
      const std::uint32_t maxClusters =
          (fat::kMaxDirectoryEntries * fat::kEntryBytes + layout_.clusterBytes - 1) /
          layout_.clusterBytes;
      std::vector<std::uint8_t> bytes(layout_.clusterBytes);
      ChainWalk walk(fat_, EndOfChain(), directory.node);
      std::uint32_t clustersRead = 0;
      for (;;) {
        std::uint32_t cluster = 0;
        ChainWalk::Step step = walk.Next(&cluster);
        if (step == ChainWalk::Step::kEnd) break;
        if (step == ChainWalk::Step::kBroken) return ImageError::kCorrupt;
        if (++clustersRead > maxClusters) return ImageError::kCorrupt;
        if (!source_->ReadAt(ClusterOffset(cluster), bytes.data(), bytes.size())) {
          return ImageError::kIo;
        }
        if (ParseEntries(bytes.data(), bytes.size(), &found)) break;
      }
    }
    *entries = std::move(found);
    return ImageError::kNone;
  }

  ImageError Read(const ImageEntry& file, std::uint64_t offset, void* buffer, std::size_t count,
                  std::size_t* done) override {
    *done = 0;
    if (file.directory) return ImageError::kNotDirectory;
    if (offset >= file.size || count == 0) return ImageError::kNone;
    if (file.size > 0xFFFFFFFFu) return ImageError::kCorrupt;  // no FAT file is that long
    const std::uint64_t clusterBytes = layout_.clusterBytes;
    const auto wanted = static_cast<std::uint32_t>((file.size + clusterBytes - 1) / clusterBytes);
    const std::vector<std::uint16_t>& clusters = ClustersOf(file.node, wanted);

    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint64_t position = offset;
    std::uint64_t remaining = std::min<std::uint64_t>(count, file.size - offset);
    std::size_t got = 0;
    // What was read before a fault is delivered; the next call, starting
    // at the fault, reports it.
    auto stop = [&](ImageError error) {
      if (got == 0) return error;
      *done = got;
      return ImageError::kNone;
    };
    while (remaining > 0) {
      const std::uint64_t index = position / clusterBytes;
      if (index >= clusters.size()) return stop(ImageError::kCorrupt);
      const std::uint64_t within = position % clusterBytes;
      // Clusters that follow each other on the disk are read in one go.
      std::uint64_t last = index;
      std::uint64_t run = clusterBytes - within;
      while (run < remaining && last + 1 < clusters.size() &&
             clusters[last + 1] == clusters[last] + 1) {
        ++last;
        run += clusterBytes;
      }
      const auto length = static_cast<std::size_t>(std::min(run, remaining));
      if (!source_->ReadAt(ClusterOffset(clusters[index]) + within, out + got, length)) {
        return stop(ImageError::kIo);
      }
      got += length;
      position += length;
      remaining -= length;
    }
    *done = got;
    return ImageError::kNone;
  }

  std::string Describe() const override {
    return Printf("FAT%d, %llu KiB", layout_.fatBits,
                  static_cast<unsigned long long>(layout_.volumeBytes / 1024));
  }

 private:
  // A file's clusters, as many as its size needs or fewer when its chain
  // breaks first (a read past them is kCorrupt).
  struct CachedChain {
    std::uint64_t node = 0;
    std::uint32_t wanted = 0;
    std::vector<std::uint16_t> clusters;
    std::uint64_t lastUse = 0;
  };

  std::uint32_t EndOfChain() const {
    return layout_.fatBits == 12 ? fat::kFat12EndOfChain : fat::kFat16EndOfChain;
  }

  std::uint64_t ClusterOffset(std::uint32_t cluster) const {
    return layout_.dataOffset +
           std::uint64_t{cluster - fat::kFirstDataCluster} * layout_.clusterBytes;
  }

  const std::vector<std::uint16_t>& ClustersOf(std::uint64_t node, std::uint32_t wanted) {
    ++useCount_;
    for (CachedChain& chain : chains_) {
      if (chain.node == node && chain.wanted == wanted) {
        chain.lastUse = useCount_;
        return chain.clusters;
      }
    }
    CachedChain* slot = nullptr;
    if (chains_.size() < kCachedChains) {
      slot = &chains_.emplace_back();
    } else {
      slot = &*std::min_element(chains_.begin(), chains_.end(),
                                [](const CachedChain& a, const CachedChain& b) {
                                  return a.lastUse < b.lastUse;
                                });
    }
    slot->node = node;
    slot->wanted = wanted;
    slot->lastUse = useCount_;
    slot->clusters.clear();
    ChainWalk walk(fat_, EndOfChain(), node);
    std::uint32_t cluster = 0;
    while (slot->clusters.size() < wanted && walk.Next(&cluster) == ChainWalk::Step::kCluster) {
      slot->clusters.push_back(static_cast<std::uint16_t>(cluster));
    }
    slot->clusters.shrink_to_fit();
    return slot->clusters;
  }

  std::unique_ptr<ImageSource> source_;
  const Layout layout_;
  const std::vector<std::uint16_t> fat_;  // an entry for every cluster number, 0 to the last
  std::vector<CachedChain> chains_;
  std::uint64_t useCount_ = 0;
};

// The first FAT, one entry per cluster number.
std::optional<std::vector<std::uint16_t>> ReadFat(ImageSource& source, const Layout& layout) {
  const std::size_t entries = std::size_t{layout.clusterCount} + fat::kFirstDataCluster;
  const std::size_t bytes = layout.fatBits == 12 ? (entries * 3 + 1) / 2 : entries * 2;
  std::vector<std::uint8_t> raw(bytes);
  if (!source.ReadAt(layout.fatOffset, raw.data(), raw.size())) return std::nullopt;
  std::vector<std::uint16_t> table(entries);
  for (std::size_t n = 0; n < entries; ++n) {
    if (layout.fatBits == 16) {
      table[n] = static_cast<std::uint16_t>(fat::Le16(&raw[n * 2]));
    } else {
      // Two 12-bit entries share three bytes.
      const std::size_t at = n * 3 / 2;
      const std::uint32_t pair = fat::Le16(&raw[at]);
      table[n] = static_cast<std::uint16_t>(n % 2 == 0 ? pair & 0xFFF : pair >> 4);
    }
  }
  return table;
}

}  // namespace

Problem OpenFatVolume(std::unique_ptr<ImageSource> source, std::unique_ptr<ImageVolume>* volume) {
  volume->reset();
  if (!source) return Problem::IoError("cannot read the image");
  const std::uint64_t imageSize = source->Size();
  std::uint8_t first[fat::kSectorBytes];
  if (imageSize < sizeof first) {
    return Problem::InvalidInput("not a FAT image: shorter than one sector");
  }
  if (!source->ReadAt(0, first, sizeof first)) return Problem::IoError("cannot read the image");

  std::optional<Layout> layout;
  BpbCheck atStart = CheckBpb(ReadBpb(first), 0, imageSize);
  if (atStart.verdict == BpbVerdict::kValid) {
    layout = atStart.layout;
  } else if (atStart.verdict != BpbVerdict::kNotFat) {
    return OpenError(atStart);
  } else if (std::optional<std::vector<Partition>> partitions = ReadPartitionTable(first)) {
    BpbCheck inPartition = FindPartitionVolume(*source, std::move(*partitions));
    if (inPartition.verdict != BpbVerdict::kValid) return OpenError(inPartition);
    layout = inPartition.layout;
  } else {
    layout = Dos1Layout(*source);
  }
  if (!layout) {
    return LooksLikeBootSector(first) ? OpenError(atStart)
                                      : Problem::InvalidInput("not a FAT image");
  }

  std::optional<std::vector<std::uint16_t>> table = ReadFat(*source, *layout);
  if (!table) return Problem::IoError("cannot read the image");
  *volume = std::make_unique<FatVolume>(std::move(source), *layout, std::move(*table));
  return Problem();
}

}  // namespace varno
