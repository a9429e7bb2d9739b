// The copy list and the readings of an entry's flags.

#include "transfer/copy_list.h"

#include <array>
#include <cstdint>

#include "script/script_model.h"
#include "text/ascii.h"

namespace varno {
namespace {

// Whether entry j stands in the offered list with its chosen flag set at
// any of its positions: an entry whose flags repeat D is offered on as many
// lines, and any one of them still selected brings it in.
bool IsChosen(const InstallSelection& selection, int j) {
  for (int i = 0; i < kMaxComponents; ++i) {
    const int entry = selection.componentList[i];
    if (entry == -1) break;
    if (entry == j && selection.chosen[i] != 0) return true;
  }
  return false;
}

bool IsIncluded(std::string_view flags, const InstallSelection& selection, int j) {
  for (char c : flags) {
    const char u = AsciiUpper(c);
    if (u == 'R') return true;
    if (u == 'D' && IsChosen(selection, j)) return true;
  }
  return false;
}

}  // namespace

bool FlagsSayCompressed(std::string_view flags) {
  for (char c : flags)
    if (AsciiUpper(c) == 'C') return true;
  return false;
}

int FlagsCommentGroup(std::string_view flags) {
  for (std::size_t i = 0; i < flags.size(); ++i)
    if (AsciiUpper(flags[i]) == 'W') return ParseNumber(flags.substr(i + 1));
  return -1;
}

int FlagsFollowCount(std::string_view flags) {
  int follow = 0;
  bool afterW = false;
  std::size_t i = 0;
  while (i < flags.size() && follow <= 0) {
    const char c = flags[i];
    if (AsciiUpper(c) == 'W') {
      afterW = true;
      ++i;
    } else if (IsAsciiDigit(c)) {
      if (!afterW) follow = ParseNumber(flags.substr(i));
      while (i < flags.size() && IsAsciiDigit(flags[i])) ++i;
    } else {
      afterW = false;
      ++i;
    }
  }
  return follow;
}

int FlagsOverwriteRule(std::string_view flags) {
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (AsciiUpper(flags[i]) != 'O') continue;
    if (i + 1 < flags.size() && flags[i + 1] == '2') return 1;
    if (i + 1 < flags.size() && flags[i + 1] == '3') return 2;
    return 0;
  }
  return 0;
}

void BuildCopyList(const ScriptModel& model, InstallSelection& selection) {
  std::array<std::int16_t, kMaxComponents> list;
  list.fill(-1);
  int count = 0;
  int follow = 0;
  const auto entries = model.FileEntries();
  for (int j = 0; j < static_cast<int>(entries.size()) && count < kMaxComponents; ++j) {
    if (follow > 0) {
      --follow;
    } else {
      const std::string_view flags = model.PoolView(entries[j].flags);
      if (!IsIncluded(flags, selection, j)) continue;
      follow = FlagsFollowCount(flags);
    }
    list[count++] = static_cast<std::int16_t>(j);
  }
  // The progress bar's total: what the script says every listed entry
  // weighs, followers of a follow count included (the components' Needed
  // figure leaves those out). A negative size, which only a misread one
  // gives, weighs nothing.
  std::int64_t total = 0;
  for (int i = 0; i < count; ++i) {
    const std::int16_t sizeK = entries[static_cast<std::size_t>(list[i])].sizeK;
    if (sizeK > 0) total += static_cast<std::int64_t>(sizeK) * 1024;
  }
  selection.componentList = list;
  selection.entryCount = static_cast<std::int16_t>(count);
  selection.nextPosition = 0;
  selection.copiedBytes = 0;
  selection.neededBytes = total > 0 ? total : 1;
}

int NextCopyEntry(InstallSelection* selection) {
  if (selection == nullptr) return -1;
  if (selection->nextPosition < 0 || selection->nextPosition >= selection->entryCount) return -1;
  return selection->componentList[selection->nextPosition++];
}

}  // namespace varno
