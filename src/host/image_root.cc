/*
 * Presents a disk image as a read-only root. Attach opens the image and must have succeeded before
 * Find, which uses the drive unchecked. Find turns names into a Place, and Status and Open work
 * from that Place without another lookup. The files Open hands out share ownership of the drive,
 * so the image stays readable while one of them lives, but each keeps its own position.
 */
#include "host/image_root.h"

#include <algorithm>
#include <cstdint>

#include "host/posix_calls.h"

namespace varno {
namespace {

// A file of an image, read through its reader from its own position.
class ImageFile final : public RootFile {
 public:
  ImageFile(std::shared_ptr<ImageDrive> drive, const ImageEntry& entry)
      : drive_(std::move(drive)), entry_(entry) {}

  HostError Read(void* buffer, std::size_t count, std::size_t* done) override {
    std::size_t got = 0;
    // Reading into a local count leaves both position_ and *done untouched when the drive fails.
    if (HostError e = drive_->Read(entry_, position_, buffer, count, &got); e != HostError::kNone)
      return e;
    position_ += got;
    *done = got;
    return HostError::kNone;
  }
  HostError ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                   std::size_t* done) override {
    // Leaves position_ alone, so it can be mixed with sequential reads.
    return drive_->Read(entry_, offset, buffer, count, done);
  }
  HostError Write(const void*, std::size_t, std::size_t*) override {
    return HostError::kWriteProtect;
  }
  HostError Seek(std::int64_t offset, SeekOrigin origin, std::int64_t* position) override {
    const std::int64_t base = origin == SeekOrigin::kStart     ? 0
                              : origin == SeekOrigin::kCurrent ? static_cast<std::int64_t>(position_)
                                                               : static_cast<std::int64_t>(entry_.size);
    // Compares before adding, so that a sum past INT64_MAX is refused rather than overflowing. In
    // a file of 100 bytes, -100 from the end gives 0 and -101 is refused; a position beyond the
    // end is accepted.
    if (offset < 0 ? base < -offset : base > INT64_MAX - offset) return HostError::kInvalidParameter;
    position_ = static_cast<std::uint64_t>(base + offset);
    *position = base + offset;
    return HostError::kNone;
  }
  HostError QueryInfo(FileStatus3* info) override {
    FillImageStatus(entry_, info);
    return HostError::kNone;
  }
  HostError SetInfo(const FileStatus3&) override { return HostError::kWriteProtect; }
  HostError Close() override { return HostError::kNone; }

 private:
  std::shared_ptr<ImageDrive> drive_;
  ImageEntry entry_;
  std::uint64_t position_ = 0;
};

}  // namespace

void FillImageStatus(const ImageEntry& entry, FileStatus3* info) {
  FileStatus3 result;
  const FatStamp written =
      entry.wallClock ? PackFatStampWallClock(entry.modified) : PackFatStamp(entry.modified);
  result.creationDate = result.lastAccessDate = result.lastWriteDate = written.date;
  result.creationTime = result.lastAccessTime = result.lastWriteTime = written.time;
  // The unsigned size is capped at INT64_MAX first, since a larger one could turn negative in the
  // cast before Clamp32 sees it.
  result.fileSize = Clamp32(static_cast<std::int64_t>(std::min<std::uint64_t>(entry.size, INT64_MAX)));
  result.allocatedSize = result.fileSize;
  // The image's own attributes: a file is read-only when the image says so
  // (not merely because the image cannot be written), and its permission
  // bits travel when the image keeps them.
  if (entry.readOnly || (entry.mode != 0 && !(entry.mode & 0200))) result.attributes = kAttrReadOnly;
  // A mode of 0 counts as none kept. For mode 0444 the write bit 0200 is clear, so read-only is
  // already set, and the bits 0444 are added to it here.
  if (entry.mode != 0)
    result.attributes |= kAttrHostModePresent | ((entry.mode & 0777) << kAttrHostModeShift);
  if (entry.directory) result.attributes |= kAttrDirectory;
  if (entry.hidden) result.attributes |= kAttrHidden;
  if (entry.system) result.attributes |= kAttrSystem;
  *info = result;
}

HostError ImageRoot::Attach() {
  // Later calls reuse the open drive; after a failure drive_ is still empty, so the next call
  // tries again.
  if (drive_) return HostError::kNone;
  std::unique_ptr<ImageDrive> opened;
  if (!ImageDrive::Open(hostPath_, folding_, *codePage_, &opened).ok())
    return HostError::kGeneralFailure;
  drive_ = std::move(opened);
  return HostError::kNone;
}

// For names A, B the directory is A and the name B. The flags are only ever set to true and the
// directory is extended from what it holds, so the Place must come in fresh. When lenient, a path
// that cannot be followed is recorded in the Place and still returns kNone.
HostError ImageRoot::Find(const std::vector<std::string>& names, bool lenient, Place* place) {
  // The directory first, then the name in it.
  std::vector<std::string> parents(names.begin(), names.end() - (names.empty() ? 0 : 1));
  ImageEntry directory;
  if (HostError e = drive_->Find(parents, &directory); e != HostError::kNone) {
    if (!lenient) return e;
    place->missingParent = true;
  }
  for (const std::string& name : parents) place->directory = Join(place->directory, name);
  // No names means the root itself; place->name is not set, and Open refuses an empty name.
  if (names.empty()) {
    place->exists = true;
    place->entry = directory;
    return HostError::kNone;
  }
  place->name = names.back();
  if (place->missingParent) return HostError::kNone;
  if (!directory.directory) {
    if (!lenient) return HostError::kPathNotFound;
    place->missingParent = true;
    return HostError::kNone;
  }
  // A missing last name is no error, even when not lenient: exists stays unset, and Status and
  // Open decide what that means. A match replaces the name asked for with the stored one, which
  // may differ in case.
  HostError e = drive_->Find(names, &place->entry);
  if (e == HostError::kNone) {
    place->exists = true;
    place->name = place->entry.name;
  } else if (e != HostError::kFileNotFound && !lenient) {
    return e;
  }
  return HostError::kNone;
}

HostError ImageRoot::Status(const Place& place, FileStatus3* info) {
  if (!place.exists) return HostError::kFileNotFound;
  FillImageStatus(place.entry, info);
  return HostError::kNone;
}

HostError ImageRoot::Open(const Place& place, OpenMode mode, std::unique_ptr<RootFile>* file) {
  // Its files open for reading and nothing else.
  if (!place.exists) return mode == OpenMode::kCreateOrReplace ? kReadOnly : HostError::kFileNotFound;
  // Tested before the mode, so a directory gives kAccessDenied even when asked for writing.
  if (place.name.empty() || place.entry.directory) return HostError::kAccessDenied;
  if (mode != OpenMode::kReadOnly) return kReadOnly;
  *file = std::make_unique<ImageFile>(drive_, place.entry);
  return HostError::kNone;
}

HostError ImageRoot::Describe(FileSystemKind* kind, std::uint64_t* freeBytes) {
  *kind = FileSystemKind::kFat;  // 8.3 names, and read-only anyway
  *freeBytes = 0;
  return HostError::kNone;
}

}  // namespace varno
