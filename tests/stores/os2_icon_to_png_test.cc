/*
 * Writes OS/2 icon files from pictures drawn in text, converts them with Os2IconToPng and decodes
 * the PNG again to compare it pel by pel. Convert joins the converter to DecodeStoredPng, a small
 * reader for the one form of PNG that is expected here, and ExpectPicture checks the result
 * against the drawing. The first tests take sound files and the choice among the images of an
 * array. The later ones change fields, relink array entries, cut files short or use random bytes,
 * and expect no PNG; the sound files they start from are checked first, so that a refusal can be
 * put down to the damage.
 */
#include "stores/os2_icon_to_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "stores/ico_to_png.h"
#include "os2_icon_files.h"

namespace varno {
namespace {

using os2_files::BitmapLayout;
using os2_files::ColourImage;
using os2_files::ImageLayout;
using os2_files::MonochromeImage;
using os2_files::Pattern;
using os2_files::PlainBitmap;
using os2_files::Release;
using os2_files::WriteFile;

// ---- Reading the PNG back --------------------------------------------------

struct Rgba {
  std::uint8_t r, g, b, a;
  // The test macros compare with this, and != is derived from it.
  bool operator==(const Rgba&) const = default;
};
// Lets a failed comparison print the colour. The int casts are needed because a stream writes a
// uint8_t as a character.
std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << "rgba(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ", " << int{c.a}
             << ")";
}

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
// A clear pel is expected to have zero colour as well as zero alpha. This is a different constant
// from os2_files::kClear, the '.' of the drawings.
constexpr Rgba kClear{0, 0, 0, 0};

// The casts keep the low 8 bits: 0x123456 gives 0x12, 0x34 and 0x56, and whatever stands above 24
// bits is dropped.
Rgba Opaque(std::uint32_t rgb) {
  return Rgba{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
              static_cast<std::uint8_t>(rgb), 255};
}

// The default value, 0 x 0 with no pels, also stands for a conversion that failed.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<Rgba> rgba;  // rows top to bottom
  // Nothing checks the position, so x and y must lie inside the image; an empty one has no valid
  // position at all.
  Rgba At(int x, int y) const { return rgba[static_cast<std::size_t>(y) * width + x]; }
};

std::uint32_t Be32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  // Goes through uint8_t because a plain char may be signed, and a byte from 0x80 up would then
  // set all the higher bits. The caller makes sure that 4 bytes are there.
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<std::uint8_t>(s[at + i]);
  return v;
}

// The pels of a PNG stream of 8-bit RGBA whose zlib stream holds only
// stored deflate blocks and whose scanlines are unfiltered, which is what
// EncodePng writes; nothing for anything else.
std::optional<Pixels> DecodeStoredPng(const std::string& png) {
  if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
  Pixels pixels;
  std::string zlib;
  std::size_t at = 8;
  bool ended = false;
  while (!ended) {
    // A chunk has 12 bytes besides its data: length, type and CRC, 4 each. The position stays
    // within the file, so the subtraction can't wrap below zero.
    if (png.size() - at < 12) return std::nullopt;
    const std::uint32_t length = Be32(png, at);
    // Compares the length with what is left instead of adding it to the position, so a huge length
    // can't overflow the sum.
    if (png.size() - at - 12 < length) return std::nullopt;
    const std::string type = png.substr(at + 4, 4);
    const std::string data = png.substr(at + 8, length);
    if (type == "IHDR") {
      // After width and height come 8 bits a sample, colour type 6 (RGBA), and zero for
      // compression, filter method and interlace.
      if (length != 13 || data.substr(8) != std::string("\x08\x06\0\0\0", 5)) return std::nullopt;
      pixels.width = static_cast<int>(Be32(data, 0));
      pixels.height = static_cast<int>(Be32(data, 4));
    } else if (type == "IDAT") {
      // The zlib stream may be spread over several IDAT chunks; joined, they are one stream.
      zlib += data;
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  // The least a zlib stream needs is a 2-byte header and a 4-byte checksum. The header read as one
  // big-endian number must be a multiple of 31, as 0x7801 = 30721 = 31 x 991 is.
  if (zlib.size() < 6 ||
      (static_cast<std::uint8_t>(zlib[0]) << 8 | static_cast<std::uint8_t>(zlib[1])) % 31 != 0) {
    return std::nullopt;
  }
  std::string raw;
  std::size_t z = 2;
  for (bool last = false; !last;) {
    // A stored block starts with 5 bytes: one with the flags, two with the length and two with its
    // complement.
    if (zlib.size() - z < 5) return std::nullopt;
    const auto header = static_cast<std::uint8_t>(zlib[z]);
    if ((header >> 1 & 3) != 0) return std::nullopt;  // not a stored block
    // Bit 0 marks the final block. A block holds at most 65535 bytes, so a larger image needs
    // several.
    last = header & 1;
    // Deflate stores its lengths low byte first, unlike the PNG chunks around it.
    const std::uint32_t n =
        static_cast<std::uint8_t>(zlib[z + 1]) | static_cast<std::uint8_t>(zlib[z + 2]) << 8;
    const std::uint32_t check =
        static_cast<std::uint8_t>(zlib[z + 3]) | static_cast<std::uint8_t>(zlib[z + 4]) << 8;
    // Length and complement differ in all 16 bits: 0x0005 goes with 0xFFFA. The second test keeps
    // the block's data inside the stream.
    if ((n ^ check) != 0xFFFF || zlib.size() - z - 5 < n) return std::nullopt;
    raw += zlib.substr(z + 5, n);
    z += 5 + n;
  }
  // Adler-32 over the unpacked bytes: one running sum, and a sum of those sums, both modulo 65521.
  std::uint32_t a = 1, b = 0;
  for (char c : raw) {
    a = (a + static_cast<std::uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  // Exactly the 4 checksum bytes may follow the last block, high byte first, with the second sum
  // in the upper half.
  if (zlib.size() - z != 4 || Be32(zlib, z) != (b << 16 | a)) return std::nullopt;

  // Each scanline starts with a filter byte, then has 4 bytes a pel.
  const std::size_t stride = static_cast<std::size_t>(pixels.width) * 4 + 1;
  // The exact size is what keeps the indexes in the loops below within the data.
  if (raw.size() != stride * pixels.height) return std::nullopt;
  for (int y = 0; y < pixels.height; ++y) {
    const std::size_t row = y * stride;
    if (raw[row] != 0) return std::nullopt;  // filtered
    for (int x = 0; x < pixels.width; ++x) {
      // Skips the filter byte. In an image 3 wide a row takes 13 bytes, so pel (2, 1) starts at 13
      // + 1 + 8 = 22.
      const std::size_t p = row + 1 + static_cast<std::size_t>(x) * 4;
      pixels.rgba.push_back(
          Rgba{static_cast<std::uint8_t>(raw[p]), static_cast<std::uint8_t>(raw[p + 1]),
               static_cast<std::uint8_t>(raw[p + 2]), static_cast<std::uint8_t>(raw[p + 3])});
    }
  }
  return pixels;
}

// Converts the file and reads the PNG back; fails the test when either
// gives nothing.
Pixels Convert(const std::string& file) {
  std::optional<std::string> png = Os2IconToPng(file);
  // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
  // value. The failure is recorded and the caller gets an empty image.
  EXPECT_TRUE(png.has_value()) << "no PNG";
  if (!png) return {};
  std::optional<Pixels> pixels = DecodeStoredPng(*png);
  EXPECT_TRUE(pixels.has_value()) << "unreadable PNG";
  return pixels.value_or(Pixels{});
}

// Expects every pel of `pixels` to be what `shows` makes of the picture's
// character there.
void ExpectPicture(const Pixels& pixels, const std::vector<std::string>& picture,
                   const std::map<char, Rgba>& shows) {
  // The sizes must agree before the loops index the picture. A mismatch leaves this function but
  // not the test, which is why a caller that reads pels afterwards looks for an empty image.
  ASSERT_EQ(pixels.width, static_cast<int>(picture.at(0).size()));
  ASSERT_EQ(pixels.height, static_cast<int>(picture.size()));
  int wrong = 0;
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      const char c = picture[y][x];
      // The count goes up for every wrong pel, since it is reached only when the colours differ,
      // but just the first five are described. A character missing from the map makes at() throw.
      if (pixels.At(x, y) != shows.at(c) && ++wrong <= 5) {
        ADD_FAILURE() << "pel (" << x << ", " << y << ") of '" << c << "' is " << pixels.At(x, y)
                      << ", not " << shows.at(c);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// What pictures' characters show besides their colours.
const std::map<char, Rgba> kMonochromeShows = {
    {'B', kBlack}, {'W', kWhite}, {'.', kClear}, {'~', kBlack}};

std::string Single(const ImageLayout& image) { return WriteFile({image}, false).bytes; }
std::string Array(const std::vector<ImageLayout>& images) { return WriteFile(images, true).bytes; }

const char* ReleaseName(Release r) {
  return r == Release::kFirst ? "first release" : "second release";
}

// ---- Sound files -----------------------------------------------------------

TEST(Os2IconToPng, DrawsBlackAndWhiteIconsAndPointersByTheirMasks) {
  for (const char* tag : {"IC", "PT"}) {
    for (Release release : {Release::kFirst, Release::kSecond}) {
      SCOPED_TRACE(std::string(tag) + ", " + ReleaseName(release));
      std::vector<std::string> picture = Pattern(32, 32, "BW.~");
      // Fixed corners, so that the four checks below catch a flipped or mirrored image without
      // relying on ExpectPicture.
      picture[0][0] = 'B';
      picture[0][31] = 'W';
      picture[31][0] = '.';
      picture[31][31] = '~';
      const Pixels pixels = Convert(Single(MonochromeImage(tag, release, picture)));
      ExpectPicture(pixels, picture, kMonochromeShows);
      if (pixels.rgba.empty()) continue;
      EXPECT_EQ(pixels.At(0, 0), kBlack);
      EXPECT_EQ(pixels.At(31, 0), kWhite);
      EXPECT_EQ(pixels.At(0, 31), kClear);
      EXPECT_EQ(pixels.At(31, 31), kBlack);  // inverted
    }
  }
}

// A palette of `count` distinct colours.
std::vector<std::uint32_t> Palette(int count) {
  std::vector<std::uint32_t> palette;
  // The products are formed before the XOR: entry 0 is 0x102030 and entry 1 is 0x204060 ^ 0x00A05F
  // = 0x20E03F. From entry 15 on the values need more than 24 bits; the file writer and Opaque
  // both keep the low 24, so they still agree.
  for (int i = 0; i < count; ++i) palette.push_back(0x102030u * (i + 1) ^ 0x00A05Fu * i);
  return palette;
}

TEST(Os2IconToPng, DrawsColourIconsAndPointersOfEveryDepth) {
  struct Case {
    const char* tag;
    Release release;
    std::uint32_t bits;
    std::vector<std::uint32_t> palette;  // empty at 24 bits
    std::uint32_t colours_used;          // second release: 0 for the full palette
    std::uint32_t info_size;             // 0 for the full header
    std::map<char, std::uint32_t> legend;
    int width, height;
  };
  // Odd widths make the row padding matter: 13 pels of 4 bits are 52 bits, stored in 8 bytes. The
  // palette of 201 entries is written short, so its count has to be read from the header to know
  // which indexes are valid.
  const std::vector<Case> cases = {
      {"CI", Release::kFirst, 4, Palette(16), 0, 0, {{'a', 1}, {'b', 9}, {'c', 15}}, 32, 32},
      {"CI", Release::kSecond, 4, Palette(16), 0, 0, {{'a', 0}, {'b', 7}, {'c', 14}}, 13, 7},
      {"CI", Release::kFirst, 8, Palette(256), 0, 0, {{'a', 3}, {'b', 128}, {'c', 255}}, 9, 5},
      {"CP", Release::kSecond, 8, Palette(201), 201, 0, {{'a', 0}, {'b', 100}, {'c', 200}}, 32, 32},
      {"CI", Release::kFirst, 24, {}, 0, 0,
       {{'a', 0x123456}, {'b', 0xFEDCBA}, {'c', 0x00FF00}}, 5, 3},
      {"CP", Release::kSecond, 24, {}, 0, 0,
       {{'a', 0xABCDEF}, {'b', 0x010203}, {'c', 0xFFFFFF}}, 32, 32},
      {"CI", Release::kSecond, 1, {0x800000, 0x008000}, 0, 0,
       {{'a', 0}, {'b', 1}, {'c', 1}}, 17, 4},
      // The shortest header of the second release: no compression, no palette count.
      {"CI", Release::kSecond, 4, Palette(16), 0, 16, {{'a', 2}, {'b', 5}, {'c', 6}}, 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + ", " + ReleaseName(c.release) + ", " +
                 std::to_string(c.bits) + " bits, " + std::to_string(c.width) + " x " +
                 std::to_string(c.height));
    const std::vector<std::string> picture = Pattern(c.width, c.height, "abc.~");
    ImageLayout image = ColourImage(c.tag, c.release, c.bits, c.palette, c.legend, picture);
    // Both the mask and the colour bitmap get the header size. At 16 bytes the header ends after
    // the bit count, so the compression and the colour count aren't written.
    for (BitmapLayout& b : image) b.info_size = c.info_size;
    // Only the colour bitmap, the second one, gets a count; the mask keeps 0, which stands for the
    // 2 entries that one bit allows.
    image[1].colours_used = c.colours_used;

    // A PNG can't invert what lies under it, so an inverted pel is expected as opaque black.
    std::map<char, Rgba> shows = {{'.', kClear}, {'~', kBlack}};
    for (const auto& [ch, value] : c.legend) {
      shows[ch] = Opaque(c.bits == 24 ? value : c.palette[value]);
    }
    ExpectPicture(Convert(Single(image)), picture, shows);
  }
}

TEST(Os2IconToPng, ShowsTheColourBitmapWhereverTheAndMaskIsClear) {
  // Mask and colours of a 1 x 1 icon; the XOR bit under an opaque pel is set.
  ImageLayout image = ColourImage("CI", Release::kFirst, 4, Palette(16), {{'a', 3}}, {"a"});
  // Each mask row takes 4 bytes, so byte 4 starts the XOR row, and its top bit is the single pel.
  // ColourImage writes 0 there for opaque pels, hence the change by hand.
  image[0].pels[4] = '\x80';  // the XOR row, stored after the AND row
  EXPECT_EQ(Convert(Single(image)).At(0, 0), Opaque(Palette(16)[3]));
}

// Images that tell apart which one was chosen: their size and the colour of
// their top left pel.
ImageLayout Colour(int side, std::uint32_t bits, std::uint32_t rgb,
                 Release release = Release::kSecond) {
  std::vector<std::uint32_t> palette;
  std::uint32_t index = rgb;
  if (bits <= 8) {
    palette = Palette(1 << bits);
    // The wanted colour replaces the last palette entry, 15 at 4 bits, and all the pels use that
    // index. This reaches the highest index of the depth; at 24 bits the colour itself is stored.
    palette.back() = rgb;
    index = static_cast<std::uint32_t>(palette.size() - 1);
  }
  return ColourImage("CI", release, bits, palette, {{'x', index}},
                     std::vector<std::string>(side, std::string(side, 'x')));
}
ImageLayout Monochrome(int side, Release release = Release::kFirst) {
  return MonochromeImage("IC", release, std::vector<std::string>(side, std::string(side, 'W')));
}
ImageLayout Compressed(ImageLayout image) {
  // The writer puts the compression field down for the second release only, so the image passed in
  // must be of that release, which is Colour's default.
  for (BitmapLayout& b : image) b.compression = 1;  // run-length, 8 bits
  return image;
}

// Images with colours come before black-and-white ones of any size. Among them the larger wins,
// then the deeper, then the one that comes first in the file.
TEST(Os2IconToPng, PicksTheLargestThenDeepestColourImageOfAnArray) {
  struct Case {
    const char* what;
    std::vector<ImageLayout> images;
    int side;
    Rgba top_left;
  };
  ImageLayout too_wide = Colour(1, 4, 0x111111);
  // Copied before the loop widens the first one, so that this image stays 1 wide and is too large
  // in its height alone.
  ImageLayout too_tall = too_wide;
  for (BitmapLayout& b : too_wide) {
    b.width = 1025;
    b.pels_at = 0;  // never read
  }
  // Mask and colour bitmap stay consistent, the mask with twice the rows, so that the height is
  // the one reason to pass the image over.
  too_tall[0].rows = 2 * 1025;
  too_tall[1].rows = 1025;
  for (BitmapLayout& b : too_tall) b.pels_at = 0;
  // An image that can't be used is passed over and the rest of the array still counts. A plain
  // bitmap inside an array competes with the icons and wins here by its size, 20 against 16,
  // although a file with nothing but a plain bitmap is refused further down.
  const std::vector<Case> cases = {
      {"small then large",
       {Colour(16, 8, 0x0000AA), Colour(32, 4, 0x00AA00)},
       32,
       Opaque(0x00AA00)},
      {"large then small",
       {Colour(32, 4, 0x00AA00), Colour(16, 8, 0x0000AA)},
       32,
       Opaque(0x00AA00)},
      {"same size, deeper wins",
       {Colour(16, 4, 0x0000AA), Colour(16, 24, 0xAA0000), Colour(16, 8, 0x00AA00)},
       16,
       Opaque(0xAA0000)},
      {"same size and depth, the first",
       {Colour(16, 8, 0x0000AA), Colour(16, 8, 0x00AA00)},
       16,
       Opaque(0x0000AA)},
      {"colour before a larger black-and-white",
       {Monochrome(64), Colour(16, 1, 0xAA00AA)},
       16,
       Opaque(0xAA00AA)},
      {"black-and-white only, the largest",
       {Monochrome(16), Monochrome(40, Release::kSecond), Monochrome(20)},
       40,
       kWhite},
      {"compressed passed over",
       {Compressed(Colour(64, 8, 0x0000AA)), Colour(16, 4, 0x00AA00)},
       16,
       Opaque(0x00AA00)},
      {"too wide passed over", {too_wide, Colour(16, 4, 0x00AA00)}, 16, Opaque(0x00AA00)},
      {"too tall passed over", {Colour(16, 4, 0x00AA00), too_tall}, 16, Opaque(0x00AA00)},
      {"plain bitmap",
       {Colour(16, 8, 0x0000AA), PlainBitmap(Release::kFirst, 8, Palette(256), {{'x', 77}},
                                             std::vector<std::string>(20, std::string(20, 'x')))},
       20,
       Opaque(Palette(256)[77])},
      {"both releases mixed",
       {Colour(16, 8, 0x0000AA, Release::kFirst), Colour(24, 4, 0x00AA00, Release::kSecond)},
       24,
       Opaque(0x00AA00)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Pixels pixels = Convert(Array(c.images));
    EXPECT_EQ(pixels.width, c.side);
    EXPECT_EQ(pixels.height, c.side);
    // Cases with equal sizes can be told apart by this pel alone.
    if (!pixels.rgba.empty()) {
      EXPECT_EQ(pixels.At(0, 0), c.top_left);
    }
  }
}

// ---- Damaged and foreign files ---------------------------------------------

// The file of one image with some of its fields changed.
std::string SingleWith(ImageLayout image, const std::function<void(ImageLayout&)>& change) {
  // Works on its own copy, and before the file is written. A changed field alters what the header
  // says, while the pels and palette stay as they were unless the change edits them too.
  change(image);
  return Single(image);
}
// A 4-bit colour icon of 3 x 2.
ImageLayout SmallColourIcon() {
  return ColourImage("CI", Release::kSecond, 4, Palette(16), {{'a', 1}, {'b', 2}}, {"ab.", "~ba"});
}

// Where the last entry of a three-entry array goes on to. (An offset of 0,
// the first entry's, ends the chain.)
enum class Link { kItself, kBack, kPastTheEnd, kIntoAnImage, kToAnEntryOfAnotherTag };
std::string ArrayLinked(Link link) {
  // Three sound images, the same as in the array that RefusesDamagedAndForeignFiles checks first,
  // so a refusal comes from the link or the tag.
  os2_files::WrittenFile file =
      WriteFile({Colour(2, 4, 0x0000AA), Colour(4, 4, 0x00AA00), Colour(3, 8, 0xAA0000)}, true);
  const std::size_t last = file.entries[2];
  // An array header has 14 bytes, so 14 past the start of the last entry lies the header of its
  // mask, whose tag isn't that of an array entry.
  const std::size_t next = link == Link::kItself        ? last
                           : link == Link::kBack        ? file.entries[1]
                           : link == Link::kPastTheEnd  ? file.bytes.size()
                           : link == Link::kIntoAnImage ? last + 14  // its mask's header
                                                        : 0;
  if (link == Link::kToAnEntryOfAnotherTag) {
    file.bytes[last] = 'X';  // else a sound entry
  } else {
    // The link to the next entry comes after the 2-byte tag and the 4-byte size, hence 6.
    os2_files::Patch32(file.bytes, last + 6, static_cast<std::uint32_t>(next));
  }
  return file.bytes;
}

// A sound 1 x 1 Windows icon of 24 bits.
std::string WindowsIco() {
  std::string dib;
  os2_files::Put32(dib, 40);                    // biSize
  os2_files::Put32(dib, 1);                     // biWidth
  os2_files::Put32(dib, 2);                     // biHeight: colours and mask
  dib += std::string("\1\0\x18\0", 4);          // biPlanes 1, biBitCount 24
  dib += std::string(24, '\0');                 // no compression; the rest unused
  dib += std::string("\0\0\xff\0", 4);          // one red pel, padded
  dib += std::string(4, '\0');                  // its mask row: opaque
  std::string ico("\0\0\1\0\1\0", 6);           // reserved, type icon, one image
  ico += std::string("\1\1\0\0\1\0\x18\0", 8);  // 1 x 1, no palette, 1 plane, 24 bits
  // 48 bytes: a header of 40, one colour row and one mask row of 4 each.
  os2_files::Put32(ico, static_cast<std::uint32_t>(dib.size()));  // bytes of the image
  os2_files::Put32(ico, 22);                                      // its offset
  return ico + dib;
}

TEST(Os2IconToPng, RefusesDamagedAndForeignFiles) {
  // A colour icon whose palette claims 256 colours though the file ends
  // after 2; its pels (the headers' own bytes) lie inside the file.
  ImageLayout short_palette = ColourImage("CI", Release::kSecond, 8, {0, 0}, {{'a', 0}}, {"a"});
  // 256 entries of 4 bytes claim 1024 bytes where 8 were written.
  short_palette[1].colours_used = 256;
  for (BitmapLayout& b : short_palette) b.pels_at = 0;

  const std::vector<ImageLayout> long_chain(300, Colour(1, 1, 0x0000AA));
  std::vector<ImageLayout> nested = {Colour(2, 4, 0x0000AA), Colour(2, 4, 0x0000AA)};
  // The second entry now holds another array header where its image should start.
  nested[1][0].tag = "BA";

  struct Case {
    const char* what;
    std::string file;
  };
  // A broken chain costs the whole file, even though the entries before the bad link are sound;
  // this differs from an image of an unsupported kind, which is merely passed over.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"one byte", "C"},
      {"a windows icon", WindowsIco()},
      {"a plain bitmap alone",
       Single(PlainBitmap(Release::kFirst, 8, Palette(256), {{'x', 1}}, {"x"}))},
      {"next entry is itself", ArrayLinked(Link::kItself)},
      {"next entry points back", ArrayLinked(Link::kBack)},
      {"next entry past the end", ArrayLinked(Link::kPastTheEnd)},
      {"next entry is no entry", ArrayLinked(Link::kIntoAnImage)},
      {"next entry of another tag", ArrayLinked(Link::kToAnEntryOfAnotherTag)},
      {"a chain longer than any real array", Array(long_chain)},
      {"an array inside an array", Array(nested)},
      {"palette past the end of the file", Single(short_palette)},
      {"pels past the end of the file",
       SingleWith(SmallColourIcon(), [](ImageLayout& i) { i[1].pels_at = 0xFFFFFFF0u; })},
      {"colour bit count 7", SingleWith(SmallColourIcon(), [](ImageLayout& i) { i[1].bits = 7; })},
      {"mask bit count 7", SingleWith(SmallColourIcon(), [](ImageLayout& i) { i[0].bits = 7; })},
      {"mask of 4 bits", SingleWith(SmallColourIcon(),
                                    [](ImageLayout& i) {
                                      i[0].bits = 4;
                                      // At 4 bits a count of 0 would stand for 16 entries, more
                                      // than the 2 the mask has. Stating 2 keeps the palette sound
                                      // and leaves the depth as the fault.
                                      i[0].colours_used = 2;  // its palette as written
                                    })},
      {"two planes", SingleWith(SmallColourIcon(), [](ImageLayout& i) { i[1].planes = 2; })},
      {"huge, 32-bit sizes", SingleWith(SmallColourIcon(),
                                        [](ImageLayout& i) {
                                          i[0].width = i[1].width = 0x7FFFFFFF;
                                          // Twice 0x7FFFFFFF, so mask and colours still agree and
                                          // the mask height is even. What has to be refused is the
                                          // size, without a product of width and height wrapping
                                          // round to something small.
                                          i[0].rows = 0xFFFFFFFE;
                                          i[1].rows = 0x7FFFFFFF;
                                        })},
      {"huge, 16-bit sizes", SingleWith(MonochromeImage("PT", Release::kFirst, {"W"}),
                                        [](ImageLayout& i) {
                                          i[0].width = 0xFFFF;
                                          // The largest even number the 16-bit field can hold, so
                                          // the file isn't refused for an odd mask height.
                                          i[0].rows = 0xFFFE;
                                        })},
      {"zero wide",
       SingleWith(SmallColourIcon(), [](ImageLayout& i) { i[0].width = i[1].width = 0; })},
      {"odd mask height", SingleWith(MonochromeImage("IC", Release::kFirst, {"W"}),
                                     [](ImageLayout& i) {
                                       // Three rows can't be split into an AND and an XOR half of
                                       // equal height. The row added below keeps the pels
                                       // complete, so that missing data isn't the reason for the
                                       // refusal.
                                       i[0].rows = 3;
                                       i[0].pels += std::string(4, '\0');  // a third row
                                     })},
      {"colours not the mask's size",
       SingleWith(SmallColourIcon(), [](ImageLayout& i) { i[1].width = 4; })},
      {"colour header of another tag",
       SingleWith(SmallColourIcon(), [](ImageLayout& i) { i[1].tag = "BM"; })},
      {"info header of 11 bytes",
       SingleWith(SmallColourIcon(), [](ImageLayout& i) { i[1].info_size = 11; })},
      {"info header of 65 bytes",
       SingleWith(SmallColourIcon(), [](ImageLayout& i) { i[0].info_size = 65; })},
      {"more colours than the bit count allows",
       SingleWith(SmallColourIcon(), [](ImageLayout& i) { i[1].colours_used = 17; })},
      {"a pel past the colours used",
       SingleWith(SmallColourIcon(), [](ImageLayout& i) { i[1].colours_used = 2; })},
      {"compressed only",
       SingleWith(SmallColourIcon(), [](ImageLayout& i) { i[1].compression = 2; })},
  };
  // The untouched files are sound.
  ASSERT_TRUE(Os2IconToPng(Single(SmallColourIcon())).has_value());
  ASSERT_TRUE(Os2IconToPng(
      Array({Colour(2, 4, 0x0000AA), Colour(4, 4, 0x00AA00), Colour(3, 8, 0xAA0000)})));
  // Shows that the Windows icon is good in itself and is refused below for its format.
  ASSERT_TRUE(IcoToPng(WindowsIco()).has_value());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Os2IconToPng(c.file), std::nullopt);
  }
}

// The pels of the last bitmap end the file, so even one missing byte must be noticed. In the array
// that byte belongs to the 8 x 8 image, while the 16 x 16 one would be chosen: damage to an image
// that isn't picked still refuses the file.
TEST(Os2IconToPng, RefusesEveryTruncation) {
  const std::vector<std::string> files = {
      Single(ColourImage("CP", Release::kFirst, 8, Palette(256), {{'a', 9}}, Pattern(9, 9, "a.~"))),
      Array({Monochrome(8), Colour(16, 4, 0x00AA00), Colour(8, 24, 0xAA0000)}),
  };
  for (const std::string& file : files) {
    ASSERT_TRUE(Os2IconToPng(file).has_value());
    // Runs from the empty prefix to the one a single byte short; the full file was accepted just
    // before.
    for (std::size_t size = 0; size < file.size(); ++size) {
      SCOPED_TRACE(size);
      // A buffer of its own, so that the sanitizer sees any read past its end.
      const std::vector<char> prefix(file.begin(), file.begin() + size);
      EXPECT_EQ(Os2IconToPng(std::string_view(prefix.data(), prefix.size())), std::nullopt);
    }
  }
}

TEST(Os2IconToPng, RefusesRandomBytes) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated from the traced
  // index.
  std::mt19937 random(20240501);
  // The empty tag leaves the bytes wholly random. The others give the file a known start, so that
  // the random bytes after it are read as header fields.
  const std::string tags[] = {"", "BA", "CI", "IC", "CP", "PT"};
  for (int i = 0; i < 3000; ++i) {
    SCOPED_TRACE(i);
    const std::string& tag = tags[i % 6];
    // The tag's length is added to a random 0 to 599, so the buffer can hold the tag even when the
    // random part is 0.
    std::vector<char> bytes(tag.size() + random() % 600);
    for (char& b : bytes) b = static_cast<char>(random());
    // Has to come after the fill, which would otherwise overwrite the tag.
    std::copy(tag.begin(), tag.end(), bytes.begin());
    EXPECT_EQ(Os2IconToPng(std::string_view(bytes.data(), bytes.size())), std::nullopt);
  }
}

}  // namespace
}  // namespace varno
