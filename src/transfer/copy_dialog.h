// The parts of the copy dialog (dialog 800) that the copy engine and the
// file copy reach while they run inside its message handling.

#ifndef VARNO_TRANSFER_COPY_DIALOG_H_
#define VARNO_TRANSFER_COPY_DIALOG_H_

#include <cstdint>

#include "session/install_selection.h"
#include "window/window_system.h"

namespace varno {

struct Session;

inline constexpr std::uint16_t kCopyDialog = 800;
inline constexpr std::uint16_t kCopyFileField = 116;
inline constexpr std::uint16_t kCopyDestinationField = 115;
inline constexpr std::uint16_t kCopyDoneField = 124;
inline constexpr std::uint16_t kCopyLeftField = 121;
inline constexpr std::uint16_t kCopyBar = 1000;
inline constexpr std::uint16_t kCopyCancel = 2;

// Dispatches every waiting message, so that the dialog is painted and its
// Cancel button works in the middle of a copy. A stop signal that arrived
// meanwhile is served here as a confirmed Cancel.
void PumpCopyMessages(Session& session, Hwnd dialog);

// Paints the progress bar `bar` at once from the record's byte counts.
void DrawProgressBar(Session& session, Hwnd bar, const InstallSelection* selection);

}  // namespace varno

#endif  // VARNO_TRANSFER_COPY_DIALOG_H_
