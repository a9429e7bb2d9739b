// Messages and confirmations: every box the installer shows outside the
// phase dialogs' own controls, and the title and placement of its dialogs.

#ifndef VARNO_SESSION_MESSAGES_H_
#define VARNO_SESSION_MESSAGES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "session/ui_context.h"
#include "window/window_system.h"

namespace varno {

// Shows string `id` with `argument` put in for its first '%' (none when
// null), under "Error !" with the error icon, or "Warning !" with the
// information icon when `warning`, owned by the context's owner. Returns
// the box's answer.
int ShowMessage(const UiContext& context, std::uint16_t id, const char* argument, bool warning);
// The same, and the text shown is kept in `shown`.
int ShowMessage(const UiContext& context, std::string& shown, std::uint16_t id,
                const char* argument, bool warning);

// A start-up failure: the error alarm, then `text` with no caption.
void ShowStartupError(WindowSystem& ui, std::string_view text);

void ShowCompletion(const UiContext& context);   // "Installation Complete!"
void ShowInterrupted(const UiContext& context);  // "Install interrupt"

// What the exit confirmation names and changes: the product (the script's
// application name; empty or none before a script asks without it) and the
// run's flag that a Yes sets.
struct ExitQuestion {
  std::string productName;
  bool& confirmed;
};

// The exit confirmation that every phase dialog and prompt asks, owned by
// `dialog`. Returns 1 (and sets the question's flag) on Yes, else 0, with
// the focus back on the dialog's default push button.
int ConfirmExit(WindowSystem& ui, Hwnd dialog, const ExitQuestion& question);

// Title of a phase dialog: the context's title (the script's PACKAGENAME).
void SetDialogTitle(const UiContext& context, Hwnd dialog);
// Phase dialogs sit at the bottom right of the main window; prompts are
// centred over their owner.
void PlaceDialog(WindowSystem& ui, Hwnd dialog);
void CenterDialog(WindowSystem& ui, Hwnd dialog);
void MoveWindowTo(WindowSystem& ui, Hwnd window, int x, int y, int cx, int cy, bool redraw);

}  // namespace varno

#endif  // VARNO_SESSION_MESSAGES_H_
