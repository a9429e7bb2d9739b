// The icon reader on arbitrary bytes: it must stay inside them (ASan,
// UBSan), and whatever it gives must be a PNG stream of an image within its
// limits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "stores/os2_icon_to_png.h"

namespace {

std::uint32_t Be32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<std::uint8_t>(s[at + i]);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<std::string> png =
      varno::Os2IconToPng(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!png) return 0;
  // Signature, then the header chunk: length, "IHDR", width, height.
  if (png->size() < 24 || png->compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      png->compare(12, 4, "IHDR") != 0) {
    std::abort();
  }
  const std::uint32_t width = Be32(*png, 16), height = Be32(*png, 20);
  if (width == 0 || width > 1024 || height == 0 || height > 1024) std::abort();
  return 0;
}
