// Reading the icon files of the original platform's window system.
//
// Every bitmap begins with a 14-byte file header (tag, structure size, hot
// spot, offset of the pels from the start of the file) and an info header
// whose first field is its own size: 12 bytes with 16-bit fields and 3-byte
// palette entries (blue, green, red) in the first release, 16 to 64 bytes
// with 32-bit sizes and 4-byte palette entries in the second, where the
// fields past the size given are absent and read as zero. The palette
// follows the info header. Rows are padded to 32 bits and stored bottom up.
//
// A black-and-white icon or pointer is one 1-bit bitmap twice as high as the
// image: in storage order the first half of its rows is the AND mask, the
// second the XOR mask (the system's drawing calls take "the first half" as
// the AND mask). A colour icon or pointer has that mask bitmap, then, right
// after the mask's palette, a second header of the same tag for the colour
// bitmap of the image's size. A bitmap array chains 14-byte entry headers
// (tag, size, offset of the next entry from the start of the file or 0 for
// the last, display size), each followed by one of the images above.
//
// Nothing in a file is trusted: each header is checked against the file's
// end before it is read, and a bitmap is used only once its palette and
// every row of its pels are known to lie inside the file. The chain of an
// array must move forward at each step, so it ends however it is linked.

#include "stores/os2_icon_to_png.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "stores/ico_to_png.h"
#include "text/little_endian.h"

namespace varno {
namespace {

// Images larger than this on either side are passed over.
constexpr std::uint32_t kMaxSide = 1024;
// Real arrays hold a handful of sizes and depths; a longer chain is damage.
constexpr int kMaxArrayEntries = 256;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kPelsOffsetAt = 10;  // in the file header
constexpr std::size_t kArrayHeaderSize = 14;
constexpr std::size_t kNextEntryAt = 6;  // in the array entry header

// The info header's size tells the two releases apart.
constexpr std::uint32_t kFirstInfoSize = 12;
constexpr std::uint32_t kSecondMinInfoSize = 16;  // up to the bit count
constexpr std::uint32_t kSecondMaxInfoSize = 64;
// Optional fields of the second release's info header.
constexpr std::size_t kCompressionAt = 16;
constexpr std::size_t kColoursUsedAt = 32;

enum class Kind {
  kArray,       // a chain of images
  kMonochrome,  // a black-and-white icon or pointer: the mask alone
  kColour,      // a colour icon or pointer: mask and colour bitmap
  kBitmap,      // a plain bitmap, read only inside an array
  kUnknown,
};

struct TypeTag {
  std::string_view tag;
  Kind kind;
};
constexpr TypeTag kTypeTags[] = {
    {"BA", Kind::kArray},       // bitmap array
    {"IC", Kind::kMonochrome},  // icon
    {"PT", Kind::kMonochrome},  // pointer
    {"CI", Kind::kColour},      // colour icon
    {"CP", Kind::kColour},      // colour pointer
    {"BM", Kind::kBitmap},      // bitmap
};

// What reading one image found.
enum class ImageRead {
  kUsable,       // well formed and decodable
  kUnsupported,  // well formed but compressed or too large: passed over
  kDamaged,      // breaks the format or reaches past the file: refuse the file
};

struct Rgba {
  std::uint8_t r, g, b, a;
};

// What a pel shows by its AND and XOR bits (index AND * 2 + XOR). Inverting
// the screen cannot be pictured; black keeps the shape of such pels. A colour
// image shows its colour bitmap in place of the first two.
constexpr Rgba kMaskPels[4] = {
    {0, 0, 0, 255},        // AND 0 XOR 0: black
    {255, 255, 255, 255},  // AND 0 XOR 1: white
    {0, 0, 0, 0},          // AND 1 XOR 0: the screen shows through
    {0, 0, 0, 255},        // AND 1 XOR 1: the screen inverted
};


Kind KindAt(std::string_view file, std::size_t at) {
  if (at > file.size() || file.size() - at < 2) return Kind::kUnknown;
  for (const TypeTag& t : kTypeTags) {
    if (file.substr(at, 2) == t.tag) return t.kind;
  }
  return Kind::kUnknown;
}

// One bitmap whose palette and pels were checked to lie inside the file.
struct Bitmap {
  std::uint32_t width = 0;
  std::uint32_t rows = 0;  // as stored: a mask has two for each of the image's
  std::uint32_t bits = 0;  // a pel
  std::size_t palette_at = 0;
  std::size_t palette_count = 0;
  std::size_t palette_entry_size = 0;
  std::size_t pels_at = 0;
  std::size_t stride = 0;  // bytes a row
  std::size_t end = 0;     // just past the headers and the palette
};

// Reads the bitmap whose file header starts at `at`; `rows_per_line` is 2
// for a mask, whose two halves are each as high as the image.
ImageRead ReadBitmap(std::string_view file, std::size_t at, std::uint32_t rows_per_line,
                     Bitmap* bitmap) {
  if (at > file.size() || file.size() - at < kFileHeaderSize + 4) return ImageRead::kDamaged;
  const std::size_t info = at + kFileHeaderSize;
  const std::uint32_t info_size = Le32(file, info);
  const bool first_release = info_size == kFirstInfoSize;
  if (!first_release && (info_size < kSecondMinInfoSize || info_size > kSecondMaxInfoSize)) {
    return ImageRead::kDamaged;
  }
  if (file.size() - info < info_size) return ImageRead::kDamaged;

  std::uint32_t width, rows, planes, bits;
  std::uint32_t compression = 0, colours_used = 0;
  if (first_release) {
    width = Le16(file, info + 4);
    rows = Le16(file, info + 6);
    planes = Le16(file, info + 8);
    bits = Le16(file, info + 10);
  } else {
    width = Le32(file, info + 4);
    rows = Le32(file, info + 8);
    planes = Le16(file, info + 12);
    bits = Le16(file, info + 14);
    if (info_size >= kCompressionAt + 4) compression = Le32(file, info + kCompressionAt);
    if (info_size >= kColoursUsedAt + 4) colours_used = Le32(file, info + kColoursUsedAt);
  }
  if (planes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 24)) {
    return ImageRead::kDamaged;
  }
  if (width == 0 || rows == 0) return ImageRead::kDamaged;
  if (compression != 0) return ImageRead::kUnsupported;
  if (width > kMaxSide || rows / rows_per_line > kMaxSide) return ImageRead::kUnsupported;

  // A 24-bit bitmap holds its colours in its pels; any palette it carries
  // is a hint for palette displays, and nothing follows it here.
  std::size_t palette_count = 0;
  if (bits <= 8) {
    const std::size_t full = std::size_t{1} << bits;
    if (colours_used > full) return ImageRead::kDamaged;
    palette_count = colours_used != 0 ? colours_used : full;
  }
  const std::size_t entry_size = first_release ? 3 : 4;
  const std::size_t palette_at = info + info_size;
  if ((file.size() - palette_at) / entry_size < palette_count) return ImageRead::kDamaged;

  const std::size_t stride = (std::size_t{width} * bits + 31) / 32 * 4;
  const std::size_t pels_at = Le32(file, at + kPelsOffsetAt);
  if (pels_at > file.size() || (file.size() - pels_at) / stride < rows) {
    return ImageRead::kDamaged;
  }
  *bitmap = Bitmap{.width = width,
                   .rows = rows,
                   .bits = bits,
                   .palette_at = palette_at,
                   .palette_count = palette_count,
                   .palette_entry_size = entry_size,
                   .pels_at = pels_at,
                   .stride = stride,
                   .end = palette_at + palette_count * entry_size};
  return ImageRead::kUsable;
}

// An image of the file, ready to render.
struct Image {
  std::optional<Bitmap> mask;     // AND and XOR halves; none for a plain bitmap
  std::optional<Bitmap> colours;  // none for a black-and-white icon or pointer
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t depth = 0;  // bits a pel of what shows
};

// Colour first, then the larger, then the deeper.
auto Rank(const Image& image) {
  return std::make_tuple(image.colours.has_value(), std::uint64_t{image.width} * image.height,
                         image.depth);
}

// Reads the icon, pointer or (inside an array) plain bitmap at `at`.
ImageRead ReadImage(std::string_view file, std::size_t at, Image* image) {
  const Kind kind = KindAt(file, at);
  if (kind == Kind::kBitmap) {
    Bitmap colours;
    const ImageRead read = ReadBitmap(file, at, 1, &colours);
    if (read == ImageRead::kUsable) {
      *image = Image{std::nullopt, colours, colours.width, colours.rows, colours.bits};
    }
    return read;
  }
  if (kind != Kind::kMonochrome && kind != Kind::kColour) return ImageRead::kDamaged;

  Bitmap mask;
  ImageRead read = ReadBitmap(file, at, 2, &mask);
  if (read != ImageRead::kUsable) return read;
  if (mask.bits != 1 || mask.rows % 2 != 0) return ImageRead::kDamaged;
  const std::uint32_t height = mask.rows / 2;
  if (kind == Kind::kMonochrome) {
    *image = Image{mask, std::nullopt, mask.width, height, 1};
    return ImageRead::kUsable;
  }

  // The colour bitmap's header carries the same tag as the mask's.
  if (mask.end > file.size() || file.size() - mask.end < 2 ||
      file.substr(mask.end, 2) != file.substr(at, 2)) {
    return ImageRead::kDamaged;
  }
  Bitmap colours;
  read = ReadBitmap(file, mask.end, 1, &colours);
  if (read != ImageRead::kUsable) return read;
  if (colours.width != mask.width || colours.rows != height) return ImageRead::kDamaged;
  *image = Image{mask, colours, mask.width, height, colours.bits};
  return ImageRead::kUsable;
}

// The images of the file that can be rendered, or nothing when the file is
// damaged or is no icon or pointer file.
std::optional<std::vector<Image>> ReadImages(std::string_view file) {
  std::vector<Image> images;
  // False when the image at `at` is damaged; an unsupported one is left out.
  auto take = [&](std::size_t at) {
    Image image;
    const ImageRead read = ReadImage(file, at, &image);
    if (read == ImageRead::kUsable) images.push_back(image);
    return read != ImageRead::kDamaged;
  };

  const Kind kind = KindAt(file, 0);
  if (kind == Kind::kMonochrome || kind == Kind::kColour) {
    if (!take(0)) return std::nullopt;
    return images;
  }
  if (kind != Kind::kArray) return std::nullopt;

  std::size_t at = 0;
  for (int entry = 0; entry < kMaxArrayEntries; ++entry) {
    if (file.size() - at < kArrayHeaderSize || KindAt(file, at) != Kind::kArray) {
      return std::nullopt;
    }
    if (!take(at + kArrayHeaderSize)) return std::nullopt;
    const std::uint32_t next = Le32(file, at + kNextEntryAt);
    if (next == 0) return images;
    // Each entry lies further on than the one before, so the walk ends.
    if (next <= at || next >= file.size()) return std::nullopt;
    at = next;
  }
  return std::nullopt;
}

bool MaskBit(std::string_view file, const Bitmap& mask, std::size_t row, std::uint32_t x) {
  const auto byte = static_cast<std::uint8_t>(file[mask.pels_at + row * mask.stride + x / 8]);
  return (byte >> (7 - x % 8)) & 1;
}

// The colour of a pel of a bitmap; nothing when its index lies past the
// palette.
std::optional<Rgba> ColourAt(std::string_view file, const Bitmap& bitmap, std::size_t row,
                             std::uint32_t x) {
  const std::size_t row_at = bitmap.pels_at + row * bitmap.stride;
  std::size_t p;
  if (bitmap.bits == 24) {
    p = row_at + std::size_t{x} * 3;
  } else {
    const std::size_t bit = std::size_t{x} * bitmap.bits;
    const auto byte = static_cast<std::uint8_t>(file[row_at + bit / 8]);
    const std::size_t index = (byte >> (8 - bitmap.bits - bit % 8)) & ((1u << bitmap.bits) - 1);
    if (index >= bitmap.palette_count) return std::nullopt;
    p = bitmap.palette_at + index * bitmap.palette_entry_size;
  }
  // Stored blue, green, red.
  return Rgba{static_cast<std::uint8_t>(file[p + 2]), static_cast<std::uint8_t>(file[p + 1]),
              static_cast<std::uint8_t>(file[p]), 255};
}

// The image's pels, rows top to bottom, 4 bytes each; nothing when a pel
// names a colour the palette does not hold.
std::optional<std::vector<std::uint8_t>> Render(std::string_view file, const Image& image) {
  std::vector<std::uint8_t> rgba(std::size_t{image.width} * image.height * 4);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::size_t stored_row = image.height - 1 - y;
    for (std::uint32_t x = 0; x < image.width; ++x) {
      int pel = 0;  // AND 0 XOR 0 for a plain bitmap
      if (image.mask) {
        pel = MaskBit(file, *image.mask, stored_row, x) * 2 +
              MaskBit(file, *image.mask, image.height + stored_row, x);
      }
      Rgba shown = kMaskPels[pel];
      if (image.colours && pel < 2) {
        std::optional<Rgba> colour = ColourAt(file, *image.colours, stored_row, x);
        if (!colour) return std::nullopt;
        shown = *colour;
      }
      std::uint8_t* out = &rgba[(std::size_t{y} * image.width + x) * 4];
      out[0] = shown.r;
      out[1] = shown.g;
      out[2] = shown.b;
      out[3] = shown.a;
    }
  }
  return rgba;
}

}  // namespace

std::optional<std::string> Os2IconToPng(std::string_view file) {
  const std::optional<std::vector<Image>> images = ReadImages(file);
  if (!images || images->empty()) return std::nullopt;
  const Image* best = &images->front();
  for (const Image& image : *images) {
    if (Rank(image) > Rank(*best)) best = &image;
  }
  const std::optional<std::vector<std::uint8_t>> rgba = Render(file, *best);
  if (!rgba) return std::nullopt;
  return EncodePng(static_cast<int>(best->width), static_cast<int>(best->height), *rgba);
}

}  // namespace varno
