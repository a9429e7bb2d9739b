// The readable part of names made from text: record stems and desktop file
// names are made from it and must not change between versions.

#include "text/ascii.h"

#include <gtest/gtest.h>

namespace varno {
namespace {

TEST(ReadableSlugTest, KeepsLettersAndDigitsAndJoinsTheRestWithOneDash) {
  const struct {
    const char* text;
    std::size_t most;
    const char* expected;
  } cases[] = {
      {"Gr\x9Anvogel 1.0", 40, "gr-nvogel-1-0"},
      {"  --Tally--  ", 40, "tally"},
      {"ABCDEF", 3, "abc"},
      {"ab cd", 3, "ab"},  // cut at the dash, which then goes
      {"\xE9\xE8!?", 40, ""},
      {"", 40, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadableSlug(c.text, c.most), c.expected);
  }
}

}  // namespace
}  // namespace varno
