#include "host/image_drive.h"

#include <algorithm>
#include <cstring>

#include "images/fat_volume.h"
#include "images/iso_volume.h"

namespace varno {
namespace {

// An ISO 9660 image holds "CD001" in its first volume descriptor, at byte
// 1 of sector 16.
constexpr std::uint64_t kIsoMarkOffset = 16 * 2048 + 1;
constexpr char kIsoMark[] = "CD001";

enum class Kind { kNone, kFat, kIso };

// What the image's first bytes say it is. A FAT image is recognised by its
// reader; here only a boot sector's signature or a FAT's media byte is
// looked for, so that a plain file is not taken for one.
Kind KindOf(ImageSource& source) {
  char mark[5];
  if (source.ReadAt(kIsoMarkOffset, mark, sizeof mark) && std::memcmp(mark, kIsoMark, 5) == 0)
    return Kind::kIso;
  unsigned char sector[512];
  if (!source.ReadAt(0, sector, sizeof sector)) return Kind::kNone;
  const bool bootSignature = sector[510] == 0x55 && sector[511] == 0xAA;
  const bool jump = sector[0] == 0xEB || sector[0] == 0xE9;
  // DOS 1.x floppies have neither: their first FAT (sector 1) opens with a
  // media byte F8 to FF followed by FF FF.
  unsigned char fat[3];
  const bool media = source.ReadAt(512, fat, sizeof fat) && fat[0] >= 0xF8 && fat[1] == 0xFF &&
                     fat[2] == 0xFF;
  return bootSignature || jump || media ? Kind::kFat : Kind::kNone;
}

// What a cached entry costs: the entry, its folded name and both names'
// bytes.
std::size_t CostOf(const std::string& key, const ImageEntry& entry) {
  return sizeof(key) + key.size() + ListingCost(entry);
}

}  // namespace

HostError HostErrorFromImage(ImageError error) {
  switch (error) {
    case ImageError::kNone: return HostError::kNone;
    case ImageError::kNotFound: return HostError::kFileNotFound;
    case ImageError::kNotDirectory: return HostError::kPathNotFound;
    case ImageError::kCorrupt: return HostError::kDataError;
    case ImageError::kIo: return HostError::kGeneralFailure;
  }
  return HostError::kGeneralFailure;
}

bool ImageDrive::LooksLikeImage(const std::string& hostPath) {
  std::unique_ptr<ImageSource> source;
  return ImageSourceFromFile(hostPath, &source).ok() && KindOf(*source) != Kind::kNone;
}

Problem ImageDrive::Open(const std::string& hostPath, const NameFolding& folding,
                         const CodePage& codePage, std::unique_ptr<ImageDrive>* drive) {
  drive->reset();
  std::unique_ptr<ImageSource> source;
  if (Problem problem = ImageSourceFromFile(hostPath, &source); !problem.ok())
    return problem.Within(hostPath + ": ");
  std::unique_ptr<ImageVolume> volume;
  Problem problem;
  const Kind kind = KindOf(*source);
  switch (kind) {
    case Kind::kIso: problem = OpenIsoVolume(std::move(source), &volume); break;
    case Kind::kFat: problem = OpenFatVolume(std::move(source), &volume); break;
    case Kind::kNone:
      return Problem::InvalidInput(
          "not a disk image (a FAT12/16 floppy or disk image, or an ISO 9660 image)");
  }
  if (!problem.ok()) return problem.Within(hostPath + ": ");
  drive->reset(new ImageDrive(std::move(volume), folding, kind == Kind::kFat ? &codePage : nullptr));
  return Problem();
}

HostError ImageDrive::ListingOf(const ImageEntry& directory, const Listing** listing) {
  if (auto it = listings_.find(directory.node); it != listings_.end()) {
    recent_.splice(recent_.begin(), recent_, it->second.recent);
    *listing = &it->second;
    return HostError::kNone;
  }
  std::vector<ImageEntry> entries;
  if (ImageError e = volume_->ListDirectory(directory, &entries); e != ImageError::kNone)
    return HostErrorFromImage(e);
  Listing made;
  made.byKey.reserve(entries.size());
  for (ImageEntry& entry : entries) {
    if (fatNames_) entry.name = fatNames_->ToUtf8(entry.name);
    std::string key = folding_.Key(entry.name);
    made.cost += CostOf(key, entry);
    made.byKey.emplace_back(std::move(key), std::move(entry));
  }
  entries = {};
  std::sort(made.byKey.begin(), made.byKey.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second.name < b.second.name;
  });
  // The listings used least recently make room; the new one stays even
  // when it alone is over the budget, since the lookup in hand needs it.
  while (!recent_.empty() && cachedBytes_ + made.cost > kCachedListingBytes) {
    auto oldest = listings_.find(recent_.back());
    cachedBytes_ -= oldest->second.cost;
    listings_.erase(oldest);
    recent_.pop_back();
  }
  recent_.push_front(directory.node);
  made.recent = recent_.begin();
  cachedBytes_ += made.cost;
  *listing = &listings_.emplace(directory.node, std::move(made)).first->second;
  return HostError::kNone;
}

HostError ImageDrive::Find(const std::vector<std::string>& names, ImageEntry* entry) {
  ImageEntry current = volume_->Root();
  for (const std::string& name : names) {
    if (!current.directory) return HostError::kPathNotFound;
    const Listing* listing = nullptr;
    if (HostError e = ListingOf(current, &listing); e != HostError::kNone) return e;
    const std::string key = folding_.Key(name);
    auto first = std::lower_bound(
        listing->byKey.begin(), listing->byKey.end(), key,
        [](const std::pair<std::string, ImageEntry>& e, const std::string& k) { return e.first < k; });
    auto last = first;
    while (last != listing->byKey.end() && last->first == key) ++last;
    if (first == last) return HostError::kFileNotFound;
    // The exact name when it is among those that fold alike, else the
    // smallest: the choice never varies.
    auto exact = std::find_if(first, last, [&](const auto& e) { return e.second.name == name; });
    current = exact != last ? exact->second : first->second;
  }
  *entry = current;
  return HostError::kNone;
}

HostError ImageDrive::Read(const ImageEntry& file, std::uint64_t offset, void* buffer,
                           std::size_t count, std::size_t* done) {
  return HostErrorFromImage(volume_->Read(file, offset, buffer, count, done));
}

}  // namespace varno
