// Every reading of a line typed at a dialog's prompt, without a terminal.

#include "frontends/text/typed_line.h"

#include <gtest/gtest.h>

namespace varno {
namespace {

// The line and the offer are all ReadTypedLine gets, so each reading fits in a table row. An offer
// gives the number of list lines (-1 for no list), the number of fields, then the key and id of
// each button.
TEST(TypedLine, ReadsWhatTheDialogOffers) {
  // A dialog with a list of three lines, one entry field, and the buttons
  // [C]ontinue (1) and Cance[l] (2).
  const PromptOffer one{3, 1, {{'c', 1}, {'l', 2}}};
  // One with two fields and no list.
  const PromptOffer two{-1, 2, {{'c', 1}}};
  const PromptOffer none{-1, 0, {{'c', 1}}};
  struct Case {
    const char* name;
    const char* line;
    // A reference, so the offers above must outlive the table.
    const PromptOffer& offer;
    TypedAction::Kind kind;
    // Counts from 0 though the person counts from 1: "3" gives 2 and "=2" gives 1. It stays 0
    // where no line or field is named.
    int number;
    // The id of the button whose key was typed, 2 for "L"; 0 in the other rows.
    std::uint16_t id;
    // Either the field's new text without the blanks around it, so "= C:\APP " gives C:\APP, or
    // the message of a kSay.
    const char* text;
  } const cases[] = {
      {"Enter presses the default", "", one, TypedAction::kPressDefault, 0, 0, ""},
      {"a question mark asks for help", "?", one, TypedAction::kHelp, 0, 0, ""},
      {"a number toggles its line, counted from 1", "3", one, TypedAction::kToggleLine, 2, 0, ""},
      {"a number past the list", "4", one, TypedAction::kSay, 0, 0, "  There is no line 4.\n"},
      {"line 0", "0", one, TypedAction::kSay, 0, 0, "  There is no line 0.\n"},
      {"a number far too long", "12345678", one, TypedAction::kSay, 0, 0,
       "  There is no line 12345678.\n"},
      {"a number without a list", "1", two, TypedAction::kSay, 0, 0, "  There is no line 1.\n"},
      {"=TEXT sets the only field", "= C:\\APP ", one, TypedAction::kSetOnlyField, 0, 0, "C:\\APP"},
      {"= alone edits the first field", "=", two, TypedAction::kEditField, 0, 0, ""},
      {"=2 edits the second field", "=2", two, TypedAction::kEditField, 1, 0, ""},
      {"=3 names no field", "=3", two, TypedAction::kSay, 0, 0, "  There is no field 3.\n"},
      {"=TEXT with two fields names none", "=abc", two, TypedAction::kSay, 0, 0,
       "  There is no field abc.\n"},
      {"= without fields", "=", none, TypedAction::kSay, 0, 0,
       "  This dialog has no field to edit.\n"},
      {"a key presses its button, whatever its case", "L", one, TypedAction::kPress, 0, 2, ""},
      {"a key no button has", "x", one, TypedAction::kSay, 0, 0, kNoSuchChoice},
      {"longer text is the only field's", "D:\\GAMES", one, TypedAction::kSetOnlyField, 0, 0,
       "D:\\GAMES"},
      {"longer text with two fields", "D:\\GAMES", two, TypedAction::kSay, 0, 0, kNoSuchChoice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A lone character is read as a key, not as field text: "x" is refused under the same offer
    // that accepts D:\GAMES.
    const TypedAction action = ReadTypedLine(c.line, c.offer);
    EXPECT_EQ(action.kind, c.kind);
    EXPECT_EQ(action.number, c.number);
    EXPECT_EQ(action.id, c.id);
    EXPECT_EQ(action.text, c.text);
  }
}

}  // namespace
}  // namespace varno
