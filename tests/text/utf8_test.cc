/*
 * Checks UTF-8 decoding, validation, counting, encoding and cutting, and upper-casing in several
 * scripts, against tables of expected results that include malformed input.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/case_folding.h"

namespace varno {
namespace {

TEST(Utf8Test, DecodesWellFormedTextAndRefusesEveryMalformedSequence) {
  struct Case {
    std::string bytes;
    std::vector<char32_t> decoded;  // 0xFFFFFFFF: a byte refused
  } cases[] = {
      {"A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x90\xA6", {'A', 0xE9, 0x20AC, 0x1F426}},
      {"\x80", {0xFFFFFFFF}},                  // a stray continuation byte
      {"\xC3", {0xFFFFFFFF}},                  // cut short
      {"\xC0\xAF", {0xFFFFFFFF, 0xFFFFFFFF}},  // an over-long '/'
      {"\xE0\x80\xAF", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
      {"\xED\xA0\x80", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},                  // a surrogate
      {"\xF4\x90\x80\x80", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},  // past U+10FFFF
      {"\xE2\x82"
       "A",
       {0xFFFFFFFF, 0xFFFFFFFF, 'A'}},  // a sequence broken off
  };
  for (const Case& c : cases) {
    std::vector<char32_t> got;
    std::size_t at = 0;
    // Ends only because NextUtf8 moves `at` on after a refusal too. Refusals go byte by byte: E2
    // 82 41 gives two refused bytes and then 'A'.
    while (at < c.bytes.size()) {
      char32_t ch = 0;
      got.push_back(NextUtf8(c.bytes, &at, &ch) ? ch : 0xFFFFFFFF);
    }
    EXPECT_EQ(got, c.decoded) << c.bytes;
    // The well-formed row is the only one that starts with 'A', so the first byte stands for the
    // expected answer; a new row has to keep to that.
    EXPECT_EQ(IsUtf8(c.bytes), c.bytes[0] == 'A') << c.bytes;
    // A refused byte counts as one character, so C0 AF has length 2.
    EXPECT_EQ(Utf8Length(c.bytes), c.decoded.size()) << c.bytes;
  }
  // These are the characters of the first row, encoded back to its bytes.
  std::string encoded;
  for (char32_t ch : {char32_t{'A'}, char32_t{0xE9}, char32_t{0x20AC}, char32_t{0x1F426}})
    AppendUtf8(encoded, ch);
  EXPECT_EQ(encoded, cases[0].bytes);
}

TEST(Utf8Test, APrefixNeverCutsACharacter) {
  const std::string text =
      "a\xC3\xA9\xE2\x82\xAC"
      "b";
  EXPECT_EQ(Utf8Prefix(text, 0), "");
  // The limit counts characters, not bytes: 2 gives three bytes here, 3 gives six, and 9 exceeds
  // the four characters and gives the whole text.
  EXPECT_EQ(Utf8Prefix(text, 2), "a\xC3\xA9");
  EXPECT_EQ(Utf8Prefix(text, 3), "a\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(Utf8Prefix(text, 9), text);
}

TEST(CaseFoldingTest, UpperCasesTheLettersOfTheCodePages) {
  struct Case {
    const char* text;
    const char* upper;
  } cases[] = {
      {"readme.txt", "README.TXT"},
      {"m\xC3\xBCsik \xC3\xA9t\xC3\xA9", "M\xC3\x9CSIK \xC3\x89T\xC3\x89"},  // müsik été
      {"\xC3\xBF\xC5\x93\xC5\xBE", "\xC5\xB8\xC5\x92\xC5\xBD"},              // ÿœž
      {"\xC4\xB1\xC5\x91", "I\xC5\x90"},                                     // ı ő
      {"\xD0\xB6\xD1\x91", "\xD0\x96\xD0\x81"},                              // жё
      {"\xCE\xB1\xCF\x82", "\xCE\x91\xCE\xA3"},                              // α final ς
      {"stra\xC3\x9F"
       "e",
       "STRA\xC3\x9F"
       "E"},  // ß stays
      {"a\xFF"
       "b\xE9",
       "A\xFF"
       "B\xE9"},  // no UTF-8: ASCII letters only
  };
  // The result may differ in length from the input: the two bytes of the dotless i become the
  // single byte "I".
  for (const Case& c : cases) EXPECT_EQ(UpperCaseUtf8(c.text), c.upper) << c.text;
}

}  // namespace
}  // namespace varno
