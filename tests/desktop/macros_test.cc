#include "desktop/macros.h"

#include <string>

#include <gtest/gtest.h>

#include "desktop_fixture.h"

namespace varno {
namespace {

using testing::DesktopTest;
using testing::kSetupLines;

class MacrosTest : public DesktopTest {
 protected:
  void SetUp() override {
    Load(std::string(kSetupLines) +
         "[directories]\n"
         "0,D:\\PROG\n"
         "BIN,\\BIN\\\n"
         "bin,\\OTHER\n"
         "2,\\SHARED\n"
         "[apps]\n"
         "0,R,0,,A.EXE\n");
  }
  MacroValues Values() const { return {session_.script.get(), session_.homeLocation}; }
  std::string Expanded(std::string text) {
    ExpandMacros(Values(), text);
    return text;
  }
};

TEST_F(MacrosTest, EveryMacroHasItsValue) {
  struct Case {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"%0%\\BIN", "D:\\PROG\\BIN"},
      {"%1%\\OS2\\X.INI", "C:\\OS2\\X.INI"},
      {"%PACKAGENAME%", "Sample Package"},
      {"%CaptionName%", "Caption"},
      {"%appname% and %APPNAME%", "Sample App and Sample App"},
      {"v%RELEASESTRING%", "v1.2"},
      {"%COPYRIGHTSTR%", "(c) Us"},
      // The first record of a key, ignoring case; one trailing backslash off.
      {"%bin%", "\\BIN"},
      {"%2%", "\\SHARED"},
      // A name without a value stops the replacing: later macros stay too.
      {"%NOSUCH%\\%0%", "%NOSUCH%\\%0%"},
      {"%0%\\%NOSUCH%\\%1%", "D:\\PROG\\%NOSUCH%\\%1%"},
      // A doubled percent sign is passed over; its second one may open.
      {"50%% off", "50%% off"},
      {"%%0%", "%D:\\PROG"},
      {"no macro", "no macro"},
      {"%0", "%0"},
      {"%%", "%%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Expanded(c.text), c.expanded) << c.text;
  }
}

TEST_F(MacrosTest, DestinationAtADriveRootLosesOneBackslash) {
  session_.script->SetDestinationDirectory("D:\\");
  EXPECT_EQ(Expanded("%0%\\BIN"), "D:\\BIN");
}

TEST_F(MacrosTest, OneCallReplacesOneMacroAndReportsTheRest) {
  std::string text = "%1%%1%";
  EXPECT_EQ(ExpandOneMacro(Values(), text), 0);
  EXPECT_EQ(text, "C:%1%");
  EXPECT_EQ(ExpandOneMacro(Values(), text), 0);
  EXPECT_EQ(text, "C:C:");
  EXPECT_EQ(ExpandOneMacro(Values(), text), 1);
}

TEST_F(MacrosTest, AtMostSixteenMacrosAreReplaced) {
  std::string text;
  for (int i = 0; i < 17; ++i) text += "%1%";
  std::string expected;
  for (int i = 0; i < 16; ++i) expected += "C:";
  EXPECT_EQ(Expanded(text), expected + "%1%");
}

TEST_F(MacrosTest, AReplacementBeyondTheBuffersIsNotMade) {
  // The text from the opening percent sign holds at most 127 characters.
  std::string tail = "%1%" + std::string(124, 'x');
  EXPECT_EQ(Expanded(tail), "C:" + std::string(124, 'x'));
  std::string longTail = "%1%" + std::string(125, 'x');
  EXPECT_EQ(Expanded(longTail), longTail);

  // A value holds at most 127 characters.
  session_.script->SetDestinationDirectory("D:\\" + std::string(124, 'P'));
  EXPECT_EQ(Expanded("%0%"), "D:\\" + std::string(124, 'P'));
  session_.script->SetDestinationDirectory("D:\\" + std::string(125, 'P'));
  EXPECT_EQ(Expanded("%0%"), "%0%");

  // The whole text holds at most 255 characters after the replacement.
  session_.script->SetDestinationDirectory("D:\\" + std::string(120, 'P'));
  std::string front(130, 'f');
  EXPECT_EQ(Expanded(front + "%0%"), front + "D:\\" + std::string(120, 'P'));
  std::string longer(133, 'f');
  EXPECT_EQ(Expanded(longer + "%0%"), longer + "%0%");
}

TEST_F(MacrosTest, ResolveMacroSaysWhetherANameHasAValue) {
  std::string name = "Bin";
  EXPECT_EQ(ResolveMacro(Values(), name), 1);
  EXPECT_EQ(name, "\\BIN");
  name = "BINX";
  EXPECT_EQ(ResolveMacro(Values(), name), 0);
  EXPECT_EQ(name, "BINX");
}

}  // namespace
}  // namespace varno
