// The ISO 9660 reader on arbitrary images: opening one, listing every
// directory (with its Rock Ridge or Joliet names) and reading every file
// must end without a crash, a hang, a leak or a read outside the image,
// and never deliver more than a file's size. The walk is bounded: a forged
// directory may list itself or an ancestor.
//
// The reader opens images by path, so each input goes into a memory file,
// followed by zeros up to 1 MiB: an image's descriptors start at 32 KiB
// and its tail is mostly empty, so seeds stay small.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/iso_volume.h"

namespace {

constexpr int kMaxDepth = 8;
constexpr int kMaxListings = 128;
constexpr std::uint64_t kMaxBytesRead = 4u << 20;
constexpr off_t kPaddedSize = 1 << 20;

struct Budget {
  int listings = kMaxListings;
  std::uint64_t bytes = kMaxBytesRead;
};

void ReadFile(varno::ImageVolume& volume, const varno::ImageEntry& file, Budget& budget) {
  char buffer[4096];
  std::uint64_t offset = 0;
  while (budget.bytes > 0) {
    std::size_t done = 0;
    if (volume.Read(file, offset, buffer, sizeof buffer, &done) != varno::ImageError::kNone) {
      if (done != 0) std::abort();
      return;
    }
    if (done == 0) return;
    if (done > sizeof buffer) std::abort();
    offset += done;
    if (offset > file.size) std::abort();
    budget.bytes -= std::min<std::uint64_t>(done, budget.bytes);
  }
}

void Walk(varno::ImageVolume& volume, const varno::ImageEntry& directory, int depth,
          Budget& budget) {
  if (depth > kMaxDepth || budget.listings <= 0) return;
  --budget.listings;
  std::vector<varno::ImageEntry> entries;
  if (volume.ListDirectory(directory, &entries) != varno::ImageError::kNone) return;
  for (const varno::ImageEntry& entry : entries) {
    if (entry.name.empty() || entry.name == "." || entry.name == ".." ||
        entry.name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
      std::abort();  // a name that could not be a path component
    }
    if (entry.directory) {
      Walk(volume, entry, depth + 1, budget);
    } else {
      ReadFile(volume, entry, budget);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("image", MFD_CLOEXEC);
  if (fd < 0) return 0;
  std::size_t written = 0;
  while (written < size) {
    const ssize_t put = write(fd, data + written, size - written);
    if (put <= 0) break;
    written += static_cast<std::size_t>(put);
  }
  if (static_cast<off_t>(size) < kPaddedSize) (void)!ftruncate(fd, kPaddedSize);
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  std::string error;
  std::unique_ptr<varno::ImageVolume> volume = varno::OpenIsoVolume(path, &error);
  if (volume) {
    if (volume->Describe().empty()) std::abort();
    Budget budget;
    Walk(*volume, volume->Root(), 0, budget);
  } else if (error.empty()) {
    std::abort();
  }
  volume.reset();
  close(fd);
  return 0;
}
