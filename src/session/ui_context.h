// What a message box, a dialog's title and a dialog's placement need of a
// run: the window system, the window that owns the boxes, the code page the
// texts came in, and the title the phase dialogs carry. A part that only
// shows windows is given this rather than the whole Session.

#ifndef VARNO_SESSION_UI_CONTEXT_H_
#define VARNO_SESSION_UI_CONTEXT_H_

#include <optional>
#include <string>

#include "text/code_page.h"
#include "window/window_system.h"

namespace varno {

struct UiContext {
  WindowSystem& ui;
  // The main window's client; 0 before it exists, when boxes belong to the
  // desktop.
  Hwnd owner = 0;
  const CodePage* codePage = &CodePage::Default();
  // The script's package name, which phase dialogs take as their title;
  // none before a script is loaded (a dialog then keeps its template's).
  std::optional<std::string> title;
};

}  // namespace varno

#endif  // VARNO_SESSION_UI_CONTEXT_H_
