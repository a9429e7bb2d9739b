// The copy list: which file entries of the script are copied, in script
// order, and what an entry's flags say about its copy (compressed, comment
// group, follow count, overwrite rule).

#ifndef VARNO_TRANSFER_COPY_LIST_H_
#define VARNO_TRANSFER_COPY_LIST_H_

#include <string_view>

#include "script/install_selection.h"

namespace varno {

class ScriptModel;

// Replaces the selection's component list with the copy list: every
// required entry, every chosen offered entry, and the entries that a follow
// count of an included entry brings along. Sets entryCount to its length,
// nextPosition and copiedBytes to 0, and neededBytes to the bytes of every
// listed entry by its size in the script (at least 1): the total of the
// progress bar.
void BuildCopyList(const ScriptModel& model, InstallSelection& selection);

// The copy-list element at nextPosition, advancing the position; -1 (and
// nothing changes) when the list is exhausted or there is no record.
int NextCopyEntry(InstallSelection* selection);

// Readings of a flags text; letters are compared ignoring case.
bool FlagsSayCompressed(std::string_view flags);  // holds C
// The number after the first W, or -1 when there is no W.
int FlagsCommentGroup(std::string_view flags);
// The first number not written after a W, or 0.
int FlagsFollowCount(std::string_view flags);
// 0 no rule, 1 always overwrite (O2), 2 never overwrite (O3): only the
// first O counts.
int FlagsOverwriteRule(std::string_view flags);

}  // namespace varno

#endif  // VARNO_TRANSFER_COPY_LIST_H_
