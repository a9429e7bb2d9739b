/*
 * Turns a Windows icon file into a single PNG image. IcoToPng chooses one directory entry and
 * returns its bytes unchanged if they already begin as PNG; otherwise DibToPng unpacks the bitmap
 * into top-down RGBA pixels and hands them to EncodePng. EncodePng wraps the pixels in
 * uncompressed deflate blocks, so no compression library is needed, and builds its chunks through
 * PngChunk. Input that fails a size or format check yields nullopt rather than a partial image.
 */
#include "stores/ico_to_png.h"

#include <array>
#include <algorithm>

#include "text/big_endian.h"
#include "text/little_endian.h"

namespace varno {
namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);


// The table is built on the first call and reused afterwards. Each entry is the remainder of one
// byte value under the reflected CRC-32 polynomial, so the loop below takes a whole byte per step.
std::uint32_t Crc32(std::string_view data) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (char ch : data) c = table[(c ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void PutChunk(std::string& out, std::string_view type, std::string_view data) {
  out += PngChunk(type, data);
}

// A 32-bit bitmap whose alpha bytes are all zero carries its transparency
// in the mask only.
bool AlphaUnused(const std::vector<std::uint8_t>& rgba) {
  for (std::size_t i = 3; i < rgba.size(); i += 4) {
    if (rgba[i] != 0) return false;
  }
  return true;
}

// Decodes the DIB of an icon image: header, palette, colour rows and the
// transparency mask, rows stored bottom up.
std::optional<std::string> DibToPng(std::string_view dib) {
  if (dib.size() < 40) return std::nullopt;
  std::uint32_t headerSize = Le32(dib, 0);
  std::int32_t width = static_cast<std::int32_t>(Le32(dib, 4));
  std::int32_t doubledHeight = static_cast<std::int32_t>(Le32(dib, 8));
  std::uint32_t bits = Le16(dib, 14);
  std::uint32_t compression = Le32(dib, 16);
  std::uint32_t colorsUsed = Le32(dib, 32);
  // Only uncompressed pixels are handled. A longer header is accepted, since the palette is
  // located by headerSize and not by a fixed 40.
  if (headerSize < 40 || headerSize > dib.size() || compression != 0) return std::nullopt;
  if (width <= 0 || width > 1024 || doubledHeight <= 0 || doubledHeight > 2048) {
    return std::nullopt;
  }
  // The stored height counts the colour rows and the mask rows together: a 32 by 32 icon says 64.
  // A value of 1 halves to 0 and is refused.
  int height = doubledHeight / 2;
  if (height == 0) return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;

  std::size_t paletteCount = 0;
  if (bits <= 8) {
    // Zero colours used means a full palette, 16 entries at 4 bits.
    paletteCount = colorsUsed != 0 ? colorsUsed : (1u << bits);
    if (paletteCount > (1u << bits)) return std::nullopt;
  }
  std::size_t paletteAt = headerSize;
  std::size_t colorAt = paletteAt + paletteCount * 4;
  // Rows are padded to a multiple of 4 bytes: 10 pixels at 24 bits are 240 bits, giving 271 / 32 =
  // 8 words, or 32 bytes.
  std::size_t colorStride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  std::size_t maskAt = colorAt + colorStride * static_cast<std::size_t>(height);
  std::size_t maskStride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
  // A mask that does not fit is treated as absent, whereas colour rows that do not fit reject the
  // image.
  bool haveMask = maskAt + maskStride * static_cast<std::size_t>(height) <= dib.size();
  if (maskAt > dib.size()) return std::nullopt;

  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    std::size_t row = colorAt + colorStride * static_cast<std::size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      std::uint8_t* px = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      if (bits <= 8) {
        std::size_t bitPos = static_cast<std::size_t>(x) * bits;
        std::uint8_t byte = static_cast<std::uint8_t>(dib[row + bitPos / 8]);
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 gives bitPos 12: byte 1 of
        // the row, shifted by 8 - 4 - 4 = 0, so its low half.
        std::size_t index = (byte >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
        // A shortened palette can leave indexes without an entry, and these would read colour rows
        // as palette.
        if (index >= paletteCount) return std::nullopt;
        std::size_t p = paletteAt + index * 4;
        // The bitmap stores blue, green, red; PNG wants red first.
        px[0] = static_cast<std::uint8_t>(dib[p + 2]);
        px[1] = static_cast<std::uint8_t>(dib[p + 1]);
        px[2] = static_cast<std::uint8_t>(dib[p]);
        px[3] = 255;
      } else {
        std::size_t p = row + static_cast<std::size_t>(x) * (bits / 8);
        px[0] = static_cast<std::uint8_t>(dib[p + 2]);
        px[1] = static_cast<std::uint8_t>(dib[p + 1]);
        px[2] = static_cast<std::uint8_t>(dib[p]);
        px[3] = bits == 32 ? static_cast<std::uint8_t>(dib[p + 3]) : 255;
      }
    }
  }
  // Real alpha in a 32-bit image takes precedence over the mask. This must be decided before the
  // mask loop rewrites the alpha bytes.
  bool useMask = haveMask && (bits != 32 || AlphaUnused(rgba));
  // With neither alpha nor mask the icon would be wholly invisible, so it is made opaque.
  if (bits == 32 && !useMask && AlphaUnused(rgba)) {
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  }
  if (useMask) {
    for (int y = 0; y < height; ++y) {
      std::size_t row = maskAt + maskStride * static_cast<std::size_t>(height - 1 - y);
      for (int x = 0; x < width; ++x) {
        std::uint8_t byte = static_cast<std::uint8_t>(dib[row + x / 8]);
        bool transparent = (byte >> (7 - x % 8)) & 1;
        rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3] = transparent ? 0 : 255;
      }
    }
  }
  return EncodePng(width, height, rgba);
}

}  // namespace

// Expects rgba to hold width * height * 4 bytes, top row first; the size is not checked here.
std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
  std::string out(kPngSignature);
  std::string header;
  AppendBe32(header, static_cast<std::uint32_t>(width));
  AppendBe32(header, static_cast<std::uint32_t>(height));
  header += '\x08';  // bit depth
  header += '\x06';  // colour type RGBA
  header += std::string(3, '\0');  // deflate, adaptive filtering, no interlace
  PutChunk(out, "IHDR", header);

  // The raw scanlines, each with filter byte 0.
  std::string raw;
  std::size_t stride = static_cast<std::size_t>(width) * 4;
  raw.reserve((stride + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(rgba.data()) + y * stride, stride);
  }
  // A zlib stream of stored deflate blocks (at most 65535 bytes each).
  std::string z("\x78\x01", 2);
  std::size_t at = 0;
  do {
    // Each block has a final flag, its length and the length's complement, low byte first. A 32 by
    // 32 icon has 32 * 129 = 4128 raw bytes, so one block with length bytes 20 10 and complement
    // DF EF in hex.
    std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    bool last = at + n == raw.size();
    z += static_cast<char>(last ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z.append(raw, at, n);
    at += n;
  } while (at < raw.size());
  // Adler-32 of the unpacked scanlines, which closes the zlib stream; it does not cover the block
  // headers.
  std::uint32_t a = 1, b = 0;
  for (char ch : raw) {
    a = (a + static_cast<std::uint8_t>(ch)) % 65521;
    b = (b + a) % 65521;
  }
  AppendBe32(z, b << 16 | a);
  PutChunk(out, "IDAT", z);
  PutChunk(out, "IEND", "");
  return out;
}

std::string PngChunk(std::string_view type, std::string_view data) {
  std::string out;
  // The length counts the data alone, while the CRC covers type and data.
  AppendBe32(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type);
  body += data;
  out += body;
  AppendBe32(out, Crc32(body));
  return out;
}

std::optional<std::string> IcoToPng(std::string_view ico) {
  if (ico.size() < 6 || Le16(ico, 0) != 0 || Le16(ico, 2) != 1) return std::nullopt;
  std::size_t count = Le16(ico, 4);
  if (count == 0 || 6 + count * 16 > ico.size()) return std::nullopt;

  // Pick the best image the directory lists.
  long best = -1;
  std::uint32_t bestSize = 0, bestBits = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t e = 6 + i * 16;
    std::uint32_t size = static_cast<std::uint8_t>(ico[e]);
    // The width byte cannot hold 256, so 0 stands for it.
    if (size == 0) size = 256;
    std::uint32_t bits = Le16(ico, e + 6);
    std::uint32_t length = Le32(ico, e + 8);
    std::uint32_t offset = Le32(ico, e + 12);
    // Testing the offset first keeps the subtraction from wrapping. An entry outside the file is
    // passed over, so the others can still be used.
    if (offset >= ico.size() || length > ico.size() - offset) continue;
    // The widest image wins, then the one with more bits; on a full tie the earlier entry stays.
    if (best < 0 || size > bestSize || (size == bestSize && bits > bestBits)) {
      best = static_cast<long>(i);
      bestSize = size;
      bestBits = bits;
    }
  }
  if (best < 0) return std::nullopt;
  std::size_t e = 6 + static_cast<std::size_t>(best) * 16;
  std::string_view image = ico.substr(Le32(ico, e + 12), Le32(ico, e + 8));
  if (image.substr(0, kPngSignature.size()) == kPngSignature) return std::string(image);
  return DibToPng(image);
}

}  // namespace varno
