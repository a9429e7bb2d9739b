// The entry point of the Qt front end's module (varno-qt.so), which the
// program loads by name; see frontends/qt_module.h.

#include "frontends/frontend.h"
#include "frontends/qt_module.h"

extern "C" __attribute__((visibility("default"))) varno::WindowSystemBase*
varno_create_qt_front_end(const varno::FrontEndOptions* options, int* argc, char** argv,
                          std::string* error) {
  return varno::CreateQtFrontEnd(*options, *argc, argv, error).release();
}

// The type above must stay the one the program calls through.
static_assert(std::is_same_v<decltype(&varno_create_qt_front_end), varno::CreateQtFrontEndEntry>);
