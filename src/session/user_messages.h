// The installer's own window messages (WM_USER + n), by the window that
// takes them. Numbers repeat between windows, as they may: each window reads
// only its own, so a message is always sent to the window it belongs to.

#ifndef VARNO_SESSION_USER_MESSAGES_H_
#define VARNO_SESSION_USER_MESSAGES_H_

#include <cstdint>

#include "window/window_system.h"

namespace varno {

// The main window (shell/main_window.h): show comment group mp1 in the
// comment box; remove the comment box for the rest of the run.
constexpr std::uint32_t UM_SHOWCOMMENT = WM_USER + 1;
constexpr std::uint32_t UM_REMOVECOMMENT = WM_USER + 2;

// The copy progress dialog (transfer/copy_phase.cc): mp2 more bytes are
// done; copy the next file entry.
constexpr std::uint32_t UM_PROGRESS = WM_USER + 1;
constexpr std::uint32_t UM_COPYNEXT = WM_USER + 2;

// The uninstallation's progress dialog (shell/uninstall_command.cc): take
// the next recorded changes back.
constexpr std::uint32_t UM_REMOVENEXT = WM_USER + 2;

// The desktop-object question (desktop/workplace.cc): the user accepted.
constexpr std::uint32_t UM_ACCEPTOBJECTS = WM_USER + 2;

}  // namespace varno

#endif  // VARNO_SESSION_USER_MESSAGES_H_
