/*
 * Replaces names between percent signs by values from the script or the home location, working in
 * place on the caller's string. ExpandMacros repeats ExpandOneMacro, which finds one name and lets
 * ResolveMacro turn it into its value. Each round searches from the start again, so macros inside
 * an inserted value are replaced too, and a name without a value also stops those behind it.
 */
#include "desktop/macros.h"

#include "host/file_utils.h"
#include "script/script_model.h"
#include "text/ascii.h"

namespace varno {

int ResolveMacro(const MacroValues& values, std::string& name) {
  const ScriptModel* model = values.script;
  // These two names are tested before the null check because they have values even without a
  // script.
  if (name == "0" || name == "1") {
    std::string value = name == "0" ? GetDestinationDirectory(model)
                                     : std::string(values.homeLocation);
    DropTrailingBackslash(value);
    name = std::move(value);
    return 1;
  }
  if (model == nullptr) return 0;
  // Setup names are searched before directory records, so a directory key spelled like one of them
  // is not reached.
  for (int key = 0; key < kMaxSetupLines; ++key) {
    if (EqualsIgnoringAsciiCase(name, kSetupKeyNames[static_cast<std::size_t>(key)])) {
      name = model->GetSetupValue(static_cast<SetupKey>(key));
      return 1;
    }
  }
  for (const DirectoryRecord& record : model->Directories()) {
    if (EqualsIgnoringAsciiCase(name, model->PoolView(record.key))) {
      std::string value = model->GetPoolString(record.path);
      DropTrailingBackslash(value);
      name = std::move(value);
      return 1;
    }
  }
  return 0;
}

int ExpandOneMacro(const MacroValues& values, std::string& text) {
  // The opening percent sign: the first one not followed by another; of a
  // pair, the second may open a macro.
  std::size_t open = 0;
  // In %%A% the sign at 0 is followed by another and skipped; the one at 1 opens the macro A, and
  // the first sign stays in the text.
  for (;; ++open) {
    open = text.find('%', open);
    if (open == std::string::npos) return 1;
    if (open + 1 >= text.size() || text[open + 1] != '%') break;
  }
  std::size_t close = text.find('%', open + 1);
  if (close == std::string::npos) return 1;
  if (text.size() - open > kMacroPartLimit) return 1;

  std::string value = text.substr(open + 1, close - open - 1);
  if (!ResolveMacro(values, value)) return 1;
  if (value.size() > kMacroPartLimit) return 1;
  // This is the length after replacement: 250 characters with a 5-character macro and a
  // 10-character value make 255, which just fits.
  if (text.size() - (close + 1 - open) + value.size() > kMacroTextLimit) return 1;
  text.replace(open, close + 1 - open, value);
  return 0;
}

void ExpandMacros(const MacroValues& values, std::string& text) {
  // The cap also ends a macro whose value contains the macro itself, which would otherwise be
  // replaced forever.
  for (int call = 0; call < kMaxMacroCalls; ++call) {
    if (ExpandOneMacro(values, text) != 0) break;
  }
}

}  // namespace varno
