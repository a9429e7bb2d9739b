// The FAT reader on arbitrary images: opening one, listing every directory
// and reading every file must end without a crash, a hang, a leak or a
// read outside the input (ASan, UBSan), and never deliver more than a
// file's size. The walk itself is bounded: a forged directory may list
// itself or an ancestor, and many entries may share one chain.
//
// Each input is read twice: as the whole image, and as the head of a
// 1 GiB image of zeros. The second reaches FAT16 volumes (4085 clusters
// and more), which no input of a fuzzer's size can hold whole.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "images/fat_volume.h"
#include "image_walk.h"

namespace {

constexpr std::uint64_t kPaddedImageBytes = std::uint64_t{1} << 30;

// The input followed by zeros up to a size.
class PaddedSource : public varno::ImageSource {
 public:
  PaddedSource(const std::uint8_t* data, std::size_t size, std::uint64_t paddedSize)
      : data_(data), size_(size), paddedSize_(std::max<std::uint64_t>(size, paddedSize)) {}
  std::uint64_t Size() const override { return paddedSize_; }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    if (offset > paddedSize_ || count > paddedSize_ - offset) return false;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::memset(out, 0, count);
    if (offset < size_) {
      std::memcpy(out, data_ + offset, std::min<std::uint64_t>(count, size_ - offset));
    }
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::uint64_t paddedSize_;
};

void OpenAndWalk(std::unique_ptr<varno::ImageSource> source) {
  std::unique_ptr<varno::ImageVolume> volume;
  const varno::Problem problem = varno::OpenFatVolume(std::move(source), &volume);
  if (problem.ok() != (volume != nullptr)) std::abort();
  if (!volume) {
    if (problem.message().empty()) std::abort();
    return;
  }
  if (volume->Describe().empty()) std::abort();
  varno::fuzz::WalkBudget budget;
  varno::fuzz::WalkVolume(*volume, volume->Root(), 0, budget, [](const varno::ImageEntry& entry) {
    if (entry.name.empty() || (entry.directory && entry.size != 0)) std::abort();
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OpenAndWalk(varno::ImageSourceFromMemory(data, size));
  OpenAndWalk(std::make_unique<PaddedSource>(data, size, kPaddedImageBytes));
  return 0;
}
