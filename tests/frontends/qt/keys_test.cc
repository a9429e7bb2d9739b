// The keyboard in the Qt front end: Escape, Enter and the mnemonics, where
// the focus goes after the questions, and a run recorded from keys and
// clicks that the silent front end plays back.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <sstream>

#include "frontends/silent/silent_front_end.h"
#include "gui_fixture.h"
#include "resources/dialog_ids.h"

namespace varno::testing {
namespace {

const fs::path kSample = VARNO_SAMPLE_DIR;

// The exit question: its caption and icon, and the focus on the asking
// dialog's button 1 after a No. The run is recorded and then replayed by
// the silent front end onto a fresh drive, which must end the same way.
TEST_F(GuiInstallTest, ExitQuestionKeepsTheDialogAndTheRecordingReplays) {
  const std::string record = (root_ / "recorded.response").string();
  std::string caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  const int code = Install(
      kSample / "disk1", kSample / "disk2",
      [&](GuiDriver& d) {
        d.OnDialog(DestinationIds::kDialog,
                   {
                       [&d](Hwnd dialog) {
                         QTest::keyClick(d.Control<QLineEdit>(dialog, DestinationIds::kPathField),
                                         Qt::Key_Escape);
                       },
                       [&d](Hwnd dialog) {
                         EXPECT_EQ(QApplication::focusWidget(),
                                   d.Control<QPushButton>(dialog, DestinationIds::kContinue));
                         auto* entry = d.Control<QLineEdit>(dialog, DestinationIds::kPathField);
                         entry->setFocus();
                         entry->selectAll();
                         QTest::keyClicks(entry, "C:\\KEYS");
                         QTest::keyClick(entry, Qt::Key_Enter);
                       },
                   });
        d.BeforeBox([&d, &caption, &icon](const std::string& text) {
          if (text.find("want to exit") == std::string::npos) return;
          auto* box = static_cast<QMessageBox*>(d.ui().ActiveMessageBox());
          caption = box->windowTitle().toStdString();
          icon = box->icon();
        });
        d.OnBox("Are you sure you want to exit the Tallybird Installation?", QMessageBox::No);
        d.OnDialog(
            ComponentsIds::kDialog,
            {
                [&d](Hwnd dialog) {  // Alt+D: Deselect All
                  QTest::keyClick(d.ui().WidgetOf(dialog), Qt::Key_D, Qt::AltModifier);
                },
                [&d](Hwnd dialog) {
                  EXPECT_FALSE(
                      d.Control<QPushButton>(dialog, ComponentsIds::kDeselectAll)->isEnabled());
                  QTest::keyClick(d.ui().WidgetOf(dialog), Qt::Key_Return);
                },
            });
        d.OnDialog(DiskPromptIds::kDialog, [&d](Hwnd dialog) {
          auto* entry = d.Control<QLineEdit>(dialog, DiskPromptIds::kPlaceField);
          entry->selectAll();
          QTest::keyClicks(entry, "B:");
          QTest::keyClick(entry, Qt::Key_Return);
        });
        d.OnDialog(WorkplaceIds::kDialog,
                   [&d](Hwnd dialog) { d.Click(dialog, WorkplaceIds::kNo); });
        d.OnBox("Installation Complete!", QMessageBox::Ok);
      },
      record);
  EXPECT_EQ(code, 1) << Describe();
  EXPECT_EQ(caption, "Installation");
  EXPECT_EQ(icon, QMessageBox::Question);
  const fs::path home = DriveC() / "KEYS";
  ASSERT_TRUE(fs::exists(home / "tally.exe"));
  EXPECT_FALSE(fs::exists(home / "HELP/EXAMPLES.TXT"));  // deselected

  // The same answers, unattended, onto an empty drive C:.
  fs::rename(DriveC(), root_ / "by_hand");
  fs::create_directories(DriveC());
  SilentFrontEnd::Options options;
  std::string error;
  const Problem read = LoadResponses(record, &options.responses);
  ASSERT_TRUE(read.ok()) << read.message();
  std::ostringstream messages;
  options.err = &messages;
  SilentFrontEnd silent(std::move(options));
  DriveMap drives;
  drives.Set(1, (kSample / "disk1").string());
  drives.Set(2, (kSample / "disk2").string());
  drives.Set(3, DriveC().string());
  PosixHost posix(drives);
  NoStartHost host(posix);
  Session session(silent, host);
  SetSourceDirectory(session, "A:");
  EXPECT_EQ(RunInstaller(session), 1) << messages.str() << ReadHostFile(record);
  EXPECT_TRUE(silent.UnusedAnswers().empty()) << ReadHostFile(record);
  EXPECT_EQ(ReadHostFile(home / "tally.exe"), ReadHostFile(root_ / "by_hand/KEYS/tally.exe"));
  EXPECT_FALSE(fs::exists(home / "HELP/EXAMPLES.TXT"));
}

// The overwrite question opens with the focus on Yes; Alt+N answers "No to
// all", which keeps every existing file without asking again.
TEST_F(GuiInstallTest, OverwriteQuestionStartsOnYesAndTakesItsMnemonics) {
  auto plain = [](GuiDriver& d) {
    d.OnDialog(DestinationIds::kDialog,
               [&d](Hwnd dialog) { d.Click(dialog, DestinationIds::kContinue); });
    d.OnDialog(ComponentsIds::kDialog,
               [&d](Hwnd dialog) { d.Click(dialog, ComponentsIds::kInstall); });
    d.OnDialog(DiskPromptIds::kDialog, [&d](Hwnd dialog) {
      auto* entry = d.Control<QLineEdit>(dialog, DiskPromptIds::kPlaceField);
      entry->selectAll();
      QTest::keyClicks(entry, "B:");
      d.Click(dialog, DiskPromptIds::kContinue);
    });
    d.OnDialog(WorkplaceIds::kDialog, [&d](Hwnd dialog) { d.Click(dialog, WorkplaceIds::kNo); });
    d.OnBox("Installation Complete!", QMessageBox::Ok);
  };
  ASSERT_EQ(Install(kSample / "disk1", kSample / "disk2", plain), 1);
  const fs::path mine = DriveC() / "TALLYBRD/tally.exe";
  WriteHostFile(mine, "mine");

  int asked = 0;
  const int code = Install(kSample / "disk1", kSample / "disk2", [&](GuiDriver& d) {
    plain(d);
    d.OnDialog(OverwriteIds::kDialog, [&d, &asked](Hwnd dialog) {
      ++asked;
      EXPECT_EQ(QApplication::focusWidget(), d.Control<QPushButton>(dialog, OverwriteIds::kYes));
      EXPECT_EQ(d.Control<QPushButton>(dialog, OverwriteIds::kNoToAll)->text().toStdString(),
                "&No to all");
      QTest::keyClick(d.ui().WidgetOf(dialog), Qt::Key_N, Qt::AltModifier);
    });
  });
  EXPECT_EQ(code, 1) << Describe();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ReadHostFile(mine), "mine");
}

}  // namespace
}  // namespace varno::testing
