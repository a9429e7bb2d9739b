// The layout of a standard 1440 KiB FAT12 floppy image, for the tests that
// damage one on purpose: one reserved sector, two FATs of nine sectors,
// then the root directory of 224 entries.

#ifndef VARNO_TESTS_SUPPORT_FLOPPY_LAYOUT_H_
#define VARNO_TESTS_SUPPORT_FLOPPY_LAYOUT_H_

#include <cstddef>
#include <string>

namespace varno {

inline constexpr std::size_t kFloppyFatOffset = 512;
inline constexpr std::size_t kFloppyRootOffset = 19 * 512;

// Sets a FAT12 entry of such an image in both FATs.
inline void SetFloppyFat12(std::string& image, unsigned cluster, unsigned value) {
  for (std::size_t fat = 0; fat < 2; ++fat) {
    const std::size_t at = kFloppyFatOffset + fat * 9 * 512 + cluster * 3 / 2;
    auto* p = reinterpret_cast<unsigned char*>(&image[at]);
    if (cluster % 2 == 0) {
      p[0] = static_cast<unsigned char>(value);
      p[1] = static_cast<unsigned char>((p[1] & 0xF0) | (value >> 8));
    } else {
      p[0] = static_cast<unsigned char>((p[0] & 0x0F) | (value << 4));
      p[1] = static_cast<unsigned char>(value >> 4);
    }
  }
}

}  // namespace varno

#endif  // VARNO_TESTS_SUPPORT_FLOPPY_LAYOUT_H_
