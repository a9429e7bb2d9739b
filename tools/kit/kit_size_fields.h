// Rewriting the size fields of [apps] lines in a script file, every other
// byte kept: what `varno-kit check --fix-sizes` writes. A scrambled script
// is written back scrambled.

#ifndef VARNO_TOOLS_KIT_KIT_SIZE_FIELDS_H_
#define VARNO_TOOLS_KIT_KIT_SIZE_FIELDS_H_

#include <string>
#include <vector>

#include "kit/kit_product_check.h"
#include "text/problem.h"

namespace varno::kit {

// One field of a line to set: the line (from 1), the field (from 0) and
// the text it becomes.
struct FieldEdit {
  int line = 0;
  std::size_t field = 0;
  std::string value;
};

// Sets each field of `plain`: the field's text between its separators,
// blanks around it kept, becomes the value; a line with fewer fields gets
// the commas it lacks. Fields are found under the lexical rules of [apps]
// lines. False when a line is not there.
bool SetFields(std::string& plain, std::vector<FieldEdit> edits);

// Sets field 9 of the line that begins on each fix's line (from 1) of
// `plain` to its value: the field's text between its separators, blanks
// and quotes included, becomes the number; a line with fewer fields gets
// the commas it lacks. False when a line is not found.
bool SetSizeFields(std::string& plain, const std::vector<SizeFix>& fixes);

// SetSizeFields on the script file at `path`, plain or scrambled, replaced
// whole once written. A Problem when the file cannot be read or written
// (I/O), or is too large or no longer holds the lines (invalid input).
Problem RewriteSizeFields(const std::string& path, const std::vector<SizeFix>& fixes);

}  // namespace varno::kit

#endif  // VARNO_TOOLS_KIT_KIT_SIZE_FIELDS_H_
