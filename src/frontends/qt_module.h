// The Qt front end is a module of its own (varno-qt.so) that the program
// loads only when it shows windows. A silent or terminal installation then
// never maps the toolkit's libraries: it starts and runs in a few MiB, and
// runs on a machine that has no Qt at all.

#ifndef VARNO_FRONTENDS_QT_MODULE_H_
#define VARNO_FRONTENDS_QT_MODULE_H_

#include <memory>
#include <string>

#include "frontends/frontend.h"
#include "window/window_system_base.h"

namespace varno {

// Where the module is: $VARNO_QT_MODULE when set, else beside the program,
// else in ../lib/varno/ from the program's folder. Empty when it is in none
// of these places.
std::string FindQtModule();

// Loads the module (once; it stays loaded for the life of the process, since
// the front end's code lives in it) and creates the front end on the first
// of `platforms` that comes up (Qt's platform names separated by ';'; empty:
// QT_QPA_PLATFORM's, else Qt's own choice) into *ui. When the module cannot
// be loaded (kUsage) or no platform comes up (kWindowSystem), *ui is null,
// the Problem says why and *failure which; the process goes on either way.
Problem LoadQtFrontEnd(int& argc, char** argv, std::unique_ptr<WindowSystemBase>* ui,
                       const std::string& platforms = {}, FrontEndFailure* failure = nullptr);

}  // namespace varno

#endif  // VARNO_FRONTENDS_QT_MODULE_H_
