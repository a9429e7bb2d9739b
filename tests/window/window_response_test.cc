/*
 * Follows scripted answers to dialogs and message boxes from text to Responses, back to text, and
 * on to a check against the dialog templates. Parsing faults the wording of a line, while
 * CheckResponses takes what has parsed and faults dialogs and controls that the templates lack.
 * Both give their message as source name, line number and fault, and the tests compare it word for
 * word.
 */
#include <gtest/gtest.h>

#include "resources/resources.h"
#include "window/window_response.h"

namespace varno {
namespace {

TEST(ResponseFile, ParsesAnswersInOrderAndRoundTrips) {
  // One text mixes a comment, a blank line, indents, a CRLF and keywords in other cases, all of
  // which must parse. The quoted text runs to the last quote on its line, so the quotes around APP
  // belong to it and the blanks after it do not.
  const char* text =
      "# a retry of the destination\n"
      "dialog 200\n"
      "  type 100 \"C:\\MY \"APP\"\"  \n"
      "  press 1\n"
      "BOX 22 OK\n"
      "dialog 200\r\n"
      "  Type 100 \"\"\n"
      "\n"
      "dialog 700\n"
      "  deselect 100 2 3\n"
      "  select 100 1\n"
      "  press 1\n"
      "dialog 800\n"
      "  press 2 after 65536 bytes\n";
  Responses r;
  const Problem parsed = ParseResponses(text, "r.txt", &r);
  ASSERT_TRUE(parsed.ok()) << parsed.message();
  ASSERT_EQ(r.dialogs.size(), 4u);
  EXPECT_EQ(r.dialogs[0].actions[0].text, "C:\\MY \"APP\"");
  EXPECT_EQ(r.dialogs[1].actions.size(), 1u);  // no press: the default button
  EXPECT_EQ(r.dialogs[1].actions[0].text, "");
  ASSERT_EQ(r.dialogs[2].actions.size(), 4u);
  EXPECT_EQ(r.dialogs[2].actions[1].line, 3);
  EXPECT_EQ(r.dialogs[2].actions[2].kind, ResponseAction::kSelect);
  EXPECT_TRUE(r.dialogs[3].actions[0].hasAfter);
  EXPECT_EQ(r.dialogs[3].actions[0].afterBytes, 65536);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0].answer, 1);
  // Comment lines count too, which makes the BOX line the fifth.
  EXPECT_EQ(r.boxes[0].sourceLine, 5);
  const Problem checked = CheckResponses(r, FindDialogTemplate);
  EXPECT_TRUE(checked.ok()) << checked.message();

  // What the writer gives, the parser reads back the same.
  std::string written;
  // Dialogs and boxes are kept in separate lists, so their order relative to each other is not
  // written back; the order within each list is.
  for (const DialogAnswer& a : r.dialogs) written += FormatDialogAnswer(a);
  for (const BoxAnswer& b : r.boxes) written += FormatBoxAnswer(b);
  Responses again;
  const Problem reread = ParseResponses(written, "w", &again);
  ASSERT_TRUE(reread.ok()) << reread.message();
  ASSERT_EQ(again.dialogs.size(), r.dialogs.size());
  for (size_t i = 0; i < r.dialogs.size(); ++i) {
    // Rewriting can change the source lines, so the formatted texts are compared and not the
    // stored fields.
    EXPECT_EQ(FormatDialogAnswer(again.dialogs[i]), FormatDialogAnswer(r.dialogs[i]));
  }
}

// Each case fails in parsing alone, without a look at the templates. The last one starts with an
// empty line to show that it is counted: the fault is at f:2.
TEST(ResponseFile, ErrorsNameTheLineAndTheFault) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"press 1\n", "f:1: 'press' must follow a 'dialog' line"},
      {"dialog 200\npress 1\npress 2\n",
       "f:3: dialog 200 already has its press; start another 'dialog' line for its next answer"},
      {"dialog two\n", "f:1: 'two' is not a dialog id (a number from 0 to 65535)"},
      {"dialog 200\ntype 100 C:\\X\n", "f:2: the text of 'type' must stand between double quotes"},
      {"dialog 200\ntype 100 \"C:\\X\" junk\n", "f:2: unexpected text after the closing quote"},
      {"box 28 maybe\n", "f:1: unknown answer 'maybe' (expected ok, cancel, retry, yes or no)"},
      {"dialog 700\nselect 100 0\n", "f:2: '0' is not a list line (lines count from 1)"},
      {"dialog 800\npress 2 after many bytes\n", "f:2: 'many' is not a byte count"},
      {"\nclick 1\n",
       "f:2: unknown word 'click' (expected dialog, box, type, select, deselect or press)"},
  };
  for (const Case& c : cases) {
    Responses r;
    const Problem problem = ParseResponses(c.text, "f", &r);
    EXPECT_FALSE(problem.ok()) << c.text;
    EXPECT_EQ(problem.kind(), Problem::Kind::kInvalidInput) << c.text;
    EXPECT_EQ(problem.message(), c.error) << c.text;
  }
}

// These texts are well formed, so they must parse first; the fault appears when the ids are looked
// up. Where the id exists but names another kind of control, the message says which kind.
TEST(ResponseFile, CheckNamesControlsTheDialogDoesNotHave) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"dialog 999\n", "f:1: there is no dialog 999"},
      {"dialog 200\ntype 101 \"x\"\n", "f:2: dialog 200 has no entry field 101"},
      {"dialog 200\npress 1000\n",
       "f:2: dialog 200 has no push button 1000 (its control 1000 is a static text)"},
      {"dialog 700\nselect 4000 1\n",
       "f:2: dialog 700 has no list box 4000 (its control 4000 is a static text)"},
      {"dialog 800\npress 1000\n",
       "f:2: dialog 800 has no push button 1000 (its control 1000 is a user button)"},
  };
  for (const Case& c : cases) {
    Responses r;
    const Problem parsed = ParseResponses(c.text, "f", &r);
    ASSERT_TRUE(parsed.ok()) << parsed.message();
    const Problem problem = CheckResponses(r, FindDialogTemplate);
    EXPECT_FALSE(problem.ok()) << c.text;
    EXPECT_EQ(problem.message(), c.error);
  }
}

}  // namespace
}  // namespace varno
