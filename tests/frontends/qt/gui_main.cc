// The GUI tests' main: a QApplication on the offscreen platform (unless
// the environment names another), then the tests.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <optional>

#include <QApplication>
#include <QByteArray>

#include "support/temp_directory.h"

namespace {

// The offscreen platform says so for each window that cannot be raised or
// sized by a window manager; that is expected here.
void Messages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QLatin1String("This plugin does not support"))) return;
  fprintf(stderr, "%s\n", qFormatLogMessage(type, context, text).toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Qt wants a runtime directory that only its user may enter, as a fresh
  // temporary directory is.
  std::optional<varno::testing::TempDirectory> runtime;
  if (!getenv("XDG_RUNTIME_DIR")) {
    runtime.emplace();
    setenv("XDG_RUNTIME_DIR", runtime->path().c_str(), 1);
  }
  qInstallMessageHandler(Messages);
  QApplication::setApplicationName("QV-INSTALLER");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
