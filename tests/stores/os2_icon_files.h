// Test helpers that write icon, pointer and bitmap-array files of the
// original platform field by field, from pictures drawn in text. The writer
// puts down whatever a description says, consistent or not, so that tests can
// build damaged files as easily as sound ones.

#ifndef VARNO_TESTS_STORES_OS2_ICON_FILES_H_
#define VARNO_TESTS_STORES_OS2_ICON_FILES_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varno::os2_files {

// The two releases' bitmap headers: a 12-byte info header with 16-bit sizes
// and 3-byte palette entries, or one of 16 to 64 bytes with 32-bit sizes and
// 4-byte palette entries.
enum class Release { kFirst, kSecond };

inline void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
inline void Patch32(std::string& file, std::size_t at, std::uint32_t v) {
  std::string bytes;
  Put32(bytes, v);
  file.replace(at, 4, bytes);
}

// One bitmap as its headers state it.
struct BitmapLayout {
  std::string tag;  // "IC", "PT", "CI", "CP" or "BM"
  Release release = Release::kFirst;
  std::uint32_t info_size = 0;  // 0: 12 for the first release, 64 for the second
  std::uint32_t width = 0;
  std::uint32_t rows = 0;  // twice the image's height for a mask
  std::uint32_t planes = 1;
  std::uint32_t bits = 1;
  std::uint32_t compression = 0;       // written by the second release only
  std::uint32_t colours_used = 0;      // written by the second release only
  std::vector<std::uint32_t> palette;  // 0xRRGGBB, each entry written
  std::string pels;                    // rows bottom up, each padded to 32 bits
  // The pels' offset to write instead of where the writer puts them (then
  // the pels are not written at all).
  std::optional<std::uint32_t> pels_at;

  std::uint32_t InfoSize() const {
    if (info_size != 0) return info_size;
    return release == Release::kFirst ? 12 : 64;
  }
};

// An icon or pointer: its mask bitmap, then for colour its colour bitmap; or
// one plain bitmap.
using ImageLayout = std::vector<BitmapLayout>;

// The file header, info header and palette of one bitmap. Records where its
// pels offset goes.
inline void PutBitmapHeader(std::string& out, const BitmapLayout& b,
                            std::vector<std::size_t>* pels_fields) {
  const std::uint32_t info_size = b.InfoSize();
  out += b.tag;                // usType
  Put32(out, 14 + info_size);  // cbSize: file header and info header
  Put16(out, 0);               // xHotspot
  Put16(out, 0);               // yHotspot
  pels_fields->push_back(out.size());
  Put32(out, b.pels_at.value_or(0));  // offBits, from the start of the file
  if (b.release == Release::kFirst) {
    Put32(out, info_size);  // cbFix
    Put16(out, b.width);    // cx
    Put16(out, b.rows);     // cy
    Put16(out, b.planes);   // cPlanes
    Put16(out, b.bits);     // cBitCount
    for (std::uint32_t c : b.palette) {
      out += static_cast<char>(c & 0xFF);          // bBlue
      out += static_cast<char>((c >> 8) & 0xFF);   // bGreen
      out += static_cast<char>((c >> 16) & 0xFF);  // bRed
    }
    return;
  }
  std::string info;
  Put32(info, info_size);        // cbFix
  Put32(info, b.width);          // cx
  Put32(info, b.rows);           // cy
  Put16(info, b.planes);         // cPlanes
  Put16(info, b.bits);           // cBitCount
  Put32(info, b.compression);    // ulCompression
  Put32(info, 0);                // cbImage: may be 0 when uncompressed
  Put32(info, 0);                // cxResolution
  Put32(info, 0);                // cyResolution
  Put32(info, b.colours_used);   // cclrUsed: 0 for all that the bit count allows
  Put32(info, 0);                // cclrImportant
  Put16(info, 0);                // usUnits: pels a metre
  Put16(info, 0);                // usReserved
  Put16(info, 0);                // usRecording: bottom up
  Put16(info, 0);                // usRendering: no halftoning
  Put32(info, 0);                // cSize1
  Put32(info, 0);                // cSize2
  Put32(info, 0);                // ulColorEncoding: RGB
  Put32(info, 0);                // ulIdentifier
  info.resize(info_size, '\0');  // a shorter header ends early
  out += info;
  for (std::uint32_t c : b.palette) {
    out += static_cast<char>(c & 0xFF);          // bBlue
    out += static_cast<char>((c >> 8) & 0xFF);   // bGreen
    out += static_cast<char>((c >> 16) & 0xFF);  // bRed
    out += '\0';                                 // fcOptions
  }
}

struct WrittenFile {
  std::string bytes;
  std::vector<std::size_t> entries;  // where each array entry starts
};

// One image alone, or an array of images. All headers come first, then the
// pels of each bitmap in turn.
inline WrittenFile WriteFile(const std::vector<ImageLayout>& images, bool array) {
  WrittenFile file;
  std::string& out = file.bytes;
  std::vector<std::size_t> pels_fields;
  std::vector<const BitmapLayout*> bitmaps;
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (array) {
      if (i > 0) Patch32(out, file.entries.back() + 6, static_cast<std::uint32_t>(out.size()));
      file.entries.push_back(out.size());
      out += "BA";  // usType
      const std::uint32_t first = images[i].empty() ? 0 : images[i][0].InfoSize();
      Put32(out, 14 + 14 + first);  // cbSize: this header with the first bitmap's
      Put32(out, 0);                // offNext: 0 for the last entry, patched otherwise
      Put16(out, 0);                // cxDisplay: 0, for any display
      Put16(out, 0);                // cyDisplay
    }
    for (const BitmapLayout& b : images[i]) {
      PutBitmapHeader(out, b, &pels_fields);
      bitmaps.push_back(&b);
    }
  }
  for (std::size_t i = 0; i < bitmaps.size(); ++i) {
    if (bitmaps[i]->pels_at) continue;
    Patch32(out, pels_fields[i], static_cast<std::uint32_t>(out.size()));
    out += bitmaps[i]->pels;
  }
  return file;
}

// Rows of values packed at `bits` a pel (24: the value is 0xRRGGBB, stored
// blue, green, red), each row padded to 32 bits. Rows are given top to
// bottom and stored bottom up.
inline std::string PackRows(const std::vector<std::vector<std::uint32_t>>& rows,
                            std::uint32_t bits) {
  std::string out;
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    std::string packed((row->size() * bits + 31) / 32 * 4, '\0');
    for (std::size_t x = 0; x < row->size(); ++x) {
      const std::uint32_t v = (*row)[x];
      if (bits == 24) {
        packed[x * 3] = static_cast<char>(v & 0xFF);
        packed[x * 3 + 1] = static_cast<char>((v >> 8) & 0xFF);
        packed[x * 3 + 2] = static_cast<char>((v >> 16) & 0xFF);
      } else {
        const std::size_t bit = x * bits;
        const int shift = static_cast<int>(8 - bits - bit % 8);
        packed[bit / 8] = static_cast<char>(packed[bit / 8] | (v << shift));
      }
    }
    out += packed;
  }
  return out;
}

// In every picture, rows top to bottom: '.' lets the screen show through
// and '~' inverts it.
constexpr char kClear = '.';
constexpr char kInverted = '~';

// The mask bitmap of a picture: the AND rows first in storage, then the
// XOR rows. `opaque` gives the XOR bit of every other pel.
inline BitmapLayout MaskOf(const std::string& tag, Release release,
                         const std::vector<std::string>& picture,
                         const std::map<char, std::uint32_t>& opaque) {
  std::vector<std::vector<std::uint32_t>> and_rows, xor_rows;
  for (const std::string& line : picture) {
    std::vector<std::uint32_t> and_row, xor_row;
    for (char c : line) {
      const bool through = c == kClear || c == kInverted;
      and_row.push_back(through ? 1 : 0);
      xor_row.push_back(c == kInverted ? 1 : through ? 0 : opaque.at(c));
    }
    and_rows.push_back(and_row);
    xor_rows.push_back(xor_row);
  }
  BitmapLayout mask;
  mask.tag = tag;
  mask.release = release;
  mask.width = static_cast<std::uint32_t>(picture.at(0).size());
  mask.rows = static_cast<std::uint32_t>(picture.size() * 2);
  mask.bits = 1;
  mask.palette = {0x000000, 0xFFFFFF};
  // Bottom up, the XOR half is stored second, so it is the top of the rows.
  std::vector<std::vector<std::uint32_t>> all = xor_rows;
  all.insert(all.end(), and_rows.begin(), and_rows.end());
  mask.pels = PackRows(all, 1);
  return mask;
}

// A black-and-white icon ("IC") or pointer ("PT"): 'B' black, 'W' white.
inline ImageLayout MonochromeImage(const std::string& tag, Release release,
                                 const std::vector<std::string>& picture) {
  return {MaskOf(tag, release, picture, {{'B', 0}, {'W', 1}})};
}

// The colour bitmap of a picture whose characters `legend` maps to palette
// indexes (to 0xRRGGBB colours at 24 bits); '.' and '~' store 0.
inline BitmapLayout ColoursOf(const std::string& tag, Release release, std::uint32_t bits,
                            const std::vector<std::uint32_t>& palette,
                            const std::map<char, std::uint32_t>& legend,
                            const std::vector<std::string>& picture) {
  std::vector<std::vector<std::uint32_t>> rows;
  for (const std::string& line : picture) {
    std::vector<std::uint32_t> row;
    for (char c : line) row.push_back(c == kClear || c == kInverted ? 0 : legend.at(c));
    rows.push_back(row);
  }
  BitmapLayout colours;
  colours.tag = tag;
  colours.release = release;
  colours.width = static_cast<std::uint32_t>(picture.at(0).size());
  colours.rows = static_cast<std::uint32_t>(picture.size());
  colours.bits = bits;
  colours.palette = palette;
  colours.pels = PackRows(rows, bits);
  return colours;
}

// A colour icon ("CI") or pointer ("CP").
inline ImageLayout ColourImage(const std::string& tag, Release release, std::uint32_t bits,
                             const std::vector<std::uint32_t>& palette,
                             const std::map<char, std::uint32_t>& legend,
                             const std::vector<std::string>& picture) {
  std::map<char, std::uint32_t> opaque;
  for (const auto& [c, value] : legend) opaque[c] = 0;
  return {MaskOf(tag, release, picture, opaque),
          ColoursOf(tag, release, bits, palette, legend, picture)};
}

// A plain bitmap ("BM"), as an array may hold.
inline ImageLayout PlainBitmap(Release release, std::uint32_t bits,
                             const std::vector<std::uint32_t>& palette,
                             const std::map<char, std::uint32_t>& legend,
                             const std::vector<std::string>& picture) {
  return {ColoursOf("BM", release, bits, palette, legend, picture)};
}

// A picture of `width` x `height` whose characters cycle through `chars` in
// a pattern that differs under any flip or shift.
inline std::vector<std::string> Pattern(int width, int height, const std::string& chars) {
  std::vector<std::string> picture;
  for (int y = 0; y < height; ++y) {
    std::string line;
    for (int x = 0; x < width; ++x) line += chars[(x * 3 + y * 5 + x * y) % chars.size()];
    picture.push_back(line);
  }
  return picture;
}

}  // namespace varno::os2_files

#endif  // VARNO_TESTS_STORES_OS2_ICON_FILES_H_
