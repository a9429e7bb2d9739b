#include "text/code_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace varno {
namespace {

std::unique_ptr<CodePage> Load(int number) {
  std::unique_ptr<CodePage> page;
  const Problem loaded = CodePage::Load(number, &page);
  EXPECT_TRUE(page) << loaded.message();
  return page;
}

TEST(CodePageTest, EverySupportedPageConvertsItsLettersAndEveryByteRoundTrips) {
  struct Case {
    int number;
    std::string bytes;
    const char* utf8;
  } cases[] = {
      {437, "\x81\x82\x8E\xE1\xE3", "\xC3\xBC\xC3\xA9\xC3\x84\xC3\x9F\xCF\x80"},  // üéÄßπ
      {850, "\x81\x9A\x90\xB5\xD0", "\xC3\xBC\xC3\x9C\xC3\x89\xC3\x81\xC3\xB0"},  // üÜÉÁð
      {852, "\x8B\xA5\xE7", "\xC5\x91\xC4\x85\xC5\xA1"},                          // őąš
      {857, "\x8D\x98", "\xC4\xB1\xC4\xB0"},                                      // ıİ
      {860, "\x84\x8E", "\xC3\xA3\xC3\x83"},                                      // ãÃ
      {861, "\x8B\x8D", "\xC3\x90\xC3\x9E"},                                      // ÐÞ
      {863, "\x84\x86", "\xC3\x82\xC2\xB6"},                                      // Â¶
      {865, "\x9B\x9D", "\xC3\xB8\xC3\x98"},                                      // øØ
      {866, "\x80\xA0\xF0", "\xD0\x90\xD0\xB0\xD0\x81"},                          // АаЁ
      {1252, "\x80\x9A\xE9", "\xE2\x82\xAC\xC5\xA1\xC3\xA9"},                     // €šé
  };
  for (const Case& c : cases) {
    std::unique_ptr<CodePage> page = Load(c.number);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->ToUtf8("A" + c.bytes), std::string("A") + c.utf8) << c.number;
    bool complete = false;
    EXPECT_EQ(page->FromUtf8(std::string("A") + c.utf8, &complete), "A" + c.bytes) << c.number;
    EXPECT_TRUE(complete) << c.number;
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(page->FromUtf8(page->ToUtf8(all), &complete), all) << c.number;
    EXPECT_TRUE(complete) << c.number;
  }
}

TEST(CodePageTest, WhatThePageLacksBecomesTheSubstitute) {
  std::unique_ptr<CodePage> page = Load(850);
  ASSERT_TRUE(page);
  bool complete = true;
  // The euro sign and a Cyrillic letter are not in 850; \xFF is no UTF-8.
  EXPECT_EQ(page->FromUtf8("a\xE2\x82\xAC"
                           "b\xD0\x96\xFF",
                           &complete),
            "a\x1A"
            "b\x1A\x1A");
  EXPECT_FALSE(complete);

  // 1252 leaves five bytes undefined: they stand for C1 controls and say so.
  std::unique_ptr<CodePage> windows = Load(1252);
  ASSERT_TRUE(windows);
  EXPECT_FALSE(windows->Defines(0x81));
  EXPECT_TRUE(windows->Defines(0x80));
  EXPECT_EQ(windows->ToUtf8("\x81"), "\xC2\x81");
  // 857 leaves 0xD5 undefined (later code pages put the euro sign there):
  // it stands for a private character, not for a letter of another byte.
  std::unique_ptr<CodePage> turkish = Load(857);
  ASSERT_TRUE(turkish);
  EXPECT_FALSE(turkish->Defines(0xD5));
  EXPECT_EQ(turkish->ToUtf8("\xD5"), "\xEF\x9F\x95");  // U+F7D5
}

TEST(CodePageTest, OnlyTheSupportedPagesLoad) {
  std::unique_ptr<CodePage> page;
  const Problem loaded = CodePage::Load(1251, &page);
  EXPECT_FALSE(page);
  EXPECT_EQ(loaded.kind(), Problem::Kind::kInvalidInput);
  EXPECT_NE(loaded.message().find("437, 850"), std::string::npos) << loaded.message();
  EXPECT_EQ(CodePage::Default().number(), 850);
}

}  // namespace
}  // namespace varno
