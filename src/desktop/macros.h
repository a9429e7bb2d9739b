// Macros: names between two percent signs in script texts (the [exec]
// program text, [ini] file names and values), replaced by their values:
//
//   %0%            the destination directory, without one trailing backslash
//   %1%            the home location (C:), the same way
//   %PACKAGENAME%  a [setup] value as written (any of the five keys, any case)
//   %KEY%          the path of the first [directories] record whose key is
//                  KEY (any case), without one trailing backslash
//
// Any other name has no value and stays in the text as written.

#ifndef VARNO_DESKTOP_MACROS_H_
#define VARNO_DESKTOP_MACROS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace varno {

class ScriptModel;

// Where the macros take their values: the script (its destination, [setup]
// values and [directories]; none before one is loaded, when only %0% and
// %1% have values) and the home location.
struct MacroValues {
  const ScriptModel* script = nullptr;
  std::string_view homeLocation;
};

// A text that holds macros is worked on in a 256-byte buffer: at most this
// many characters, before and after its macros are replaced.
inline constexpr std::size_t kMacroTextLimit = 255;
// Within one replacement, the text from the opening percent sign to the
// end, and the macro's value, each hold at most this many characters.
inline constexpr std::size_t kMacroPartLimit = 127;
// At most this many macros are replaced in one text.
inline constexpr int kMaxMacroCalls = 16;

// Replaces the first macro of `text` by its value, in place. Returns 0 when
// one was replaced, 1 when nothing (more) was. Callers repeat while it
// returns 0, at most 16 times. A replacement that would not fit the limits
// above is not made (the text stays as it is and 1 is returned): a cut
// path must never be used.
int ExpandOneMacro(const MacroValues& values, std::string& text);

// Replaces `name` by its value and returns 1, or returns 0 when the name has
// no value.
int ResolveMacro(const MacroValues& values, std::string& name);

// ExpandOneMacro repeated while it replaces, at most kMaxMacroCalls times.
void ExpandMacros(const MacroValues& values, std::string& text);

}  // namespace varno

#endif  // VARNO_DESKTOP_MACROS_H_
