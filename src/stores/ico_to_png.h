// Icon conversion for the desktop: the freedesktop icon formats are PNG,
// SVG and XPM, while distributions carry .ICO files. An ICO file holds one
// or more images, each either a PNG stream or a device-independent bitmap
// (1, 4, 8, 24 or 32 bits a pixel, with a 1-bit transparency mask).

#ifndef VARNO_STORES_ICO_TO_PNG_H_
#define VARNO_STORES_ICO_TO_PNG_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varno {

// The PNG form of the ICO file's best image (the largest, then the deepest
// colours), or nothing when the bytes are no ICO file this reads (a
// compressed bitmap, an icon of another system, damaged data).
std::optional<std::string> IcoToPng(std::string_view ico);

// A PNG stream of an 8-bit RGBA image, rows top to bottom (width * height
// * 4 bytes). Stored without compression: icons are small.
std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba);

// One chunk of a PNG stream: length, type, data and CRC.
std::string PngChunk(std::string_view type, std::string_view data);

}  // namespace varno

#endif  // VARNO_STORES_ICO_TO_PNG_H_
