// Macros in script texts.

#include "desktop/macros.h"

namespace varno {

int ExpandOneMacro(const Session&, std::string&) { return 1; }

int ResolveMacro(const Session&, std::string&) { return 0; }

}  // namespace varno
