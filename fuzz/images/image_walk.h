// A bounded walk of an image volume for the fuzz targets of its readers:
// every directory listed and every file read, within budgets (a forged
// directory may list itself or an ancestor, and many entries may share one
// chain or extent), aborting on anything a reader must never do: deliver
// bytes with an error, more bytes than asked or than a file's size.
// `checkEntry` aborts on what the reader's own rules forbid in a listing.

#ifndef VARNO_FUZZ_IMAGES_IMAGE_WALK_H_
#define VARNO_FUZZ_IMAGES_IMAGE_WALK_H_

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "images/image_volume.h"

namespace varno::fuzz {

struct WalkBudget {
  int depth = 8;
  int listings = 256;
  std::uint64_t bytes = 8u << 20;
};

inline void ReadWholeFile(ImageVolume& volume, const ImageEntry& file, WalkBudget& budget) {
  char buffer[4096];
  std::uint64_t offset = 0;
  while (budget.bytes > 0) {
    std::size_t done = 0;
    if (volume.Read(file, offset, buffer, sizeof buffer, &done) != ImageError::kNone) {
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

template <typename CheckEntry>
void WalkVolume(ImageVolume& volume, const ImageEntry& directory, int depth, WalkBudget& budget,
                CheckEntry checkEntry) {
  if (depth > budget.depth || budget.listings <= 0) return;
  --budget.listings;
  std::vector<ImageEntry> entries;
  if (volume.ListDirectory(directory, &entries) != ImageError::kNone) return;
  for (const ImageEntry& entry : entries) {
    checkEntry(entry);
    if (entry.directory) {
      WalkVolume(volume, entry, depth + 1, budget, checkEntry);
    } else {
      ReadWholeFile(volume, entry, budget);
    }
  }
}

}  // namespace varno::fuzz

#endif  // VARNO_FUZZ_IMAGES_IMAGE_WALK_H_
