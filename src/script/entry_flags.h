// The letters of a file entry's flags field, each with what it asks of the
// installation. The rooms that act on a flag read it themselves (the copy
// list, the overwrite question, the desktop objects); this table is what an
// author's checker and the script's manual page know of them, so that a
// letter no reader acts on can be told from one that does.

#ifndef VARNO_SCRIPT_ENTRY_FLAGS_H_
#define VARNO_SCRIPT_ENTRY_FLAGS_H_

#include <array>
#include <string_view>

namespace varno {

struct EntryFlag {
  char letter;  // upper case; flags are read in either case
  std::string_view meaning;
};

inline constexpr std::array<EntryFlag, 6> kEntryFlags = {{
    {'C', "stored compressed under its name ending in '$'"},
    {'D', "a component offered in the list, copied when chosen"},
    {'R', "required: always copied"},
    {'W', "Wn shows comment group n while the file is copied"},
    {'O', "O2 always overwrites an existing file, O3 never"},
    {'I', "Ik makes a launcher in the [progman] group k; IkW a Windows one"},
}};

// Whether `c`, in either case, is one of the letters above.
constexpr bool IsEntryFlagLetter(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const EntryFlag& flag : kEntryFlags) {
    if (flag.letter == c) return true;
  }
  return false;
}

}  // namespace varno

#endif  // VARNO_SCRIPT_ENTRY_FLAGS_H_
