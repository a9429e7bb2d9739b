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

#include "images/iso_volume.h"
#include "image_walk.h"

namespace {

constexpr off_t kPaddedSize = 1 << 20;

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
    varno::fuzz::WalkBudget budget;
    budget.listings = 128;
    budget.bytes = 4u << 20;
    varno::fuzz::WalkVolume(*volume, volume->Root(), 0, budget, [](const varno::ImageEntry& e) {
      // A name that could not be a path component.
      if (e.name.empty() || e.name == "." || e.name == ".." ||
          e.name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
        std::abort();
      }
    });
  } else if (error.empty()) {
    std::abort();
  }
  volume.reset();
  close(fd);
  return 0;
}
