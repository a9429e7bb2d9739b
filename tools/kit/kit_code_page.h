// The --codepage option that several varno-kit commands take.

#ifndef VARNO_TOOLS_KIT_KIT_CODE_PAGE_H_
#define VARNO_TOOLS_KIT_KIT_CODE_PAGE_H_

#include <memory>
#include <string>
#include <string_view>

#include "text/code_page.h"

namespace varno::kit {

// The code page the option's value names, or null after saying on standard
// error why it names none.
std::unique_ptr<CodePage> CodePageOption(const char* value);

// The --codepage row's action in a command's option table: the page into
// request.codePage, or 2 (a usage error, said) when the value names none.
template <typename Request>
int SetCodePage(Request& request, std::string_view value) {
  request.codePage = CodePageOption(std::string(value).c_str());
  return request.codePage ? 0 : 2;
}

}  // namespace varno::kit

#endif  // VARNO_TOOLS_KIT_KIT_CODE_PAGE_H_
