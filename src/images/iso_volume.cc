// Reading an ISO 9660 image.
//
// The image's bytes come from an ImageSource, as a FAT image's do;
// libiso9660 only turns recording times into UTC. The volume descriptors,
// directory records and Rock Ridge entries are decoded here: the library
// lists a directory by path only (every listing walks again from the root),
// reads the Joliet tree whenever Joliet is enabled even when the primary
// tree carries Rock Ridge, and does not follow Rock Ridge continuation
// areas, so a long name loses its end and the attributes recorded after it.
//
// A node is the extent it stands for: bits 0-31 the data length, bits 32-61
// the first sector of the data, bit 62 set when the entry cannot be read
// (its extent lies outside the image or is not one contiguous run), bit 63
// set for a directory. Reading and listing therefore need no table, no walk
// and no memory that grows with the image; an image is limited to 2^30
// sectors (2 TiB) so that every sector fits. A node is checked again before
// each use, so one that did not come from this volume reads nothing outside
// the image either.
//
// Every length and offset from the image is checked before it is used:
// records against their sector, names and system use areas against their
// record, extents against the image's size, Rock Ridge continuation areas
// against their sector, and a chain of continuation areas is cut short.
// A directory is read a few sectors at a time, and its listing may cost no
// more than kMaxListingBytes (image_volume.h), so no directory an image
// describes can take more memory than that.

#include "images/iso_volume.h"

#include <cdio/iso9660.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "text/little_endian.h"

namespace varno {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint64_t kSectorSize = 2048;
static_assert(kSectorSize == ISO_BLOCKSIZE);

constexpr std::uint32_t kMaxSector = (1u << 30) - 1;
// The largest directory extent read; any larger one is damage. It holds
// some 50,000 entries with Rock Ridge names.
constexpr std::uint32_t kMaxDirectoryBytes = 8u << 20;
// Directories are read this many bytes at a time (whole sectors, since no
// record crosses a sector's end).
constexpr std::size_t kDirectoryChunk = 32 * 2048;
constexpr std::uint64_t kMaxImageBytes = (std::uint64_t{kMaxSector} + 1) * kSectorSize;

// Volume descriptors: a run of sectors from 16, ended by a terminator.
constexpr std::uint32_t kFirstDescriptorSector = 16;
constexpr int kMaxDescriptors = 64;
constexpr std::uint8_t kPrimaryDescriptor = 1;
constexpr std::uint8_t kSupplementaryDescriptor = 2;
constexpr std::uint8_t kDescriptorTerminator = 255;
constexpr std::string_view kStandardId = "CD001";  // at byte 1
constexpr std::size_t kVolumeIdAt = 40;
constexpr std::size_t kVolumeIdSize = 32;
constexpr std::size_t kEscapeSequencesAt = 88;  // Joliet: "%/@", "%/C" or "%/E"
constexpr std::size_t kEscapeSequencesSize = 32;
constexpr std::size_t kBlockSizeAt = 128;
constexpr std::size_t kRootRecordAt = 156;
constexpr std::size_t kRootRecordSize = 34;

// Directory record fields (byte offsets); numbers are stored both ways,
// the little-endian half first.
constexpr std::size_t kRecordAttributeSectors = 1;  // extended attribute record
constexpr std::size_t kRecordExtent = 2;
constexpr std::size_t kRecordDataLength = 10;
constexpr std::size_t kRecordTime = 18;
constexpr std::size_t kRecordTimeSize = 7;
constexpr std::size_t kRecordFlags = 25;
constexpr std::size_t kRecordUnitSize = 26;
constexpr std::size_t kRecordInterleaveGap = 27;
constexpr std::size_t kRecordNameLength = 32;
constexpr std::size_t kRecordName = 33;

constexpr std::uint8_t kFlagHidden = 0x01;
constexpr std::uint8_t kFlagDirectory = 0x02;
constexpr std::uint8_t kFlagAssociated = 0x04;
constexpr std::uint8_t kFlagMultiExtent = 0x80;

// Rock Ridge.
constexpr int kMaxContinuationAreas = 16;
constexpr std::size_t kMaxRockRidgeName = 1024;
constexpr std::uint8_t kNameContinues = 0x01;
constexpr std::uint8_t kNameCurrentOrParent = 0x06;
constexpr std::uint32_t kModeTypeMask = 0170000;
constexpr std::uint32_t kModeRegular = 0100000;
constexpr std::uint32_t kModeDirectory = 0040000;
constexpr std::string_view kRockRidgeIds[] = {"RRIP_1991A", "IEEE_P1282", "IEEE_1282"};

std::string_view Chars(Bytes b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

struct Extent {
  std::uint32_t sector = 0;  // first sector of the data
  std::uint32_t size = 0;    // bytes
  bool directory = false;
  bool corrupt = false;
};

constexpr std::uint64_t kNodeDirectory = std::uint64_t{1} << 63;
constexpr std::uint64_t kNodeCorrupt = std::uint64_t{1} << 62;

std::uint64_t NodeOf(const Extent& extent) {
  std::uint64_t kind = extent.directory ? kNodeDirectory : 0;
  if (extent.corrupt) return kind | kNodeCorrupt;
  return kind | std::uint64_t{extent.sector} << 32 | extent.size;
}

Extent ExtentOf(std::uint64_t node) {
  Extent extent;
  extent.directory = (node & kNodeDirectory) != 0;
  extent.corrupt = (node & kNodeCorrupt) != 0;
  extent.sector = static_cast<std::uint32_t>(node >> 32) & kMaxSector;
  extent.size = static_cast<std::uint32_t>(node);
  return extent;
}

// One directory record, its parts located inside it.
struct Record {
  std::size_t length = 0;
  std::uint32_t extent = 0;
  std::uint32_t dataLength = 0;
  std::uint8_t attributeSectors = 0;
  std::uint8_t flags = 0;
  bool interleaved = false;
  Bytes time;
  Bytes name;
  Bytes systemUse;
};

// Decodes the record at the start of `bytes`; false when its length byte
// or its name runs past `bytes`.
bool DecodeRecord(Bytes bytes, Record* record) {
  if (bytes.size() < kRecordName + 1) return false;
  std::size_t length = bytes[0];
  std::size_t nameLength = bytes[kRecordNameLength];
  if (length > bytes.size() || nameLength == 0 || kRecordName + nameLength > length) {
    return false;
  }
  record->length = length;
  record->extent = Le32(bytes, kRecordExtent);
  record->dataLength = Le32(bytes, kRecordDataLength);
  record->attributeSectors = bytes[kRecordAttributeSectors];
  record->flags = bytes[kRecordFlags];
  record->interleaved = bytes[kRecordUnitSize] != 0 || bytes[kRecordInterleaveGap] != 0;
  record->time = bytes.subspan(kRecordTime, kRecordTimeSize);
  record->name = bytes.subspan(kRecordName, nameLength);
  // A name of even length is followed by a padding byte.
  std::size_t systemUseAt = std::min(length, kRecordName + nameLength + (nameLength % 2 == 0));
  record->systemUse = bytes.subspan(systemUseAt, length - systemUseAt);
  return true;
}

bool IsDotOrDotDot(const Record& record) {
  return record.name.size() == 1 && record.name[0] <= 1;
}

// The recording time as seconds since the epoch, the record's offset from
// GMT applied (iso9660_get_dtime gives the time in UTC when asked for GMT);
// 0 when no time is recorded or its fields are out of range.
std::time_t RecordingTime(Bytes bytes) {
  iso9660_dtime_t time;
  static_assert(sizeof time == kRecordTimeSize);
  std::memcpy(&time, bytes.data(), sizeof time);
  if (time.dt_month < 1 || time.dt_month > 12 || time.dt_day < 1 || time.dt_day > 31 ||
      time.dt_hour > 23 || time.dt_minute > 59 || time.dt_second > 59 ||
      time.dt_gmtoff < -48 || time.dt_gmtoff > 52) {
    return 0;
  }
  struct tm utc {};
  if (!iso9660_get_dtime(&time, false, &utc)) return 0;
  std::time_t seconds = timegm(&utc);
  return seconds == -1 ? 0 : seconds;
}

void AppendUtf8(std::uint32_t c, std::string* out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xc0 | c >> 6);
    *out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xe0 | c >> 12);
    *out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
    *out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    *out += static_cast<char>(0xf0 | c >> 18);
    *out += static_cast<char>(0x80 | (c >> 12 & 0x3f));
    *out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
    *out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// A Joliet name (UCS-2 big-endian; pairs of surrogates are taken as UTF-16)
// as UTF-8. A lone surrogate becomes U+FFFD. Empty for an odd byte count.
std::string JolietName(Bytes bytes) {
  std::string name;
  if (bytes.size() % 2 != 0) return name;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    std::uint32_t c = static_cast<std::uint32_t>(bytes[i]) << 8 | bytes[i + 1];
    if (c >= 0xd800 && c < 0xdc00 && i + 3 < bytes.size()) {
      std::uint32_t low = static_cast<std::uint32_t>(bytes[i + 2]) << 8 | bytes[i + 3];
      if (low >= 0xdc00 && low < 0xe000) {
        c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
        i += 2;
      }
    }
    if (c >= 0xd800 && c < 0xe000) c = 0xfffd;
    AppendUtf8(c, &name);
  }
  return name;
}

// "NAME.EXT;1" -> "NAME.EXT", "NAME.;1" -> "NAME".
void StripVersion(std::string* name) {
  std::size_t semicolon = name->rfind(';');
  if (semicolon != std::string::npos &&
      std::all_of(name->begin() + semicolon + 1, name->end(),
                  [](char c) { return c >= '0' && c <= '9'; })) {
    name->erase(semicolon);
  }
  if (name->size() > 1 && name->back() == '.') name->pop_back();
}

// Whether a name can stand as one component of a path.
bool UsableName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("\0/\\", 3)) == std::string_view::npos;
}

// What the Rock Ridge entries of one record say.
struct RockRidge {
  std::string name;
  bool hasName = false;
  bool nameContinues = false;
  bool nameUnusable = false;
  bool leftOut = false;  // a symbolic link, device, pipe or socket, or relocated
  std::uint32_t mode = 0;  // the PX entry's permission bits
  std::optional<std::uint32_t> childLink;  // where a relocated directory is

  void Take(std::string_view signature, Bytes data) {
    if (signature == "NM" && !data.empty()) {
      hasName = true;
      nameContinues = (data[0] & kNameContinues) != 0;
      if ((data[0] & kNameCurrentOrParent) != 0 ||
          name.size() + data.size() - 1 > kMaxRockRidgeName) {
        nameUnusable = true;
      } else {
        name += Chars(data.subspan(1));
      }
    } else if (signature == "PX" && data.size() >= 4) {
      std::uint32_t type = Le32(data, 0) & kModeTypeMask;
      if (type != 0 && type != kModeRegular && type != kModeDirectory) leftOut = true;
      mode = Le32(data, 0) & 0777;
    } else if (signature == "SL" || signature == "RE") {
      leftOut = true;
    } else if (signature == "CL" && data.size() >= 4) {
      childLink = Le32(data, 0);
    }
  }

  bool NameUsable() const {
    return hasName && !nameContinues && !nameUnusable && UsableName(name);
  }
};

class IsoVolume final : public ImageVolume {
 public:
  explicit IsoVolume(std::unique_ptr<ImageSource> source)
      : source_(std::move(source)), imageSize_(source_->Size()) {}

  // Reads the volume descriptors and chooses the tree to take names from.
  Problem Load();

  ImageEntry Root() const override;
  ImageError ListDirectory(const ImageEntry& directory, std::vector<ImageEntry>* entries) override;
  ImageError Read(const ImageEntry& file, std::uint64_t offset, void* buffer, std::size_t count,
                  std::size_t* done) override;
  std::string Describe() const override;

 private:
  enum class Naming { kIso9660, kJoliet, kRockRidge };

  struct ContinuationArea {
    std::uint32_t sector;
    std::uint32_t offset;
    std::uint32_t length;
  };

  bool FitsImage(std::uint64_t sector, std::uint64_t bytes) const {
    return sector <= kMaxSector && sector * kSectorSize + bytes <= imageSize_;
  }
  ImageError ReadBytes(std::uint64_t offset, void* out, std::size_t count);
  Extent ExtentOfRecord(const Record& record, bool directory) const;
  Extent ExtentOfChildLink(std::uint32_t sector);
  std::optional<Record> RootRecord(const std::array<std::uint8_t, kSectorSize>& descriptor) const;
  bool DetectRockRidge();
  ImageError LoadContinuation(const ContinuationArea& area, Bytes* bytes);
  template <typename Visit>
  ImageError ForEachSystemUseEntry(Bytes area, Visit visit);
  // Fills *entry from a record; *listed is false when the record is left out.
  ImageError DescribeRecord(const Record& record, ImageEntry* entry, bool* listed);

  std::unique_ptr<ImageSource> source_;
  std::uint64_t imageSize_;
  Naming naming_ = Naming::kIso9660;
  Extent root_;
  std::size_t systemUseSkip_ = 0;  // bytes before each record's Rock Ridge entries
  std::string volumeId_;
  // The sector of the last continuation area read: a directory's areas
  // share a few sectors.
  std::array<std::uint8_t, kSectorSize> continuation_{};
  std::optional<std::uint32_t> continuationSector_;
};

ImageError IsoVolume::ReadBytes(std::uint64_t offset, void* out, std::size_t count) {
  if (offset > imageSize_ || count > imageSize_ - offset) return ImageError::kCorrupt;
  return source_->ReadAt(offset, out, count) ? ImageError::kNone : ImageError::kIo;
}

Extent IsoVolume::ExtentOfRecord(const Record& record, bool directory) const {
  Extent extent;
  extent.directory = directory;
  std::uint64_t sector = std::uint64_t{record.extent} + record.attributeSectors;
  bool sizeFits = !directory || (record.dataLength > 0 && record.dataLength <= kMaxDirectoryBytes);
  if (record.interleaved || (record.flags & kFlagMultiExtent) != 0 || !sizeFits ||
      !FitsImage(sector, record.dataLength)) {
    extent.corrupt = true;
    return extent;
  }
  extent.sector = static_cast<std::uint32_t>(sector);
  extent.size = record.dataLength;
  return extent;
}

// A relocated directory is found through its "." record, which gives its
// size and must name the sector it is in.
Extent IsoVolume::ExtentOfChildLink(std::uint32_t sector) {
  Extent corrupt;
  corrupt.directory = true;
  corrupt.corrupt = true;
  if (!FitsImage(sector, 1)) return corrupt;
  std::array<std::uint8_t, 256> first{};  // room for the longest record
  std::size_t bytes = static_cast<std::size_t>(
      std::min<std::uint64_t>(first.size(), imageSize_ - sector * kSectorSize));
  Record dot;
  if (ReadBytes(sector * kSectorSize, first.data(), bytes) != ImageError::kNone ||
      !DecodeRecord(Bytes(first.data(), bytes), &dot) || !IsDotOrDotDot(dot) ||
      (dot.flags & kFlagDirectory) == 0) {
    return corrupt;
  }
  Extent extent = ExtentOfRecord(dot, true);
  return extent.sector == sector ? extent : corrupt;
}

ImageError IsoVolume::LoadContinuation(const ContinuationArea& area, Bytes* bytes) {
  if (area.offset >= kSectorSize || area.length > kSectorSize - area.offset ||
      !FitsImage(area.sector, std::uint64_t{area.offset} + area.length)) {
    return ImageError::kCorrupt;
  }
  if (continuationSector_ != area.sector) {
    // The image may end inside the sector, after the area.
    continuationSector_.reset();
    std::size_t bytes = static_cast<std::size_t>(
        std::min<std::uint64_t>(kSectorSize, imageSize_ - area.sector * kSectorSize));
    ImageError error = ReadBytes(area.sector * kSectorSize, continuation_.data(), bytes);
    if (error != ImageError::kNone) return error;
    continuationSector_ = area.sector;
  }
  *bytes = Bytes(continuation_.data() + area.offset, area.length);
  return ImageError::kNone;
}

// Calls visit(signature, data) for each System Use entry of a record: those
// in the record, then those in its continuation areas. An entry that does
// not fit its area ends that area; a damaged continuation area ends the
// walk, as does the terminator, and a chain is followed for a bounded
// number of areas, so a loop of areas ends too. Only a failed read is an
// error.
template <typename Visit>
ImageError IsoVolume::ForEachSystemUseEntry(Bytes area, Visit visit) {
  for (int areas = 0;; ++areas) {
    std::optional<ContinuationArea> next;
    while (area.size() >= 4) {
      std::size_t length = area[2];
      if (length < 4 || length > area.size()) break;
      std::string_view signature = Chars(area.first(2));
      Bytes data = area.subspan(4, length - 4);
      area = area.subspan(length);
      if (signature == "ST") break;
      if (signature == "CE" && data.size() >= 20) {
        next = ContinuationArea{Le32(data, 0), Le32(data, 8), Le32(data, 16)};
      } else {
        visit(signature, data);
      }
    }
    if (!next || areas == kMaxContinuationAreas) return ImageError::kNone;
    ImageError error = LoadContinuation(*next, &area);
    if (error == ImageError::kCorrupt) return ImageError::kNone;
    if (error != ImageError::kNone) return error;
  }
}

std::optional<Record> IsoVolume::RootRecord(
    const std::array<std::uint8_t, kSectorSize>& descriptor) const {
  Record root;
  if (Le16(descriptor, kBlockSizeAt) != kSectorSize ||
      !DecodeRecord(Bytes(descriptor).subspan(kRootRecordAt, kRootRecordSize), &root) ||
      (root.flags & kFlagDirectory) == 0 || ExtentOfRecord(root, true).corrupt) {
    return std::nullopt;
  }
  return root;
}

// Rock Ridge is in use when the first record of the root directory opens
// its system use area with SP (the sharing protocol's check bytes BE EF)
// and names the Rock Ridge extension (ER) or carries its entries.
bool IsoVolume::DetectRockRidge() {
  std::size_t bytes = std::min<std::size_t>(root_.size, kSectorSize);
  std::vector<std::uint8_t> sector(bytes);
  Record dot;
  if (ReadBytes(root_.sector * kSectorSize, sector.data(), bytes) != ImageError::kNone ||
      !DecodeRecord(sector, &dot) || dot.systemUse.size() < 7 ||
      Chars(dot.systemUse.first(2)) != "SP" || dot.systemUse[4] != 0xbe ||
      dot.systemUse[5] != 0xef) {
    return false;
  }
  std::size_t skip = dot.systemUse[6];
  bool rockRidge = false;
  ImageError error = ForEachSystemUseEntry(dot.systemUse, [&](std::string_view signature,
                                                              Bytes data) {
    if (signature == "PX" || signature == "RR" || signature == "NM") rockRidge = true;
    if (signature == "ER" && data.size() >= 4 && 4 + std::size_t{data[0]} <= data.size()) {
      std::string_view id = Chars(data.subspan(4, data[0]));
      for (std::string_view known : kRockRidgeIds) rockRidge = rockRidge || id == known;
    }
  });
  if (error != ImageError::kNone || !rockRidge) return false;
  systemUseSkip_ = skip;
  return true;
}

Problem IsoVolume::Load() {
  if (imageSize_ > kMaxImageBytes) return Problem::InvalidInput("image larger than 2 TiB");
  std::optional<std::array<std::uint8_t, kSectorSize>> primary;
  std::optional<std::array<std::uint8_t, kSectorSize>> joliet;
  std::array<std::uint8_t, kSectorSize> descriptor;
  for (int i = 0; i < kMaxDescriptors; ++i) {
    std::uint32_t sector = kFirstDescriptorSector + i;
    if (!FitsImage(sector, kSectorSize) ||
        ReadBytes(sector * kSectorSize, descriptor.data(), kSectorSize) != ImageError::kNone ||
        Chars(Bytes(descriptor).subspan(1, kStandardId.size())) != kStandardId ||
        descriptor[0] == kDescriptorTerminator) {
      break;
    }
    if (descriptor[0] == kPrimaryDescriptor && !primary) primary = descriptor;
    std::string_view escapes =
        Chars(Bytes(descriptor).subspan(kEscapeSequencesAt, kEscapeSequencesSize));
    bool isJoliet = escapes.find("%/@") != escapes.npos || escapes.find("%/C") != escapes.npos ||
                    escapes.find("%/E") != escapes.npos;
    if (descriptor[0] == kSupplementaryDescriptor && isJoliet && !joliet) joliet = descriptor;
  }
  if (!primary) return Problem::InvalidInput("no ISO 9660 primary volume descriptor");
  std::optional<Record> root = RootRecord(*primary);
  if (!root) return Problem::InvalidInput("the root directory lies outside the image");
  root_ = ExtentOfRecord(*root, true);

  std::string_view id = Chars(Bytes(*primary).subspan(kVolumeIdAt, kVolumeIdSize));
  id = id.substr(0, id.find_last_not_of(std::string_view(" \0", 2)) + 1);
  for (char c : id) volumeId_ += (c >= 0x20 && c < 0x7f) ? c : '?';

  if (DetectRockRidge()) {
    naming_ = Naming::kRockRidge;
  } else if (std::optional<Record> jolietRoot = joliet ? RootRecord(*joliet) : std::nullopt) {
    naming_ = Naming::kJoliet;
    root_ = ExtentOfRecord(*jolietRoot, true);
  }
  return Problem();
}

ImageEntry IsoVolume::Root() const {
  ImageEntry root;
  root.directory = true;
  root.node = NodeOf(root_);
  return root;
}

std::string IsoVolume::Describe() const {
  std::string description = "ISO 9660";
  if (!volumeId_.empty()) description += ", " + volumeId_;
  if (naming_ == Naming::kRockRidge) description += ", Rock Ridge";
  if (naming_ == Naming::kJoliet) description += ", Joliet";
  return description;
}

ImageError IsoVolume::DescribeRecord(const Record& record, ImageEntry* entry, bool* listed) {
  *listed = false;
  bool directory = (record.flags & kFlagDirectory) != 0;
  std::string name;
  std::optional<Extent> extent;
  std::uint32_t mode = 0;
  if (naming_ == Naming::kJoliet) {
    name = JolietName(record.name);
  } else {
    name = std::string(Chars(record.name));
  }
  if (naming_ == Naming::kRockRidge) {
    RockRidge rockRidge;
    Bytes area = record.systemUse.subspan(std::min(systemUseSkip_, record.systemUse.size()));
    ImageError error = ForEachSystemUseEntry(
        area, [&](std::string_view signature, Bytes data) { rockRidge.Take(signature, data); });
    if (error != ImageError::kNone) return error;
    if (rockRidge.leftOut) return ImageError::kNone;
    mode = rockRidge.mode;
    if (rockRidge.childLink) {
      directory = true;
      extent = ExtentOfChildLink(*rockRidge.childLink);
    }
    if (rockRidge.NameUsable()) {
      name = std::move(rockRidge.name);
    } else if (!directory) {
      StripVersion(&name);
    }
  } else if (!directory) {
    StripVersion(&name);
  }
  if (!UsableName(name)) return ImageError::kNone;
  if (!extent) extent = ExtentOfRecord(record, directory);

  entry->name = std::move(name);
  entry->directory = directory;
  entry->size = directory ? 0 : record.dataLength;
  entry->modified = RecordingTime(record.time);
  entry->hidden = (record.flags & kFlagHidden) != 0;
  entry->mode = mode;
  entry->node = NodeOf(*extent);
  *listed = true;
  return ImageError::kNone;
}

ImageError IsoVolume::ListDirectory(const ImageEntry& directory,
                                    std::vector<ImageEntry>* entries) {
  Extent extent = ExtentOf(directory.node);
  if (!extent.directory) return ImageError::kNotDirectory;
  if (extent.corrupt || extent.size == 0 || extent.size > kMaxDirectoryBytes ||
      !FitsImage(extent.sector, extent.size)) {
    return ImageError::kCorrupt;
  }
  std::vector<std::uint8_t> chunk(std::min<std::size_t>(extent.size, kDirectoryChunk));
  std::vector<ImageEntry> listed;
  std::size_t cost = 0;
  // The parts of a file in several extents follow one another under one
  // name; the first stands for the file, the others add to its size.
  std::vector<std::uint8_t> multiExtentName;
  bool multiExtentOpen = false;
  bool previousListed = false;
  for (std::uint64_t read = 0; read < extent.size;) {
    const Bytes bytes(chunk.data(),
                      static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(),
                                                                       extent.size - read)));
    ImageError error =
        ReadBytes(extent.sector * kSectorSize + read, chunk.data(), bytes.size());
    if (error != ImageError::kNone) return error;
    read += bytes.size();
    for (std::size_t at = 0; at < bytes.size();) {
      // Records do not cross sectors; a zero length byte pads to the next.
      std::size_t sectorEnd = std::min(bytes.size(), (at / kSectorSize + 1) * kSectorSize);
      if (bytes[at] == 0) {
        at = sectorEnd;
        continue;
      }
      Record record;
      if (!DecodeRecord(bytes.subspan(at, sectorEnd - at), &record)) return ImageError::kCorrupt;
      at += record.length;

      bool continuesPrevious =
          multiExtentOpen && std::equal(record.name.begin(), record.name.end(),
                                        multiExtentName.begin(), multiExtentName.end());
      multiExtentOpen = (record.flags & kFlagMultiExtent) != 0;
      if (multiExtentOpen) multiExtentName.assign(record.name.begin(), record.name.end());
      if (continuesPrevious) {
        if (previousListed && !listed.back().directory) listed.back().size += record.dataLength;
        continue;
      }
      previousListed = false;
      if (IsDotOrDotDot(record) || (record.flags & kFlagAssociated) != 0) continue;

      ImageEntry entry;
      error = DescribeRecord(record, &entry, &previousListed);
      if (error != ImageError::kNone) return error;
      if (!previousListed) continue;
      cost += ListingCost(entry);
      if (cost > kMaxListingBytes) return ImageError::kCorrupt;
      listed.push_back(std::move(entry));
    }
  }
  entries->swap(listed);
  return ImageError::kNone;
}

ImageError IsoVolume::Read(const ImageEntry& file, std::uint64_t offset, void* buffer,
                           std::size_t count, std::size_t* done) {
  *done = 0;
  Extent extent = ExtentOf(file.node);
  if (extent.directory) return ImageError::kNotDirectory;
  if (extent.corrupt || !FitsImage(extent.sector, extent.size)) return ImageError::kCorrupt;
  if (offset >= extent.size) return ImageError::kNone;
  std::size_t length =
      static_cast<std::size_t>(std::min<std::uint64_t>(count, extent.size - offset));
  ImageError error = ReadBytes(extent.sector * kSectorSize + offset, buffer, length);
  if (error == ImageError::kNone) *done = length;
  return error;
}

// Whether the image starts like an ISO 9660 volume: a primary volume
// descriptor where the first one belongs.
bool LooksLikeIso(ImageSource& source) {
  std::array<std::uint8_t, 1 + kStandardId.size()> start{};
  return source.ReadAt(kFirstDescriptorSector * kSectorSize, start.data(), start.size()) &&
         start[0] == kPrimaryDescriptor && Chars(Bytes(start).subspan(1)) == kStandardId;
}

}  // namespace

Problem OpenIsoVolume(std::unique_ptr<ImageSource> source, std::unique_ptr<ImageVolume>* volume) {
  volume->reset();
  if (!source) return Problem::IoError("cannot read the image");
  if (!LooksLikeIso(*source)) return Problem::InvalidInput("not an ISO 9660 image");
  auto iso = std::make_unique<IsoVolume>(std::move(source));
  if (Problem problem = iso->Load(); !problem.ok()) return problem;
  *volume = std::move(iso);
  return Problem();
}

}  // namespace varno
