/*
 * Checks how an argument or a name is put into a message text, and that the result is cut to one
 * character less than the buffer size.
 */
#include "session/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace varno {
namespace {

TEST(MessageTextTest, PutsTheArgumentForTheFirstPercentOnly) {
  EXPECT_EQ(PutInArgument("'%' not found", "A:\\VEVEDA2.INF", kMessageTextBytes),
            "'A:\\VEVEDA2.INF' not found");
  EXPECT_EQ(PutInArgument("% and %", "x", kMessageTextBytes), "x and %");
  // A null argument leaves the mark standing.
  EXPECT_EQ(PutInArgument("'%' not found", nullptr, kMessageTextBytes), "'%' not found");
  EXPECT_EQ(PutInArgument("no mark", "x", kMessageTextBytes), "no mark");
  EXPECT_EQ(FormatName("%s Installation", "Spreadsheet", kMessageTextBytes),
            "Spreadsheet Installation");
}

TEST(MessageTextTest, CutsAtTheBufferInsteadOfOverflowing) {
  // The argument alone is longer than the buffer, so the cut falls inside it and the rest of the
  // message is lost as well.
  std::string argument(1000, 'x');
  std::string text = PutInArgument("Sub-directory '%' must have read and write access",
                                   argument.c_str(), kMessageTextBytes);
  EXPECT_EQ(text.size(), kMessageTextBytes - 1);
  EXPECT_EQ(text.substr(0, 16), "Sub-directory 'x");
  EXPECT_EQ(CutToBuffer(std::string(200, 'c'), kCaptionBytes).size(), kCaptionBytes - 1);
  EXPECT_EQ(FormatName("%s", argument, kExitQuestionBytes).size(), kExitQuestionBytes - 1);
}

}  // namespace
}  // namespace varno
