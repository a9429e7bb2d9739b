// Where converted icons go in the user's icon theme, and the mark they
// carry.

#include "stores/icon_theme.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "stores/ico_to_png.h"

namespace varno {
namespace {

std::string Png(int width, int height) {
  // Every channel byte is 7, since these tests depend on the dimensions and the chunk layout, not
  // on the picture.
  return EncodePng(width, height,
                   std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4), 7));
}

// The longer side picks the folder: 16x40 counts as 40 and goes up to 48x48. Above the largest
// size there is nothing to round up to, so 600 falls back to 512x512.
TEST(IconThemeTest, AnImageGoesToTheThemeSizeAtOrAboveIt) {
  struct Case {
    int width, height;
    const char* folder;
  } cases[] = {
      {1, 1, "icons/hicolor/16x16/apps"},     {16, 16, "icons/hicolor/16x16/apps"},
      {20, 20, "icons/hicolor/22x22/apps"},   {32, 32, "icons/hicolor/32x32/apps"},
      {33, 33, "icons/hicolor/36x36/apps"},   {16, 40, "icons/hicolor/48x48/apps"},
      {600, 600, "icons/hicolor/512x512/apps"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IconThemeFolder(Png(c.width, c.height)), c.folder) << c.width << "x" << c.height;
  }
  EXPECT_FALSE(IconThemeFolder("not a png"));
  // Twenty bytes end just after the width in the header chunk (8 + 4 + 4 + 4), so the height is
  // missing.
  EXPECT_FALSE(IconThemeFolder(Png(2, 2).substr(0, 20)));
}

TEST(IconThemeTest, TheMarkIsATextChunkAfterTheHeader) {
  const std::string png = Png(2, 2);
  std::optional<std::string> marked = MarkedPng(png, "X-Varno-Object", "varno-tally-0a1b2c3d");
  ASSERT_TRUE(marked);
  // The explicit length keeps the NUL separator: 14 + 1 + 20 = 35, the 0x23 expected below.
  const std::string data = std::string("X-Varno-Object\0varno-tally-0a1b2c3d", 35);
  // Signature and header chunk unchanged, then length, type and data.
  EXPECT_EQ(marked->substr(0, 33), png.substr(0, 33));
  EXPECT_EQ(marked->substr(33, 8), std::string("\0\0\0\x23tEXt", 8));
  EXPECT_EQ(marked->substr(41, data.size()), data);
  // The 4 skipped bytes are the chunk's CRC, whose value is not checked here.
  EXPECT_EQ(marked->substr(41 + data.size() + 4), png.substr(33));
  EXPECT_EQ(marked->size(), png.size() + 12 + data.size());

  // PNG keywords hold 1 to 79 bytes, so 80 is the first length too long.
  for (const auto& [keyword, text] : std::vector<std::pair<std::string, std::string>>{
           {"", "x"}, {std::string(80, 'k'), "x"}, {"X-Varno\n", "x"}, {"k", "caf\xc3\xa9"}}) {
    EXPECT_FALSE(MarkedPng(png, keyword, text)) << keyword;
  }
  EXPECT_FALSE(MarkedPng("GIF89a", "k", "x"));
}

}  // namespace
}  // namespace varno
