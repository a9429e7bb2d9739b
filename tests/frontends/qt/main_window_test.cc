// The main window as drawn on the offscreen platform: its size, its pixels
// and its comment box; and the painter's text, which must show letters.

#include "shell/main_window.h"

#include <QApplication>
#include <QLabel>

#include "frontends/qt/qt_painter.h"
#include "gui_fixture.h"
#include "resources/resources.h"
#include "shell/find_script.h"

namespace varno::testing {
namespace {

const fs::path kSample = VARNO_SAMPLE_DIR;

QColor Rgb(Color c) { return ToQColor(c); }

TEST_F(GuiInstallTest, MainWindowShowsTheFieldTheBarTheTitleAndThePicture) {
  DriveMap drives;
  drives.Set(1, (kSample / "disk1").string());
  PosixHost host(drives);
  QtFrontEnd ui;
  Session session(ui, host);
  ASSERT_NE(FindAndLoadScript(session, "A:\\"), nullptr);
  MainWindow window(session.ui, session.script);
  session.mainClient = ui.CreateMainWindow(&window);
  ASSERT_NE(session.mainClient, 0u);
  const Rect frame = MainFrameRect(ui.ScreenSize(), ui.DefaultFontMetrics(), ui.TitleBarHeight());
  ui.SetMainFrame(session.mainClient, frame);
  ui.UpdateWindow(session.mainClient);

  QWidget* widget = ui.WidgetOf(session.mainClient);
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(QCoreApplication::applicationName(), "QV-INSTALLER");  // the X11 class
  EXPECT_EQ(widget->minimumSize(), widget->maximumSize());         // no resizing
  const QImage shot = widget->grab().toImage();
  const int cx = shot.width();
  const int cy = shot.height();
  EXPECT_EQ(cx, frame.Width());
  EXPECT_EQ(cy, frame.Height() - ui.TitleBarHeight());

  // Bottom-left coordinates of the drawing, as rows of the image.
  auto at = [&](int x, int y) { return shot.pixelColor(x, cy - 1 - y); };
  const int w = cx + 1;
  const int h = cy + 1;
  const int t = cy - h / 10;  // the top of the red bar
  EXPECT_EQ(at(cx / 2, cy - 1), Rgb(CLR_WHITE));  // the top edge
  EXPECT_EQ(at(0, cy / 2), Rgb(CLR_WHITE));       // the left edge
  EXPECT_EQ(at(cx - 3, cy / 2), Rgb(CLR_DARKBLUE));
  EXPECT_EQ(at(1, 1), Rgb(CLR_DARKBLUE));
  EXPECT_EQ(at(cx / 2, t - 1), Rgb(CLR_RED));
  EXPECT_EQ(at(w / 40 - 1, t - 1), Rgb(CLR_DARKBLUE));  // the bar's margin
  EXPECT_EQ(at(cx / 2, t), Rgb(CLR_DARKBLUE));

  // The title: white letters over a black shadow, above the bar (smoothed
  // letters have few pixels of the pure colours).
  int white = 0, black = 0;
  for (int y = t; y < cy - 1; ++y) {
    for (int x = w / 40; x < cx - w / 40; ++x) {
      const QColor c = at(x, y);
      white += c.red() > 180 && c.green() > 180 && c.blue() > 180;
      black += c.red() < 40 && c.green() < 40 && c.blue() < 40;
    }
  }
  EXPECT_GT(white, 40);
  EXPECT_GT(black, 10);

  // The picture, pixel for pixel, with its bottom-left corner in place.
  const Bitmap& picture = ProductBitmap();
  const int left = w / 40;
  const int bottom = cy - 175 - cy / 10;
  int wrong = 0;
  for (int row = 0; row < picture.height; ++row) {
    for (int col = 0; col < picture.width; ++col) {
      const Color want = picture.palette[picture.pixels[row * picture.width + col]];
      wrong += at(left + col, bottom + picture.height - 1 - row) != Rgb(want);
    }
  }
  EXPECT_EQ(wrong, 0);

  // The comment box: shown and flashing with comment 0, gone once removed.
  ui.Send(session.mainClient, UM_SHOWCOMMENT, 0);
  auto* box = dynamic_cast<QLabel*>(ui.WidgetOf(window.commentBox()));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_TRUE(box->text().startsWith("Welcome to Tallybird"));
  EXPECT_TRUE(ui.Find(window.commentBox())->flashing);
  const Rect placed = ui.WindowRect(window.commentBox());
  EXPECT_EQ(box->geometry(), QRect(placed.left, cy - placed.top, placed.Width(), placed.Height()));
  const Hwnd commentBox = window.commentBox();
  ui.Send(session.mainClient, UM_REMOVECOMMENT);
  EXPECT_EQ(ui.WidgetOf(commentBox), nullptr);
}

// Without a usable font Qt draws boxes for letters and says nothing: narrow
// and wide letters must come out different.
TEST(QtPainterTest, TextRendersAsLetters) {
  auto render = [](const char* text) {
    QImage image(80, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QtPainter painter(&image, image.height(), QApplication::font());
    painter.DrawText(text, Rect{0, 0, 80, 20}, CLR_BLACK, CLR_WHITE, DT_LEFT | DT_VCENTER);
    EXPECT_LT(painter.MeasureText("iiii").cx, painter.MeasureText("MMMM").cx);
    return image;
  };
  auto ink = [](const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
    }
    return dark;
  };
  const QImage narrow = render("iiii");
  const QImage wide = render("MMMM");
  EXPECT_GT(ink(narrow), 0);
  EXPECT_GT(ink(wide), ink(narrow));
}

}  // namespace
}  // namespace varno::testing
