// A read-only file system inside a disk image (a FAT12/16 floppy or hard-disk
// image, an ISO 9660 CD image), read without mounting it. The host layer maps
// a drive letter to a volume and walks the volume's directories itself, so a
// volume only has to list a directory and read a file's bytes.
//
// Everything a volume reads comes from a file that someone else made: every
// offset, length, cluster number and name is checked before use. A damaged
// image (truncated, a cluster chain that loops or runs past the end, a
// directory that points outside the image) is an error for the file or
// directory concerned, never a crash, a hang or a read outside the image.
//
// Threading: one volume serves one thread.

#ifndef VARNO_IMAGES_IMAGE_VOLUME_H_
#define VARNO_IMAGES_IMAGE_VOLUME_H_

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "text/problem.h"

namespace varno {

// What went wrong inside an image.
enum class ImageError {
  kNone = 0,
  kNotFound,      // no such entry
  kNotDirectory,  // a file where a directory was asked for, or the reverse
  kCorrupt,       // the image's structures are inconsistent for this entry
  kIo,            // reading the image file failed
};

// One entry of a volume: what the host layer needs to name it, tell files
// from directories, give its status and read it. `node` is the volume's own
// reference (a first cluster, an extent), opaque to callers.
struct ImageEntry {
  std::string name;           // as stored: 8-bit bytes (FAT: the 8.3 name as
                              // "NAME.EXT" without padding; ISO: the Rock Ridge
                              // name, else Joliet as UTF-8, else the ISO name
                              // without ";1" and without a lone trailing '.')
  bool directory = false;
  std::uint64_t size = 0;     // bytes; 0 for directories
  std::time_t modified = 0;   // last-write time, seconds since the epoch (UTC);
                              // 0 when unknown
  bool wallClock = false;     // `modified` is a stamp without a zone (FAT): the
                              // time its maker's clock showed, read as UTC
  bool readOnly = false;      // FAT attribute 0x01
  std::uint32_t mode = 0;     // the rwx bits, where the image keeps them (Rock Ridge);
                              // 0 when it does not
  bool hidden = false;        // FAT attribute 0x02
  bool system = false;        // FAT attribute 0x04
  std::uint64_t node = 0;
};

// What an entry of a listing costs in memory, near enough: the entry and
// its name. A directory whose listing would cost more than kMaxListingBytes
// is damage (kCorrupt), so that listing any directory an image describes
// takes bounded memory. (A FAT directory, at most 65,536 short names, never
// comes near it; an ISO 9660 directory of long Rock Ridge names can.)
inline constexpr std::size_t kMaxListingBytes = 8u << 20;
inline std::size_t ListingCost(const ImageEntry& entry) {
  return sizeof(ImageEntry) + entry.name.size();
}

class ImageVolume {
 public:
  virtual ~ImageVolume() = default;

  // The root directory.
  virtual ImageEntry Root() const = 0;

  // The entries of a directory, without "." and "..", in stored order.
  // Deleted entries, volume labels and long-name fragments are left out.
  // A directory larger than the image or than the volume's bound for a
  // directory, or whose listing would cost more than kMaxListingBytes, is
  // kCorrupt.
  virtual ImageError ListDirectory(const ImageEntry& directory,
                                   std::vector<ImageEntry>* entries) = 0;

  // Reads up to `count` bytes of a file from `offset`; *done is 0 at the end
  // of the file. Reading must not cost a walk of the whole file or image per
  // call: a volume may keep what it learned about a file (its cluster list)
  // between calls for the same node.
  virtual ImageError Read(const ImageEntry& file, std::uint64_t offset, void* buffer,
                          std::size_t count, std::size_t* done) = 0;

  // A short description of the volume for messages ("FAT12, 1440 KiB").
  virtual std::string Describe() const = 0;
};

// A short English description of an error, for messages and tests.
const char* ImageErrorName(ImageError error);

// The bytes of an image file. Volumes read through it only; an image file is
// never written.
class ImageSource {
 public:
  virtual ~ImageSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads exactly `count` bytes at `offset`; false when they are not all
  // there (past the end) or the read fails.
  virtual bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) = 0;
};

// An image file open for reading (the source owns the descriptor), and an
// image held in memory (for tests and fuzzing; the bytes must outlive it).
std::unique_ptr<ImageSource> ImageSourceFromDescriptor(int fd);
std::unique_ptr<ImageSource> ImageSourceFromMemory(const void* data, std::size_t size);

// The image file at `path`, opened read-only without blocking (a FIFO does
// not hang it); only a regular file or a block device is an image. When it
// cannot be opened (an I/O Problem) or is neither (invalid input), a
// Problem saying so in a sentence, and *source is left null.
Problem ImageSourceFromFile(const std::string& path, std::unique_ptr<ImageSource>* source);

}  // namespace varno

#endif  // VARNO_IMAGES_IMAGE_VOLUME_H_
