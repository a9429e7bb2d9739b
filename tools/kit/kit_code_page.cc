/*
 * Checks the option's text as a short decimal number before loading its page; whichever step
 * refuses it supplies the one message printed.
 */
#include "kit/kit_code_page.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace varno::kit {

std::unique_ptr<CodePage> CodePageOption(const char* value) {
  const std::string text = value;
  std::string error = "not a number: '" + text + "'";
  std::unique_ptr<CodePage> page;
  // Unchecked, atoi would read "12x" as 12 and could overflow on long input; five digits reach at
  // most 99999.
  if (!text.empty() && text.size() <= 5 &&
      text.find_first_not_of("0123456789") == std::string::npos) {
    if (Problem loaded = CodePage::Load(std::atoi(value), &page); !loaded.ok()) {
      error = loaded.message();
    }
  }
  if (!page) std::fprintf(stderr, "varno-kit: --codepage: %s\n", error.c_str());
  return page;
}

}  // namespace varno::kit
