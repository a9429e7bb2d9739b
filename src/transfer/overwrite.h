// The overwrite question: before a file is copied, whether an existing
// destination is to be left alone. The entry's own rule (O2 always, O3
// never) goes first, then the standing answer of "Yes to all" or "No to
// all", then the observer's answer about this one file (the copy dialog
// asks with dialog 5000, see copy_dialogs/overwrite_dialog.h).

#ifndef VARNO_TRANSFER_OVERWRITE_H_
#define VARNO_TRANSFER_OVERWRITE_H_

#include <string_view>

#include "transfer/copy_state.h"

namespace varno {

class CopyObserver;
class Host;
class ScriptModel;

// 1 when the existing file at `destination` is to stay and the copy be
// skipped (its length then counts as done), 0 when the copy goes ahead
// (also when there is no file there). An entry without a rule, while no
// standing answer holds, asks the observer.
int KeepExistingFile(Host& host, const ScriptModel& script, const CopyState& state,
                     CopyObserver& observer, std::string_view destination, int entry);

// 0 no rule, 1 always overwrite, 2 never overwrite; 0 for no such entry.
int EntryOverwriteRule(const ScriptModel& script, int entry);

}  // namespace varno

#endif  // VARNO_TRANSFER_OVERWRITE_H_
