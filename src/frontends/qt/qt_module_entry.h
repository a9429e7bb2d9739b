// The interface of the Qt front end's module (varno-qt.so): the one function
// it exports with C linkage, which the program finds by name when it shows
// windows (frontends/qt_module.h loads it). A silent or terminal installation
// never loads the module, so it never maps the toolkit's libraries.

#ifndef VARNO_FRONTENDS_QT_QT_MODULE_ENTRY_H_
#define VARNO_FRONTENDS_QT_QT_MODULE_ENTRY_H_

#include <memory>
#include <string>

#include "text/problem.h"
#include "window/window_system_base.h"

namespace varno {

// Creates the application object (unless one exists) and the Qt front end.
// The toolkit sees the arguments `argc` and `argv` (a copy of them, which
// the application keeps) and tries the platforms `platforms` in order
// (Qt's names, separated by ';'; empty: QT_QPA_PLATFORM's, else Qt's own
// choice), into *ui. When none of them comes up (the display is gone or
// refuses us), *ui is null and the Problem says so. The process is never
// ended for it, as Qt would.
Problem CreateQtFrontEnd(int& argc, char** argv, const std::string& platforms,
                         std::unique_ptr<WindowSystemBase>* ui);

// The module's entry: a new front end owned by the caller, or null with
// *problem set. The program and its module are built together, so the
// Problem crosses between them as it is.
using CreateQtFrontEndEntry = WindowSystemBase* (*)(int* argc, char** argv, const char* platforms,
                                                    Problem* problem);
inline constexpr const char* kQtModuleEntryName = "varno_create_qt_front_end";
inline constexpr const char* kQtModuleFileName = "varno-qt.so";

}  // namespace varno

#endif  // VARNO_FRONTENDS_QT_QT_MODULE_ENTRY_H_
