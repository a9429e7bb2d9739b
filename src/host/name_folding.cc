/*
 * Makes comparison keys by upper-casing names through UpperCaseUtf8, without state.
 */
#include "host/name_folding.h"

#include "text/case_folding.h"

namespace varno {

std::string NameFolding::Key(std::string_view hostName) const { return UpperCaseUtf8(hostName); }

}  // namespace varno
