/*
 * Both functions first check the signature and the whole header chunk, which lets them use fixed
 * offsets afterwards. One reads width and height to choose a size folder; the other splits the
 * stream at byte 33 and splices a chunk in there, copying the remaining bytes unchanged.
 */
#include "stores/icon_theme.h"

#include <cstdint>

#include "stores/ico_to_png.h"
#include "text/big_endian.h"

namespace varno {
namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
// The sizes of hicolor's application icons.
constexpr int kThemeSizes[] = {16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256, 512};
// Signature, then the header chunk: length, "IHDR", 13 bytes, CRC.
constexpr std::size_t kHeaderEnd = 8 + 4 + 4 + 13 + 4;

bool HasHeader(std::string_view png) {
  return png.size() >= kHeaderEnd && png.substr(0, 8) == kPngSignature &&
         Be32(png, 8) == 13 && png.substr(12, 4) == "IHDR";
}

bool PrintableAscii(std::string_view text) {
  for (char c : text) {
    // Bytes from 0x80 up fail either way: negative where char is signed, above 0x7E where it is
    // not.
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> IconThemeFolder(std::string_view png) {
  if (!HasHeader(png)) return std::nullopt;
  const std::uint32_t width = Be32(png, 16), height = Be32(png, 20);
  const std::uint32_t side = width > height ? width : height;
  // Stays at 512 when no size reaches the longer side. A 40 by 30 image has side 40, so the loop
  // stops at 48.
  int size = kThemeSizes[std::size(kThemeSizes) - 1];
  for (int s : kThemeSizes) {
    if (static_cast<std::uint32_t>(s) >= side) {
      size = s;
      break;
    }
  }
  const std::string n = std::to_string(size);
  return "icons/hicolor/" + n + "x" + n + "/apps";
}

std::optional<std::string> MarkedPng(std::string_view png, std::string_view keyword,
                                     std::string_view text) {
  if (!HasHeader(png) || keyword.empty() || keyword.size() > 79 || !PrintableAscii(keyword) ||
      !PrintableAscii(text)) {
    return std::nullopt;
  }
  std::string data(keyword);
  data += '\0';
  data += text;
  std::string marked(png.substr(0, kHeaderEnd));
  marked += PngChunk("tEXt", data);
  marked += png.substr(kHeaderEnd);
  return marked;
}

}  // namespace varno
