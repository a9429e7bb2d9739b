// A root that is a disk image (image_drive.h): read-only, so that every
// change answers kWriteProtect here and nowhere else. Its files are read
// through the image's reader; they have no host path and no descriptor.

#ifndef VARNO_HOST_IMAGE_ROOT_H_
#define VARNO_HOST_IMAGE_ROOT_H_

#include <memory>
#include <string>

#include "host/image_drive.h"
#include "host/name_folding.h"
#include "host/root.h"
#include "text/code_page.h"

namespace varno {

class ImageRoot final : public Root {
 public:
  // The image at `hostPath`, its FAT names read in `*codePage` (which must
  // outlive the root, as `folding` must).
  ImageRoot(std::string hostPath, const NameFolding& folding, const CodePage* const& codePage)
      : hostPath_(std::move(hostPath)), folding_(folding), codePage_(codePage) {}

  HostError Attach() override;
  void Forget() override { drive_.reset(); }
  bool ReadOnly() const override { return true; }

  HostError Find(const std::vector<std::string>& names, bool lenient, Place* place) override;
  HostError Status(const Place& place, FileStatus3* info) override;
  bool IsDirectory(const Place& place) override { return place.exists && place.entry.directory; }
  HostError Open(const Place& place, OpenMode mode, std::unique_ptr<RootFile>* file) override;
  HostError Describe(FileSystemKind* kind, std::uint64_t* freeBytes) override;

  // Nothing on an image changes, and nothing on it has a path of the
  // host's own.
  HostError CreateTemporary(const Place&, std::unique_ptr<RootFile>*, std::string*) override {
    return kReadOnly;
  }
  HostError ReplaceFile(const Place&, std::string_view) override { return kReadOnly; }
  HostError Delete(const Place&) override { return kReadOnly; }
  HostError Rename(const Place&, const Place&) override { return kReadOnly; }
  HostError MakeDirectory(const Place&) override { return kReadOnly; }
  HostError RemoveDirectory(const Place&) override { return kReadOnly; }
  HostError LockDirectory(const Place&, int*) override { return kReadOnly; }
  HostError HostPathOf(const Place&, std::string*) override { return HostError::kAccessDenied; }
  HostError ProgramPath(const Place&, std::string*) override { return HostError::kFileNotFound; }
  HostError Flush() override { return HostError::kNone; }

 private:
  static constexpr HostError kReadOnly = HostError::kWriteProtect;

  std::string hostPath_;
  const NameFolding& folding_;
  const CodePage* const& codePage_;
  // Shared with the files open on it, which outlive a Forget.
  std::shared_ptr<ImageDrive> drive_;
};

// The standard information of an entry of a disk image.
void FillImageStatus(const ImageEntry& entry, FileStatus3* info);

}  // namespace varno

#endif  // VARNO_HOST_IMAGE_ROOT_H_
