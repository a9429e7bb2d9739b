// Dialog 5000: whether an existing destination file is to be replaced, with
// buttons that answer for all the files still to come.

#ifndef VARNO_COPY_DIALOGS_OVERWRITE_DIALOG_H_
#define VARNO_COPY_DIALOGS_OVERWRITE_DIALOG_H_

#include <string_view>

#include "session/ui_context.h"
#include "transfer/copy_state.h"
#include "window/window_system.h"

namespace varno {

// Dialog 5000 about one file, owned by `owner` (the copy dialog; the
// context's owner when 0), after which the owner is repainted and has the
// focus again: 1 to overwrite, 0 to leave the file. The buttons for all
// files set the standing answer in `state`.
int AskOverwrite(const UiContext& context, CopyState& state, Hwnd owner,
                 std::string_view destination);

}  // namespace varno

#endif  // VARNO_COPY_DIALOGS_OVERWRITE_DIALOG_H_
