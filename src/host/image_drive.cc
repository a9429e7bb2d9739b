#include "host/image_drive.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "images/fat_volume.h"
#include "images/iso_volume.h"

namespace varno {
namespace {

// An ISO 9660 image holds "CD001" in its first volume descriptor, at byte
// 1 of sector 16.
constexpr std::uint64_t kIsoMarkOffset = 16 * 2048 + 1;
constexpr char kIsoMark[] = "CD001";

bool ReadAt(int fd, std::uint64_t offset, char* buffer, std::size_t count) {
  std::size_t have = 0;
  while (have < count) {
    const ssize_t got = ::pread(fd, buffer + have, count - have, static_cast<off_t>(offset + have));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    have += static_cast<std::size_t>(got);
  }
  return true;
}

enum class Kind { kNone, kFat, kIso };

// What the file's first bytes say it is. A FAT image is recognised by its
// reader; here only a boot sector's signature or a FAT's media byte is
// looked for, so that a plain file is not taken for one.
Kind KindOf(int fd) {
  char mark[5];
  if (ReadAt(fd, kIsoMarkOffset, mark, sizeof mark) && std::memcmp(mark, kIsoMark, 5) == 0)
    return Kind::kIso;
  unsigned char sector[512];
  if (!ReadAt(fd, 0, reinterpret_cast<char*>(sector), sizeof sector)) return Kind::kNone;
  const bool bootSignature = sector[510] == 0x55 && sector[511] == 0xAA;
  const bool jump = sector[0] == 0xEB || sector[0] == 0xE9;
  // DOS 1.x floppies have neither: their first FAT (sector 1) opens with a
  // media byte F8 to FF followed by FF FF.
  unsigned char fat[3];
  const bool media = ReadAt(fd, 512, reinterpret_cast<char*>(fat), sizeof fat) && fat[0] >= 0xF8 &&
                     fat[1] == 0xFF && fat[2] == 0xFF;
  return bootSignature || jump || media ? Kind::kFat : Kind::kNone;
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
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  const Kind kind = KindOf(fd);
  ::close(fd);
  return kind != Kind::kNone;
}

std::unique_ptr<ImageDrive> ImageDrive::Open(const std::string& hostPath,
                                             const NameFolding& folding, const CodePage& codePage,
                                             std::string* error) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *error = "cannot open " + hostPath + ": " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<ImageVolume> volume;
  const Kind kind = KindOf(fd);
  switch (kind) {
    case Kind::kIso:
      ::close(fd);
      volume = OpenIsoVolume(hostPath, error);
      break;
    case Kind::kFat: volume = OpenFatVolume(ImageSourceFromDescriptor(fd), error); break;
    case Kind::kNone:
      ::close(fd);
      *error = "not a disk image (a FAT12/16 floppy or disk image, or an ISO 9660 image)";
      return nullptr;
  }
  if (!volume) {
    *error = hostPath + ": " + *error;
    return nullptr;
  }
  return std::unique_ptr<ImageDrive>(
      new ImageDrive(std::move(volume), folding, kind == Kind::kFat ? &codePage : nullptr));
}

HostError ImageDrive::ListingOf(const ImageEntry& directory, const Listing** listing) {
  auto it = listings_.find(directory.node);
  if (it == listings_.end()) {
    std::vector<ImageEntry> entries;
    if (ImageError e = volume_->ListDirectory(directory, &entries); e != ImageError::kNone)
      return HostErrorFromImage(e);
    Listing byKey;
    for (ImageEntry& entry : entries) {
      if (fatNames_) entry.name = fatNames_->ToUtf8(entry.name);
      byKey[folding_.Key(entry.name)].push_back(std::move(entry));
    }
    for (auto& [key, alike] : byKey) {
      std::sort(alike.begin(), alike.end(),
                [](const ImageEntry& a, const ImageEntry& b) { return a.name < b.name; });
    }
    it = listings_.emplace(directory.node, std::move(byKey)).first;
  }
  *listing = &it->second;
  return HostError::kNone;
}

HostError ImageDrive::Find(const std::vector<std::string>& names, ImageEntry* entry) {
  ImageEntry current = volume_->Root();
  for (const std::string& name : names) {
    if (!current.directory) return HostError::kPathNotFound;
    const Listing* listing = nullptr;
    if (HostError e = ListingOf(current, &listing); e != HostError::kNone) return e;
    auto found = listing->find(folding_.Key(name));
    if (found == listing->end() || found->second.empty()) return HostError::kFileNotFound;
    // The exact name when it is among those that fold alike, else the
    // smallest: the choice never varies.
    const std::vector<ImageEntry>& alike = found->second;
    auto exact = std::find_if(alike.begin(), alike.end(),
                              [&](const ImageEntry& e) { return e.name == name; });
    current = exact != alike.end() ? *exact : alike.front();
  }
  *entry = current;
  return HostError::kNone;
}

HostError ImageDrive::Read(const ImageEntry& file, std::uint64_t offset, void* buffer,
                           std::size_t count, std::size_t* done) {
  return HostErrorFromImage(volume_->Read(file, offset, buffer, count, done));
}

}  // namespace varno
