// The --codepage option that several varno-kit commands take.

#ifndef VARNO_TOOLS_KIT_KIT_CODE_PAGE_H_
#define VARNO_TOOLS_KIT_KIT_CODE_PAGE_H_

#include <memory>

#include "text/code_page.h"

namespace varno::kit {

// The code page the option's value names, or null after saying on standard
// error why it names none.
std::unique_ptr<CodePage> CodePageOption(const char* value);

}  // namespace varno::kit

#endif  // VARNO_TOOLS_KIT_KIT_CODE_PAGE_H_
