// varno-screenshots OUT_DIR SAMPLE_DIR: installs the sample product through
// the Qt front end on the offscreen platform and saves a PNG of the screen
// at every dialog and message box (the main window behind, each window at
// its place, title bars drawn as a window manager would), and one of the
// main window alone. Stops with an error when text does not render (no
// font installed). scripts/screenshots builds and runs it.

#include <stdlib.h>

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "frontends/qt/qt_painter.h"
#include "frontends/qt/qt_widgets.h"
#include "gui_driver.h"
#include "host/drive_map.h"
#include "host/fault_injection_host.h"
#include "host/posix_host.h"
#include "media/drive_problem.h"
#include "resources/dialog_ids.h"
#include "session/messages.h"
#include "session/session.h"
#include "shell/main_window.h"
#include "shell/program.h"
#include "support/temp_directory.h"
#include "support/user_directories.h"

namespace varno {
namespace {

namespace fs = std::filesystem;
using testing::GuiDriver;

// Photographs the installer in three parts: a first installation, a second onto the same drive,
// and one dialog asked without an installer run. Handlers are registered with a GuiDriver before
// the windows open; a handler has the Camera paint the current windows into one image and save it,
// then answers the dialog. Main prepares the environment and the scratch directories before it
// creates the QApplication, and stops if letters do not render. The count of saved pictures runs
// through all three parts and decides the exit status.
class NoStartHost : public FaultInjectionHost {
 public:
  using FaultInjectionHost::FaultInjectionHost;
  HostError StartProgram(std::string_view, std::string_view) override { return HostError::kNone; }
};

// The ink of a text drawn black on white: without a font Qt draws the same
// boxes for every letter.
QImage RenderText(const char* text) {
  QImage image(100, 24, QImage::Format_RGB32);
  image.fill(Qt::white);
  QtPainter painter(&image, image.height(), QApplication::font());
  painter.DrawText(text, Rect{0, 0, 100, 24}, CLR_BLACK, CLR_WHITE, DT_LEFT | DT_VCENTER);
  return image;
}

class Camera {
 public:
  Camera(QtFrontEnd& ui, fs::path out) : ui_(ui), out_(std::move(out)) {}

  // The screen as the user sees it now.
  void Shoot(const std::string& name) {
    const Size screen = ui_.ScreenSize();
    QImage shot(screen.cx, screen.cy, QImage::Format_RGB32);
    shot.fill(QColor(0x00, 0x80, 0x80));
    QPainter painter(&shot);
    // Painted from back to front, since later pastes cover earlier ones: the main window, the
    // modal dialogs in the order the front end lists them, then the message box. A window that
    // does not exist at the moment is skipped.
    if (QWidget* main = ui_.WidgetOf(ui_.MainClient())) Paste(painter, main, true);
    for (Hwnd dialog : ui_.ModalDialogs()) {
      const WindowData* d = ui_.Find(dialog);
      QWidget* widget = ui_.WidgetOf(dialog);
      if (d && widget && widget->isVisible()) Paste(painter, widget, d->titleBar);
    }
    if (QWidget* box = ui_.ActiveMessageBox()) Paste(painter, box, true);
    painter.end();
    Save(shot, name);
  }

  void ShootMainWindow() {
    if (QWidget* main = ui_.WidgetOf(ui_.MainClient())) Save(main->grab().toImage(), "main-window");
  }

  int saved() const { return saved_; }

 private:
  // A window at its place, with a title bar above its client when it has
  // one: the title centred, a system menu box at the left.
  void Paste(QPainter& painter, QWidget* widget, bool titleBar) {
    const QRect client = widget->geometry();
    if (titleBar) {
      const int height = ui_.TitleBarHeight();
      // geometry() leaves out the window frame, so the bar goes above the client area. For a
      // client top of 100 and a bar height of 20 it covers rows 80 to 99, and the box at its left
      // is 16 by 16, two pixels in from the corner.
      const QRect bar(client.left(), client.top() - height, client.width(), height);
      painter.fillRect(bar, QColor(0x00, 0x00, 0x80));
      painter.fillRect(QRect(bar.left() + 2, bar.top() + 2, height - 4, height - 4),
                       QColor(0xCC, 0xCC, 0xCC));
      painter.setPen(Qt::white);
      painter.drawText(bar, Qt::AlignCenter, widget->windowTitle());
    }
    painter.drawImage(client.topLeft(), widget->grab().toImage());
  }

  void Save(const QImage& image, const std::string& name) {
    const fs::path file = out_ / (name + ".png");
    // Qt takes the format from the .png suffix. A picture that cannot be written is reported and
    // not counted, and the run goes on.
    if (image.save(QString::fromStdString(file.string()))) {
      ++saved_;
      std::printf("%s\n", file.c_str());
    } else {
      std::fprintf(stderr, "varno-screenshots: cannot write %s\n", file.c_str());
    }
  }

  QtFrontEnd& ui_;
  fs::path out_;
  int saved_ = 0;
};

// The places mapped as drives A:, B: and C:. Both installations share one Run, so the second finds
// on drive C: what the first put there.
struct Run {
  fs::path disk1, disk2, driveC;
};

// The front end is made before the driver and the camera that refer to it, and the steps are
// registered before RunInstaller, which returns only when the installation has ended. The steps
// must therefore answer every window that waits for the user. The pictures taken are added to
// `saved`, not stored over it.
int Install(const Run& run, const fs::path& out, int* saved,
            const std::function<void(GuiDriver&, Camera&)>& steps) {
  DriveMap drives;
  drives.Set(1, run.disk1.string());
  drives.Set(2, run.disk2.string());
  drives.Set(3, run.driveC.string());
  PosixHost posix(drives);
  NoStartHost host(posix);
  QtFrontEnd ui;
  GuiDriver driver(ui);
  Camera camera(ui, out);
  steps(driver, camera);
  Session session(ui, host);
  SetSourceDirectory(session, "A:");
  const int code = RunInstaller(session);
  *saved += camera.saved();
  return code;
}

void Type(QLineEdit* entry, const char* text) {
  entry->selectAll();
  QTest::keyClicks(entry, text);
}

int Main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: varno-screenshots OUT_DIR SAMPLE_DIR\n");
    return 2;
  }
  // Qt picks its platform when the QApplication is made, so this has to come first; the 0 keeps a
  // platform already named in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const fs::path out = fs::absolute(argv[1]);
  const fs::path sample = fs::absolute(argv[2]);
  // Declared before the QApplication, so the directory is still there while Qt shuts down; it may
  // also be Qt's runtime directory.
  const testing::TempDirectory scratchDirectory(fs::temp_directory_path(), "varno-screenshots-");
  const fs::path scratch = scratchDirectory.path();
  const testing::ScopedUserDirectories user(scratch);
  if (!getenv("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", scratch.c_str(), 1);
  fs::create_directories(out);
  fs::create_directories(scratch / "drive_c");

  QApplication::setApplicationName("QV-INSTALLER");
  // QApplication keeps a reference to this count, so it must live as long as `app`. A count of 1
  // hides the two directory arguments from Qt.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  // Identical pixels for narrow and wide letters mean that only boxes were drawn. The check needs
  // the QApplication for its font, and comes before the first picture is taken.
  if (RenderText("iiii") == RenderText("MMMM")) {
    std::fprintf(stderr, "varno-screenshots: text does not render (is fonts-dejavu-core installed?)\n");
    return 1;
  }

  const Run run{sample / "disk1", sample / "disk2", scratch / "drive_c"};
  int saved = 0;
  // A first installation, with the boxes a user may meet on the way.
  Install(run, out, &saved, [](GuiDriver& d, Camera& c) {
    // Three turns of the same dialog: "nowhere" brings up the error box, Escape brings up the exit
    // question, which is answered No, and the third turn gives a usable directory.
    d.OnDialog(DestinationIds::kDialog,
               {
                   [&](Hwnd dialog) {
                     c.ShootMainWindow();
                     c.Shoot("dialog-200-destination");
                     Type(d.Control<QLineEdit>(dialog, DestinationIds::kPathField), "nowhere");
                     d.Click(dialog, DestinationIds::kContinue);
                   },
                   [&](Hwnd dialog) { QTest::keyClick(d.ui().WidgetOf(dialog), Qt::Key_Escape); },
                   [&](Hwnd dialog) {
                     Type(d.Control<QLineEdit>(dialog, DestinationIds::kPathField), "C:\\TALLYBRD");
                     d.Click(dialog, DestinationIds::kContinue);
                   },
               });
    // Runs with the box already on the screen and before the OnBox answer closes it, so that the
    // picture can show it.
    d.BeforeBox([&](const std::string& text) {
      if (text.find("valid directory") != std::string::npos) c.Shoot("box-error");
      if (text.find("want to exit") != std::string::npos) c.Shoot("box-confirm-exit");
      if (text.find("Complete") != std::string::npos) c.Shoot("box-completion");
    });
    d.OnBox("Please enter a valid directory", QMessageBox::Ok);
    d.OnBox("Are you sure you want to exit", QMessageBox::No);
    d.OnDialog(ComponentsIds::kDialog,
               {
                   [&](Hwnd dialog) {
                     c.Shoot("dialog-700-components");
                     auto* list = d.Control<ListBoxWidget>(dialog, ComponentsIds::kList);
                     QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                       list->visualItemRect(list->item(1)).center());
                   },
                   [&](Hwnd dialog) {
                     c.Shoot("dialog-700-components-one-left-out");
                     d.Click(dialog, ComponentsIds::kInstall);
                   },
               });
    d.WhileDialog(CopyProgressIds::kDialog, [&](Hwnd) {
      // With no bytes reported yet, false leaves the picture for a later call, so that it shows
      // the copy under way.
      if (d.ui().TotalProgressBytes() == 0) return false;
      c.Shoot("dialog-800-progress");
      return true;
    });
    d.OnDialog(DiskPromptIds::kDialog, [&](Hwnd dialog) {
      c.Shoot("dialog-100-disk-prompt");
      Type(d.Control<QLineEdit>(dialog, DiskPromptIds::kPlaceField), "B:");
      d.Click(dialog, DiskPromptIds::kContinue);
    });
    d.OnDialog(WorkplaceIds::kDialog, [&](Hwnd dialog) {
      c.Shoot("dialog-300-workplace");
      d.Click(dialog, WorkplaceIds::kYes);
    });
    d.OnBox("Installation Complete!", QMessageBox::Ok);
  });
  // Again onto the same drive, for the overwrite question.
  Install(run, out, &saved, [](GuiDriver& d, Camera& c) {
    // The proposed directory is the one typed in the first run, so accepting it unchanged meets
    // the files already there.
    d.OnDialog(DestinationIds::kDialog,
               [&](Hwnd dialog) { d.Click(dialog, DestinationIds::kContinue); });
    d.OnDialog(ComponentsIds::kDialog,
               [&](Hwnd dialog) { d.Click(dialog, ComponentsIds::kInstall); });
    d.OnDialog(OverwriteIds::kDialog, [&](Hwnd dialog) {
      c.Shoot("dialog-5000-overwrite");
      d.Click(dialog, OverwriteIds::kNoToAll);  // No to all
    });
    d.OnDialog(DiskPromptIds::kDialog, [&](Hwnd dialog) {
      Type(d.Control<QLineEdit>(dialog, DiskPromptIds::kPlaceField), "B:");
      d.Click(dialog, DiskPromptIds::kContinue);
    });
    d.OnDialog(WorkplaceIds::kDialog, [&](Hwnd dialog) { d.Click(dialog, WorkplaceIds::kNo); });
    d.OnBox("Installation Complete!", QMessageBox::Ok);
  });

  // The drive problem, which a writable drive never shows: asked directly.
  {
    DriveMap drives;
    drives.Set(3, run.driveC.string());
    PosixHost host(drives);
    QtFrontEnd ui;
    GuiDriver d(ui);
    Camera c(ui, out);
    Session session(ui, host);
    // RunInstaller is not called in this part, so the main window that stands behind the dialog is
    // created, placed and drawn by hand.
    MainWindow window(session.ui, session.script);
    session.mainClient = ui.CreateMainWindow(&window);
    ui.SetMainFrame(session.mainClient,
                    MainFrameRect(ui.ScreenSize(), ui.DefaultFontMetrics(), ui.TitleBarHeight()));
    ui.UpdateWindow(session.mainClient);
    // Registered first, because AskDriveProblem waits for the answer. Its result is not used; Try
    // Again just closes the dialog.
    d.OnDialog(DriveProblemIds::kDialog, [&](Hwnd dialog) {
      c.Shoot("dialog-500-drive-problem");
      d.Click(dialog, DriveProblemIds::kTryAgain);
    });
    AskDriveProblem(session.Ui(), ExitQuestionOf(session), 'C');
    saved += c.saved();
  }

  std::printf("%d screenshots in %s\n", saved, out.c_str());
  // One saved picture is enough for status 0.
  return saved > 0 ? 0 : 1;
}

}  // namespace
}  // namespace varno

int main(int argc, char** argv) { return varno::Main(argc, argv); }
