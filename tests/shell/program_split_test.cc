#include "shell/program_split.h"

#include <gtest/gtest.h>

namespace varno {
namespace {

TEST(ProgramSplitTest, SplitsExecutableAndAtMostTwoWords) {
  struct Case {
    const char* text;
    const char* exe;
    const char* parameters;
  } cases[] = {
      {"c:\\app\\prog.exe /x y", "c:\\app\\prog.exe", "/x y"},
      {"c:\\app\\prog.exe /x y z", "c:\\app\\prog.exe", "/x y"},
      {"c:\\app\\prog.exe /x", "c:\\app\\prog.exe", "/x"},
      {"c:\\app\\prog.exe", "c:\\app\\prog.exe", ""},
      {"prog.exe", "prog.exe", ""},
      // Two spaces: the first word is empty, then the space, then "y".
      {"c:\\app\\prog.exe  y", "c:\\app\\prog.exe", " y"},
      // The match is exact: upper case is no executable, so the text is
      // taken whole and has no parameters.
      {"C:\\APP\\PROG.EXE /x", "C:\\APP\\PROG.EXE /x", ""},
      // An ".exe" with no space after it is passed over for a later one.
      {"c:\\a.exe\\b.exe /p q", "c:\\a.exe", "/p q"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitProgramExe(c.text), c.exe) << c.text;
    EXPECT_EQ(SplitProgramParameters(c.text), c.parameters) << c.text;
  }
}

}  // namespace
}  // namespace varno
