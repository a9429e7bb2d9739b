// A drive (or a host source) that is a disk image: a FAT12/16 floppy or disk
// image, or an ISO 9660 CD image, read without mounting it. It is read-only.
// Names are found case-blind, as on every drive; the entries of the
// directories used lately are kept, within a fixed budget, so finding a
// file costs no scan of the image. Names are UTF-8, as the host's are: a FAT image's names, which
// are in the code page of the machine that wrote them, are converted
// through the script's code page.

#ifndef VARNO_HOST_IMAGE_DRIVE_H_
#define VARNO_HOST_IMAGE_DRIVE_H_

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/name_folding.h"
#include "images/image_volume.h"
#include "text/code_page.h"
#include "text/problem.h"

namespace varno {

class ImageDrive {
 public:
  // Opens the image at `hostPath` into *drive. When it cannot, *drive is
  // null and the Problem says why ("not a disk image ...", or, after the
  // path, what its reader found wrong with it).
  static Problem Open(const std::string& hostPath, const NameFolding& folding,
                      const CodePage& codePage, std::unique_ptr<ImageDrive>* drive);

  // Whether the host file looks like an image of a kind this reads, by its
  // first bytes (its name does not count).
  static bool LooksLikeImage(const std::string& hostPath);

  // The entry that `names` (below the root, as given) lead to, with its
  // stored name. kFileNotFound when a name is missing, kPathNotFound when a
  // name on the way is a file, kDataError when the image is damaged
  // there. No names: the root.
  HostError Find(const std::vector<std::string>& names, ImageEntry* entry);

  // Reads a file's bytes; damage in the image is a failed read.
  HostError Read(const ImageEntry& file, std::uint64_t offset, void* buffer, std::size_t count,
                 std::size_t* done);

  // "FAT12, 1440 KiB", "ISO 9660, VOLUME".
  std::string Describe() const { return volume_->Describe(); }

 private:
  ImageDrive(std::unique_ptr<ImageVolume> volume, const NameFolding& folding,
             const CodePage* fatNames)
      : volume_(std::move(volume)), folding_(folding), fatNames_(fatNames) {}

  // A directory's entries with their folded names, sorted by them (and
  // alike ones by name). Listings are kept, the most recently used first,
  // while together they cost at most kCachedListingBytes: a copy looks into
  // the same few directories again and again, and an image whose
  // directories all point at one huge one takes no more memory than that.
  struct Listing {
    std::vector<std::pair<std::string, ImageEntry>> byKey;
    std::size_t cost = 0;  // bytes, near enough
    std::list<std::uint64_t>::iterator recent;
  };
  static constexpr std::size_t kCachedListingBytes = 8u << 20;
  // The listing of `directory`, valid until the next call.
  HostError ListingOf(const ImageEntry& directory, const Listing** listing);

  std::unique_ptr<ImageVolume> volume_;
  const NameFolding& folding_;
  const CodePage* fatNames_;  // the code page of a FAT image's names; null for ISO
  std::unordered_map<std::uint64_t, Listing> listings_;  // by the directory's node
  std::list<std::uint64_t> recent_;                      // their nodes, most recent first
  std::size_t cachedBytes_ = 0;
};

// How an image error reads as a host error.
HostError HostErrorFromImage(ImageError error);

}  // namespace varno

#endif  // VARNO_HOST_IMAGE_DRIVE_H_
