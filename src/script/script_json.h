// The script model as JSON, for authors and tests (`varno-kit dump`).
//
// Keys come in a fixed order; a text field whose index is 0 is null; bytes
// 0x80 to 0xFF stand as the code points U+0080 to U+00FF, one per byte, so
// that the 8-bit texts survive, unless a code page is given, through which
// the texts are read instead; numbers are the signed 16-bit values.

#ifndef VARNO_SCRIPT_SCRIPT_JSON_H_
#define VARNO_SCRIPT_SCRIPT_JSON_H_

#include <string>

#include "script/script_model.h"
#include "text/code_page.h"

namespace varno {

std::string DumpScriptJson(const ScriptModel& model, bool accepted,
                           const CodePage* codePage = nullptr);

}  // namespace varno

#endif  // VARNO_SCRIPT_SCRIPT_JSON_H_
