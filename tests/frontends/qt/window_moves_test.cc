// The main window moved by its user (or the window manager), on the
// offscreen platform: the dialogs it owns and the box over it follow, and
// the dialogs opened afterwards lie against it where it is now.

#include <QApplication>
#include <QTest>

#include "gui_fixture.h"
#include "resources/dialog_ids.h"

namespace varno::testing {
namespace {

const fs::path kSample = VARNO_SAMPLE_DIR;

// Where a phase dialog belongs: at the bottom of the main window's client,
// (W + 1) / 40 from its right edge.
void ExpectAtBottomRight(QWidget* dialog, QWidget* main, const char* what) {
  SCOPED_TRACE(what);
  const QRect d = dialog->geometry();
  const QRect m = main->geometry();
  EXPECT_EQ(d.bottom(), m.bottom());
  EXPECT_EQ(m.right() - d.right(), (m.width() + 1) / 40);
}

// Moves the main window as a window manager would and lets the move arrive.
void MoveMainWindow(QWidget* main, QPoint to) {
  main->move(to);
  QCoreApplication::processEvents();
}

TEST_F(GuiInstallTest, DialogsAndBoxesFollowTheMainWindowWhereverItIsMoved) {
  QWidget* main = nullptr;  // the main window's widget, while the installation runs
  bool boxFollowed = false;
  const int code = Install(kSample / "disk1", kSample / "disk2", [&](GuiDriver& d) {
    d.OnDialog(DestinationIds::kDialog, [&](Hwnd dialog) {
      main = d.ui().WidgetOf(d.ui().MainClient());
      QWidget* shown = d.ui().WidgetOf(dialog);
      if (main) {
        ExpectAtBottomRight(shown, main, "dialog 200 as opened");
        const QPoint before = main->geometry().topLeft();
        MoveMainWindow(main, QPoint(40, 30));
        EXPECT_NE(main->geometry().topLeft(), before);
        ExpectAtBottomRight(shown, main, "dialog 200 once the main window moved");
      }
      d.Click(dialog, DestinationIds::kContinue);
    });
    d.OnDialog(ComponentsIds::kDialog, [&](Hwnd dialog) {
      if (!main) return QTest::keyClick(d.ui().WidgetOf(dialog), Qt::Key_Escape);
      ExpectAtBottomRight(d.ui().WidgetOf(dialog), main, "dialog 700, opened after the move");
      MoveMainWindow(main, QPoint(120, 90));
      ExpectAtBottomRight(d.ui().WidgetOf(dialog), main, "dialog 700 after a second move");
      QTest::keyClick(d.ui().WidgetOf(dialog), Qt::Key_Escape);
    });
    d.BeforeBox([&](const std::string&) {
      QWidget* box = d.ui().ActiveMessageBox();
      if (!main || !box) return;
      MoveMainWindow(main, QPoint(10, 20));
      EXPECT_EQ(box->geometry().center(), main->geometry().center());
      boxFollowed = true;
    });
    d.OnBox("Are you sure you want to exit", QMessageBox::Yes);
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(boxFollowed);
}

}  // namespace
}  // namespace varno::testing
