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
  std::string error;
  std::unique_ptr<WindowSystemBase> ui = LoadQtFrontEnd(argc, argv, &error);
  ASSERT_NE(ui, nullptr) << error;
  EXPECT_GT(ui->ScreenSize().cx, 0);
  EXPECT_GT(ui->DefaultFontMetrics().averageCharWidth, 0);
}

TEST(QtModule, AMissingModuleIsAClearError) {
  ASSERT_EQ(setenv("VARNO_QT_MODULE", "/nonexistent/varno-qt.so", 1), 0);
  EXPECT_EQ(FindQtModule(), "");
  EXPECT_FALSE(DetectFrontEndEnvironment().qtBuilt);
  int argc = 0;
  std::string error;
  EXPECT_EQ(LoadQtFrontEnd(argc, nullptr, &error), nullptr);
  EXPECT_NE(error.find("not installed"), std::string::npos) << error;
}

}  // namespace
}  // namespace varno
