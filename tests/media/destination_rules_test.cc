#include "media/destination_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace varno {
namespace {

// Drives C (HPFS) and F (FAT).
class TwoDrives : public DriveFacts {
 public:
  bool DriveExists(char letter) override { return letter == 'C' || letter == 'F'; }
  bool AllowsBlanks(char letter) override { return letter == 'C'; }
};

const std::string kLongest = "C:\\" + std::string(252, 'P');
const std::string kLongestWithBackslash = kLongest + "\\";
const std::string kTooLong = kLongest + "P";

TEST(DestinationRulesTest, AcceptsAndNormalizes) {
  struct Case {
    const char* text;
    int accepted;
    const char* normal;  // when accepted
  } cases[] = {
      {"C:\\PROG", 1, "C:\\PROG"},
      {"  C:\\PROG\\  ", 1, "C:\\PROG"},
      {"C:\\", 1, "C:\\"},
      {"C:\\MY PROG", 1, "C:\\MY PROG"},  // HPFS allows blanks
      {"F:\\MY PROG", 0, nullptr},        // FAT does not
      {"F:\\PROG", 1, "F:\\PROG"},
      {"C:PROG", 0, nullptr},
      {"\\PROG", 0, nullptr},
      {"C:", 0, nullptr},
      {"D:\\PROG", 0, nullptr},  // no such drive
      {"1:\\PROG", 0, nullptr},
      {"c:\\prog", 0, nullptr},  // the dialog upper-cases before the check
      {"", 0, nullptr},
      {"   ", 0, nullptr},
      {"C:\\GR\x81N", 1, "C:\\GR\x81N"},  // a letter of the code page
      {"C:\\EURO\x1A", 0, nullptr},         // one it lacks, as the dialog hands it on
      {"C:\\TAB\tX", 0, nullptr},
      // At most 255 characters, the room the destination has in the script
      // model; a trailing backslash does not count.
      {kLongest.c_str(), 1, kLongest.c_str()},
      {kLongestWithBackslash.c_str(), 1, kLongest.c_str()},
      {kTooLong.c_str(), 0, nullptr},
  };
  TwoDrives drives;
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(NormalizeDestination(text, drives), c.accepted) << '"' << c.text << '"';
    if (c.accepted) {
      EXPECT_EQ(text, c.normal) << c.text;
    }
  }
}

}  // namespace
}  // namespace varno
