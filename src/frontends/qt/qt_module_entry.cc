// The entry point of the Qt front end's module (varno-qt.so), which the
// program loads by name; see frontends/qt/qt_module_entry.h.

#include "frontends/qt/qt_module_entry.h"

extern "C" __attribute__((visibility("default"))) varno::WindowSystemBase*
varno_create_qt_front_end(int* argc, char** argv, const char* platforms, varno::Problem* problem) {
  std::unique_ptr<varno::WindowSystemBase> ui;
  *problem = varno::CreateQtFrontEnd(*argc, argv, platforms ? platforms : "", &ui);
  return ui.release();
}

// The type above must stay the one the program calls through.
static_assert(std::is_same_v<decltype(&varno_create_qt_front_end), varno::CreateQtFrontEndEntry>);
