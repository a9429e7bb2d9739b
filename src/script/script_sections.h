// The sections of an installation script: how each logical line that the
// reader hands out is stored in the script model, and the reading of a
// whole script.

#ifndef VARNO_SCRIPT_SCRIPT_SECTIONS_H_
#define VARNO_SCRIPT_SCRIPT_SECTIONS_H_

#include <memory>
#include <string_view>

#include "script/script_model.h"
#include "script/script_reader.h"

namespace varno {

class Host;

// Told about every line that ParseScript handles, after it was handled;
// `taken` is false for a line that changed nothing (beyond a table's
// limit, in no section, without its group).
class ScriptLineObserver {
 public:
  virtual ~ScriptLineObserver() = default;
  virtual void OnLine(const ScriptReader& reader, int section, bool taken) = 0;
  // After the last line: how the script ended.
  virtual void OnEnd(const ScriptReader& reader) { (void)reader; }
};

// Reads a whole script from `file` into `model`, which must be new. Returns
// 1 when the script was read and accepted, 0 otherwise.
int ParseScript(ScriptByteSource& file, ScriptModel& model, ScriptLineObserver* observer = nullptr);

// The [setup] key the line begins with (compared over the key's length,
// ignoring case): a SetupKey, or kPackageName when none matches.
int LookUpSetupKey(std::string_view line);

// One line of [comments] and of [ini]. Each returns 1 when the line was
// stored and 0 when it was ignored.
int ParseCommentLine(ScriptModel& model, std::string_view line);
int ParseProfileLine(ScriptModel& model, std::string_view line);

// What an accepted script gets before the installation uses it: its
// default destination chosen, and the source path and destination slots
// reserved, so that what the user types at the disk prompt and the
// destination the user confirms always have their room.
void PrepareAcceptedScript(ScriptModel& model);

// Opens the script at `path` (read-only: a script on write-protected media
// must load), makes a new model the current one in `current` (freeing the
// earlier one) and reads it. Returns the model when the script was
// accepted, prepared by PrepareAcceptedScript; else null: the file cannot
// be opened (`current` untouched), memory ran out (`outOfMemory` set), or
// the script was rejected (the rejected model stays in `current`).
ScriptModel* LoadScriptFile(Host& host, std::unique_ptr<ScriptModel>& current, std::string_view path,
                            bool& outOfMemory);

}  // namespace varno

#endif  // VARNO_SCRIPT_SCRIPT_SECTIONS_H_
