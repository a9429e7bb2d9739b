// Message boxes of the Qt front end, on the offscreen platform: a box with
// a short text is still wide enough for its caption beside a title bar's
// buttons, so that a window manager does not cut the caption.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QAbstractButton>
#include <QMessageBox>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include "frontends/qt/qt_front_end.h"
#include "frontends/qt/qt_text.h"

namespace varno {
namespace {

// What Openbox's default theme takes beside the caption in its title bar
// (window icon, three buttons and their spacing), measured under Xvfb.
constexpr int kOpenboxButtonsWidth = 104;

TEST(QtMessageBox, IsWideEnoughForItsCaptionBesideTheTitleBarButtons) {
  struct Case {
    const char* caption;
    const char* text;
  } cases[] = {
      {"Error !", "Bad INF file"},
      {"Warning !", "Install interrupt"},
      {"Installation", "Installation Complete!"},
      {"Warning !", ""},
  };
  QtFrontEnd ui;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption + std::string(": ") + c.text);
    int width = 0;
    QString title;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = dynamic_cast<QMessageBox*>(ui.ActiveMessageBox());
      if (!box || !box->isVisible()) return;
      poll.stop();
      width = box->width();
      title = box->windowTitle();
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    poll.start(1);
    MessageBoxRequest spec{c.caption, c.text, MessageButtons::kOk, MessageIcon::kError, 0};
    EXPECT_EQ(ui.MessageBox(0, spec), MBID_OK);
    EXPECT_EQ(title, FromUtf8(c.caption));
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(title) + kOpenboxButtonsWidth);
  }
}

}  // namespace
}  // namespace varno
