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

#include "host/fat_volume.h"

namespace {

constexpr int kMaxDepth = 8;
constexpr int kMaxListings = 256;
constexpr std::uint64_t kMaxBytesRead = 8u << 20;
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

struct Budget {
  int listings = kMaxListings;
  std::uint64_t bytes = kMaxBytesRead;
};

void ReadFile(varno::ImageVolume& volume, const varno::ImageEntry& file, Budget& budget) {
  char buffer[4096];
  std::uint64_t offset = 0;
  while (budget.bytes > 0) {
    std::size_t done = 0;
    varno::ImageError error = volume.Read(file, offset, buffer, sizeof buffer, &done);
    if (error != varno::ImageError::kNone) {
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
    if (entry.name.empty() || (entry.directory && entry.size != 0)) std::abort();
    if (entry.directory) {
      Walk(volume, entry, depth + 1, budget);
    } else {
      ReadFile(volume, entry, budget);
    }
  }
}

void OpenAndWalk(std::unique_ptr<varno::ImageSource> source) {
  std::string error;
  std::unique_ptr<varno::ImageVolume> volume = varno::OpenFatVolume(std::move(source), &error);
  if (!volume) {
    if (error.empty()) std::abort();
    return;
  }
  if (volume->Describe().empty()) std::abort();
  Budget budget;
  Walk(*volume, volume->Root(), 0, budget);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OpenAndWalk(varno::ImageSourceFromMemory(data, size));
  OpenAndWalk(std::make_unique<PaddedSource>(data, size, kPaddedImageBytes));
  return 0;
}
