/*
 * Turns response text into lists of dialog and box answers, and answers back into that text.
 * ParseResponses cuts the text into lines and feeds them in order to one Parser, which carries
 * over from line to line whether a dialog is open. A dialog line opens an answer, the lines after
 * it add actions to it, and a press or a box line ends it. The first bad line stops the parse with
 * its Problem. Parsing judges only the form of the lines; whether the dialogs and controls exist
 * is left to CheckResponses, which needs the templates.
 */
#include "window/window_response.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

#include "window/window_system.h"

namespace varno {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
  // char above 127 can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Splits the words of a line (blanks and tabs separate).
std::vector<std::string_view> Words(std::string_view line) {
  // The words are views into `line`, valid only as long as its characters are.
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Blanks at the end of a line leave start at its end; without this test they would add an
    // empty word, and callers read a word's first character unchecked.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Accepts a word only when all of it is a number within lo and hi: "12x" fails because from_chars
// stops at the x, and a number too large for 64 bits fails through ec. *out is left alone on
// failure.
bool ParseInt(std::string_view word, std::int64_t lo, std::int64_t hi, std::int64_t* out) {
  std::int64_t value = 0;
  auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || ptr != word.data() + word.size()) return false;
  if (value < lo || value > hi) return false;
  *out = value;
  return true;
}

class Parser {
 public:
  Parser(std::string_view fileName, Responses* out, Problem* problem)
      : fileName_(fileName), out_(out), problem_(problem) {}

  bool Line(int number, std::string_view line) {
    number_ = number;
    // Lines are cut at '\n' alone, so a file with CR LF line ends leaves a '\r' here, which would
    // otherwise stick to the last word.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view> words = Words(line);
    // A '#' starts a comment only as the first character of the first word; further on it is an
    // ordinary character.
    if (words.empty() || words[0][0] == '#') return true;
    std::string keyword = Lower(words[0]);
    if (keyword == "dialog") return Dialog(words);
    if (keyword == "box") return Box(words);
    // Type gets the raw line as well, since its quoted text may hold blanks that the split into
    // words has lost.
    if (keyword == "type") return Type(line, words);
    if (keyword == "select" || keyword == "deselect") return Select(keyword == "select", words);
    if (keyword == "press") return Press(words);
    return Fail("unknown word '" + std::string(words[0]) +
                "' (expected dialog, box, type, select, deselect or press)");
  }

 private:
  // Always returns false, so that a caller can report and leave in one statement.
  bool Fail(const std::string& what) {
    *problem_ = Problem::InvalidInput(fileName_ + ":" + std::to_string(number_) + ": " + what);
    return false;
  }

  // On false the Problem is already set, and the caller only has to return.
  bool Id(std::string_view word, const char* what, std::uint16_t* id) {
    std::int64_t value = 0;
    if (!ParseInt(word, 0, 65535, &value)) {
      return Fail(std::string("'") + std::string(word) + "' is not " + what +
                  " (a number from 0 to 65535)");
    }
    *id = static_cast<std::uint16_t>(value);
    return true;
  }

  // The dialog answer that actions go to; null (after an error) when none is
  // open or it already ended with its press.
  DialogAnswer* Current(std::string_view keyword) {
    if (!inDialog_) {
      Fail("'" + std::string(keyword) + "' must follow a 'dialog' line");
      return nullptr;
    }
    // Dialog adds its answer before it sets inDialog_, so the list cannot be empty here. The
    // pointer returned lasts only until the next dialog line, which may move the list's elements.
    DialogAnswer& answer = out_->dialogs.back();
    if (!answer.actions.empty() && answer.actions.back().kind == ResponseAction::kPress) {
      Fail("dialog " + std::to_string(answer.dialog) +
           " already has its press; start another 'dialog' line for its next answer");
      return nullptr;
    }
    return &answer;
  }

  bool Dialog(const std::vector<std::string_view>& words) {
    if (words.size() != 2) return Fail("expected 'dialog ID'");
    DialogAnswer answer;
    if (!Id(words[1], "a dialog id", &answer.dialog)) return false;
    answer.sourceLine = number_;
    out_->dialogs.push_back(std::move(answer));
    inDialog_ = true;
    return true;
  }

  bool Box(const std::vector<std::string_view>& words) {
    if (words.size() != 3) return Fail("expected 'box STRING-ID ANSWER'");
    BoxAnswer answer;
    if (!Id(words[1], "a string id", &answer.textId)) return false;
    answer.answer = AnswerFromName(words[2]);
    // 0 is what AnswerFromName returns for a name it does not know.
    if (answer.answer == 0) {
      return Fail("unknown answer '" + std::string(words[2]) +
                  "' (expected ok, cancel, retry, yes or no)");
    }
    answer.sourceLine = number_;
    out_->boxes.push_back(answer);
    // A box line closes the dialog before it, so actions that follow need a new dialog line.
    inDialog_ = false;
    return true;
  }

  bool Type(std::string_view line, const std::vector<std::string_view>& words) {
    DialogAnswer* answer = Current(words[0]);
    if (!answer) return false;
    ResponseAction action;
    action.kind = ResponseAction::kType;
    action.sourceLine = number_;
    if (words.size() < 3) return Fail("expected 'type CONTROL-ID \"TEXT\"'");
    if (!Id(words[1], "a control id", &action.control)) return false;
    size_t first = line.find('"');
    size_t last = line.rfind('"');
    // Both searches finding the same place means that the line has a single quote character.
    if (first == std::string_view::npos || last == first) {
      return Fail("the text of 'type' must stand between double quotes");
    }
    // Nothing but blanks may follow the closing quote.
    for (size_t i = last + 1; i < line.size(); ++i) {
      if (line[i] != ' ' && line[i] != '\t') return Fail("unexpected text after the closing quote");
    }
    // The id before it was a plain number, so this makes the third word start with the first quote
    // of the line: 'type 100 x "a"' is refused.
    if (words[2][0] != '"') return Fail("expected 'type CONTROL-ID \"TEXT\"'");
    // For 'type 100 "ab"' first is 9 and last is 12, so two characters are taken from 10. Quotes
    // in between stay in the text, and "" gives an empty one.
    action.text = std::string(line.substr(first + 1, last - first - 1));
    answer->actions.push_back(std::move(action));
    return true;
  }

  bool Select(bool select, const std::vector<std::string_view>& words) {
    DialogAnswer* answer = Current(words[0]);
    if (!answer) return false;
    if (words.size() < 3) return Fail("expected '" + Lower(words[0]) + " LIST-ID LINE...'");
    std::uint16_t list = 0;
    if (!Id(words[1], "a list box id", &list)) return false;
    for (size_t i = 2; i < words.size(); ++i) {
      std::int64_t line = 0;
      if (!ParseInt(words[i], 1, 100000, &line)) {
        return Fail("'" + std::string(words[i]) + "' is not a list line (lines count from 1)");
      }
      ResponseAction action;
      action.kind = select ? ResponseAction::kSelect : ResponseAction::kDeselect;
      action.control = list;
      action.line = static_cast<int>(line);
      action.sourceLine = number_;
      answer->actions.push_back(std::move(action));
    }
    return true;
  }

  bool Press(const std::vector<std::string_view>& words) {
    DialogAnswer* answer = Current(words[0]);
    if (!answer) return false;
    ResponseAction action;
    action.kind = ResponseAction::kPress;
    action.sourceLine = number_;
    // "press 2" has two words and "press 2 after 65536 bytes" has five; no other count is valid.
    if (words.size() != 2 && words.size() != 5) {
      return Fail("expected 'press BUTTON-ID' or 'press BUTTON-ID after N bytes'");
    }
    if (!Id(words[1], "a button id", &action.control)) return false;
    if (words.size() == 5) {
      if (Lower(words[2]) != "after" || Lower(words[4]) != "bytes") {
        return Fail("expected 'press BUTTON-ID after N bytes'");
      }
      if (!ParseInt(words[3], 0, INT64_MAX, &action.afterBytes)) {
        return Fail("'" + std::string(words[3]) + "' is not a byte count");
      }
      // Kept apart from the count, so that "after 0 bytes" differs from a press without a
      // condition.
      action.hasAfter = true;
    }
    answer->actions.push_back(std::move(action));
    return true;
  }

  std::string fileName_;
  Responses* out_;
  Problem* problem_;
  int number_ = 0;
  bool inDialog_ = false;
};

std::string_view KindNoun(ControlKind kind) {
  switch (kind) {
    case ControlKind::kStatic: return "static text";
    case ControlKind::kEntryField: return "entry field";
    case ControlKind::kPushButton: return "push button";
    case ControlKind::kListBox: return "list box";
    case ControlKind::kUserButton: return "user button";
  }
  return "control";
}

}  // namespace

// Whatever `out` held is cleared first. After a failure it still holds the answers read before the
// bad line, so callers must go by the Problem returned.
Problem ParseResponses(std::string_view text, std::string_view fileName, Responses* out) {
  *out = Responses{};
  out->fileName = std::string(fileName);
  Problem problem;
  Parser parser(fileName, out, &problem);
  int number = 0;
  size_t pos = 0;
  // With <= the piece after the last newline is a line too, even when empty. For "ab\ncd" pos goes
  // 0, 3, 6 and the loop ends, as 6 is past the size of 5.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    if (!parser.Line(++number, text.substr(pos, end - pos))) return problem;
    pos = end + 1;
  }
  return Problem();
}

Problem LoadResponses(const std::string& path, Responses* out) {
  // Binary mode hands over the bytes unchanged; Line deals with the '\r' itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) return Problem::IoError(path + ": cannot read the response file");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseResponses(text.str(), path, out);
}

Problem CheckResponses(const Responses& responses,
                       const std::function<const DialogTemplate*(std::uint16_t)>& find) {
  for (const DialogAnswer& answer : responses.dialogs) {
    const DialogTemplate* tmpl = find(answer.dialog);
    auto where = [&](int line) { return responses.fileName + ":" + std::to_string(line) + ": "; };
    if (!tmpl) {
      return Problem::InvalidInput(where(answer.sourceLine) + "there is no dialog " +
                                   std::to_string(answer.dialog));
    }
    for (const ResponseAction& action : answer.actions) {
      // Stays a push button for a press; the two tests below change it for the other kinds.
      ControlKind want = ControlKind::kPushButton;
      if (action.kind == ResponseAction::kType) want = ControlKind::kEntryField;
      if (action.kind == ResponseAction::kSelect || action.kind == ResponseAction::kDeselect) {
        want = ControlKind::kListBox;
      }
      const ControlTemplate* found = nullptr;
      for (const ControlTemplate& c : tmpl->controls) {
        // The first control with the id decides, even if a later one with the same id had the
        // wanted kind.
        if (c.id == action.control) {
          found = &c;
          break;
        }
      }
      if (!found || found->kind != want) {
        std::string what = "dialog " + std::to_string(answer.dialog) + " has no " +
                           std::string(KindNoun(want)) + " " + std::to_string(action.control);
        // A control of another kind is named as well, as in "dialog 200 has no entry field 1 (its
        // control 1 is a push button)".
        if (found) {
          what += " (its control " + std::to_string(action.control) + " is a " +
                  std::string(KindNoun(found->kind)) + ")";
        }
        return Problem::InvalidInput(where(action.sourceLine) + what);
      }
    }
  }
  return Problem();
}

std::string_view AnswerName(int answer) {
  switch (answer) {
    case MBID_OK: return "ok";
    case MBID_CANCEL: return "cancel";
    case MBID_RETRY: return "retry";
    case MBID_YES: return "yes";
    case MBID_NO: return "no";
  }
  return {};
}

int AnswerFromName(std::string_view name) {
  std::string lower = Lower(name);
  // Goes through AnswerName so that each spelling stands in one place; a new answer must be added
  // both to its switch and to this list.
  for (int answer : {MBID_OK, MBID_CANCEL, MBID_RETRY, MBID_YES, MBID_NO}) {
    if (lower == AnswerName(answer)) return answer;
  }
  return 0;
}

// Writes lines that ParseResponses reads back to the same actions. Each action gets its own line,
// so "select 100 1 3" comes out as two select lines. Quotes inside a text need no escape, because
// reading takes the outermost pair.
std::string FormatDialogAnswer(const DialogAnswer& answer) {
  std::string out = "dialog " + std::to_string(answer.dialog) + "\n";
  for (const ResponseAction& action : answer.actions) {
    switch (action.kind) {
      case ResponseAction::kType:
        out += "  type " + std::to_string(action.control) + " \"" + action.text + "\"\n";
        break;
      case ResponseAction::kSelect:
      case ResponseAction::kDeselect:
        out += action.kind == ResponseAction::kSelect ? "  select " : "  deselect ";
        out += std::to_string(action.control) + " " + std::to_string(action.line) + "\n";
        break;
      case ResponseAction::kPress:
        out += "  press " + std::to_string(action.control);
        if (action.hasAfter) out += " after " + std::to_string(action.afterBytes) + " bytes";
        out += "\n";
        break;
    }
  }
  return out;
}

// The answer must be one that AnswerName knows: with an empty name the line would have two words,
// and Box refuses that.
std::string FormatBoxAnswer(const BoxAnswer& answer) {
  return "box " + std::to_string(answer.textId) + " " + std::string(AnswerName(answer.answer)) +
         "\n";
}

}  // namespace varno
