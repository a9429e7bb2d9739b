// The ISO 9660 reader on arbitrary images: opening one, listing every
// directory (with its Rock Ridge or Joliet names) and reading every file
// must end without a crash, a hang, a leak or a read outside the image,
// and never deliver more than a file's size. The walk is bounded: a forged
// directory may list itself or an ancestor.
//
// Each input is followed by zeros up to 1 MiB: an image's descriptors start
// at 32 KiB and its tail is mostly empty, so seeds stay small.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "images/iso_volume.h"
#include "image_walk.h"

namespace {

constexpr std::size_t kPaddedSize = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> image(data, data + size);
  if (image.size() < kPaddedSize) image.resize(kPaddedSize);
  std::unique_ptr<varno::ImageVolume> volume;
  const varno::Problem problem =
      varno::OpenIsoVolume(varno::ImageSourceFromMemory(image.data(), image.size()), &volume);
  if (problem.ok() != (volume != nullptr)) std::abort();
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
  } else if (problem.message().empty()) {
    std::abort();
  }
  volume.reset();
  return 0;
}
