// The program's way to the Qt front end: the module varno-qt.so, loaded at
// run time. This test program is linked as varno is (exporting the window
// layer's base), so the module must load and work here as it does there.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "frontends/frontend.h"
#include "frontends/qt_module.h"

namespace varno {
namespace {

TEST(QtModule, IsFoundLoadedAndShowsWindows) {
  ASSERT_EQ(setenv("VARNO_QT_MODULE", VARNO_QT_MODULE_PATH, 1), 0);
  EXPECT_EQ(FindQtModule(), VARNO_QT_MODULE_PATH);
  EXPECT_TRUE(DetectFrontEndEnvironment().qtBuilt);

  int argc = 1;
  char name[] = "varno";
  char* argv[] = {name, nullptr};
  std::unique_ptr<WindowSystemBase> ui;
  const Problem loaded = LoadQtFrontEnd(argc, argv, &ui);
  ASSERT_NE(ui, nullptr) << loaded.message();
  EXPECT_GT(ui->ScreenSize().cx, 0);
  EXPECT_GT(ui->DefaultFontMetrics().averageCharWidth, 0);
}

TEST(QtModule, AMissingModuleIsAClearError) {
  ASSERT_EQ(setenv("VARNO_QT_MODULE", "/nonexistent/varno-qt.so", 1), 0);
  EXPECT_EQ(FindQtModule(), "");
  EXPECT_FALSE(DetectFrontEndEnvironment().qtBuilt);
  int argc = 0;
  std::unique_ptr<WindowSystemBase> ui;
  const Problem loaded = LoadQtFrontEnd(argc, nullptr, &ui);
  EXPECT_EQ(ui, nullptr);
  EXPECT_NE(loaded.message().find("not installed"), std::string::npos) << loaded.message();
}

}  // namespace
}  // namespace varno
