// The copy phase: dialog 800, which copies every required and chosen file
// entry while it shows its progress.

#ifndef VARNO_COPY_DIALOGS_COPY_PHASE_H_
#define VARNO_COPY_DIALOGS_COPY_PHASE_H_

#include <cstdint>
#include <functional>

#include "session/install_selection.h"
#include "window/window_system.h"

namespace varno {

struct Session;

// The copy dialog's own messages: mp2 more bytes are done; copy the next
// file entry.
constexpr std::uint32_t UM_PROGRESS = WM_USER + 1;
constexpr std::uint32_t UM_COPYNEXT = WM_USER + 2;

// Runs dialog 800 with `selection`. Returns 1 when everything was copied,
// 0 otherwise. `showComment` shows a comment group of the script as a file
// entry that names one begins (the main window's comment box); without it
// comments are not shown.
int RunCopyPhase(Session& session, InstallSelection& selection,
                 const std::function<void(int group)>& showComment = {});

}  // namespace varno

#endif  // VARNO_COPY_DIALOGS_COPY_PHASE_H_
