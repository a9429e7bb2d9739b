// CreateQtFrontEnd: the application object and the Qt front end, for the
// front-end choice of the program.

#include <QApplication>

#include "frontends/qt/qt_front_end.h"
#include "frontends/qt/qt_module_entry.h"

namespace varno {

std::unique_ptr<WindowSystemBase> CreateQtFrontEnd(int& argc, char** argv, std::string* error) {
  (void)error;
  std::unique_ptr<QApplication> app;
  if (!QCoreApplication::instance()) {
    // Before the application object: the X11 class of the windows comes
    // from this name.
    QCoreApplication::setApplicationName("QV-INSTALLER");
    app = std::make_unique<QApplication>(argc, argv);
  }
  return std::make_unique<QtFrontEnd>(std::move(app));
}

}  // namespace varno
