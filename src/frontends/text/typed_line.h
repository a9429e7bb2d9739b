// What a line typed at a dialog's prompt asks for: the terminal front end
// reads the line, this decides what it means from what the dialog offers,
// and the front end then does it. Deciding needs no terminal and no window
// system, so every reading of a line can be tested on its own.
//
//   (empty)   press the default button
//   ?         show the help
//   N         toggle line N of the list
//   =TEXT     TEXT is the new text of the dialog's only field
//   =  =N     edit field N (the first without N) in place
//   K         press the button whose key is K
//   TEXT      the new text of the dialog's only field

#ifndef VARNO_FRONTENDS_TEXT_TYPED_LINE_H_
#define VARNO_FRONTENDS_TEXT_TYPED_LINE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace varno {

// What the dialog offers that a typed line can reach.
struct PromptOffer {
  int listLines = -1;   // lines of the dialog's first list; -1 without a list
  int entryFields = 0;  // its entry fields
  // Its push buttons' keys (lower case) and ids.
  std::vector<std::pair<char, std::uint16_t>> keys;
};

struct TypedAction {
  enum Kind {
    kPressDefault,  // press the default button, or say there is none
    kHelp,
    kToggleLine,    // toggle `number` (counted from 0) of the first list
    kSetOnlyField,  // `text` becomes the text of the only entry field
    kEditField,     // edit entry field `number` (from 0) in place
    kPress,         // press button `id`, or say there is no such choice
    kSay,           // say `text` and ask again
  };
  Kind kind = kSay;
  int number = 0;
  std::uint16_t id = 0;
  std::string text;
};

// The action of `line` (without its surrounding blanks) at a dialog that
// offers `offer`.
TypedAction ReadTypedLine(const std::string& line, const PromptOffer& offer);

// What a line says that is no choice of the dialog.
inline constexpr const char* kNoSuchChoice = "  No such choice; type ? for help.\n";

}  // namespace varno

#endif  // VARNO_FRONTENDS_TEXT_TYPED_LINE_H_
