/*
 * Turns a comma-separated list into one flag per line of `lines`. The words for all or none are
 * tried on the whole list first; otherwise each item is resolved to a line index, and the first
 * that fails ends the reading with a message listing what is offered.
 */
#include "components/given_components.h"

#include "text/ascii.h"

namespace varno {
namespace {

// The line `item` names: its number, or the first line of that name; -1
// for none.
int LineOf(std::string_view item, const std::vector<std::string>& lines) {
  // At most four digits keeps std::stoi in range. Such an item is never tried as a name: "0", or
  // "7" with three lines, gives -1.
  if (!item.empty() && item.size() <= 4 && item.find_first_not_of("0123456789") == item.npos) {
    const int number = std::stoi(std::string(item));
    return number >= 1 && static_cast<std::size_t>(number) <= lines.size() ? number - 1 : -1;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (EqualsIgnoringAsciiCase(TrimBlanks(lines[i]), item)) return static_cast<int>(i);
  }
  return -1;
}

std::string Offered(const std::vector<std::string>& lines) {
  if (lines.empty()) return "this product offers none";
  std::string text = "there are";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += (i == 0 ? " " : ", ") + std::to_string(i + 1) + " '" + lines[i] + "'";
  }
  return text;
}

}  // namespace

Problem ChooseGivenComponents(std::string_view list, const std::vector<std::string>& lines,
                              std::vector<bool>* chosen) {
  const std::string_view whole = TrimBlanks(list);
  if (EqualsIgnoringAsciiCase(whole, "all") || EqualsIgnoringAsciiCase(whole, "none")) {
    chosen->assign(lines.size(), EqualsIgnoringAsciiCase(whole, "all"));
    return Problem();
  }
  // Collected apart, so a bad later item leaves *chosen untouched; naming a line twice is
  // harmless.
  std::vector<bool> picked(lines.size(), false);
  std::size_t at = 0;
  // An empty list still yields one empty item, and so does a trailing comma: after "1," `at` is 2,
  // equal to the size.
  do {
    std::size_t comma = list.find(',', at);
    if (comma == list.npos) comma = list.size();
    const std::string_view item = TrimBlanks(list.substr(at, comma - at));
    const int line = LineOf(item, lines);
    if (line < 0) {
      return Problem::InvalidInput(
          (item.empty() ? std::string("an empty name") : "no component '" + std::string(item) + "'") +
          "; " + Offered(lines));
    }
    picked[static_cast<std::size_t>(line)] = true;
    at = comma + 1;
  } while (at <= list.size());
  *chosen = std::move(picked);
  return Problem();
}

}  // namespace varno
