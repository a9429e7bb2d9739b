// Macros: names between two percent signs in script texts.

#ifndef VARNO_DESKTOP_MACROS_H_
#define VARNO_DESKTOP_MACROS_H_

#include <string>

namespace varno {

struct Session;

// Replaces the first macro of `text` by its value, in place. Returns 0 when
// one was replaced, 1 when nothing (more) was. Callers repeat while it
// returns 0, at most 16 times.
int ExpandOneMacro(const Session& session, std::string& text);

// Replaces `name` by its value and returns 1, or returns 0 when the name has
// no value.
int ResolveMacro(const Session& session, std::string& name);

}  // namespace varno

#endif  // VARNO_DESKTOP_MACROS_H_
