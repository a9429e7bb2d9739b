/*
 * Tries the readings of a typed line in a fixed order, and the first that fits decides: empty,
 * "?", digits, a leading "=", a single character, then longer text. Numbers are checked against
 * the offer here, so the caller can index its controls with them directly; a refusal comes back as
 * a message to print.
 */
#include "frontends/text/typed_line.h"

#include <algorithm>
#include <cctype>

namespace varno {
namespace {

std::string Trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TypedAction Say(std::string text) {
  TypedAction action;
  action.kind = TypedAction::kSay;
  action.text = std::move(text);
  return action;
}

TypedAction Numbered(TypedAction::Kind kind, int number) {
  TypedAction action;
  action.kind = kind;
  action.number = number;
  return action;
}

TypedAction WithText(TypedAction::Kind kind, std::string text) {
  TypedAction action;
  action.kind = kind;
  action.text = std::move(text);
  return action;
}

}  // namespace

TypedAction ReadTypedLine(const std::string& line, const PromptOffer& offer) {
  if (line.empty()) return Numbered(TypedAction::kPressDefault, 0);
  if (line == "?") return Numbered(TypedAction::kHelp, 0);
  if (AllDigits(line)) {
    // More than six digits count as 0 and fail the range test, so std::stoi can't overflow. "3"
    // passes with three lines or more and becomes number 2.
    const int n = line.size() > 6 ? 0 : std::stoi(line);
    if (offer.listLines < 0 || n < 1 || n > offer.listLines) {
      return Say("  There is no line " + line + ".\n");
    }
    return Numbered(TypedAction::kToggleLine, n - 1);
  }
  if (line[0] == '=') {
    const std::string rest = Trim(line.substr(1));
    // "=TEXT": the field's new text at once.
    if (!rest.empty() && !AllDigits(rest) && offer.entryFields == 1) {
      return WithText(TypedAction::kSetOnlyField, rest);
    }
    // "=" alone means field 1 and "=2" gives number 1; other text, or four digits and more,
    // becomes 0 and is refused.
    const int n = rest.empty() ? 1 : (AllDigits(rest) && rest.size() < 4 ? std::stoi(rest) : 0);
    if (n < 1 || n > offer.entryFields) {
      return Say(offer.entryFields == 0 ? "  This dialog has no field to edit.\n"
                                        : "  There is no field " + rest + ".\n");
    }
    return Numbered(TypedAction::kEditField, n - 1);
  }
  if (line.size() == 1) {
    const char key = static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
    for (const auto& [choiceKey, id] : offer.keys) {
      if (choiceKey == key) {
        TypedAction action;
        action.kind = TypedAction::kPress;
        action.id = id;
        return action;
      }
    }
    // One character is read only as a key, even where there is a field; "=x" sets a field to "x".
    return Say(kNoSuchChoice);
  }
  // Anything longer that is no choice is the new text of the dialog's only
  // field, as a person at a disk prompt or a destination would type it.
  if (offer.entryFields == 1) return WithText(TypedAction::kSetOnlyField, line);
  return Say(kNoSuchChoice);
}

}  // namespace varno
