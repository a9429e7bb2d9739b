// Whole installations of the sample product through the Qt front end, by
// clicks and keys, and the parts of one that a user sees change.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "frontends/qt/qt_widgets.h"
#include "gui_fixture.h"
#include "resources/dialog_ids.h"

namespace varno::testing {
namespace {

// Plays whole installations of the sample: each test hands the fixture's Install a function that
// registers handlers for dialogs and message boxes, and Install then runs the installer, which
// opens those windows in turn. The handlers find controls by id, check what they show and answer
// with clicks or keys. When Install returns the windows are gone, so the closing checks look at
// the exit code, the files on drive C: and the command noted in started_.
const fs::path kSample = VARNO_SAMPLE_DIR;          // the disks as built
const fs::path kSampleSource = VARNO_SAMPLE_SOURCE;  // the files as installed

// Clicks line `row` of a list box.
void ClickLine(ListBoxWidget* list, int row) {
  // visualItemRect gives the line's place in viewport coordinates, so the click has to go to the
  // viewport and not to the list itself. The row must exist, as item() returns null for one out of
  // range.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(row)).center());
}

// The number in a figure such as "Disk Space Needed: 38K".
long Kilobytes(QLabel* label) {
  const QString text = label->text();
  // For "Disk Space Needed: 38K" the text after the last colon is " 38K"; dropping the final
  // letter and trimming leaves "38". Text that is no plain number comes out as 0, and chopped
  // needs at least one character after the colon.
  const qsizetype colon = text.lastIndexOf(':');
  return text.mid(colon + 1).chopped(1).trimmed().toLong();
}

TEST_F(GuiInstallTest, InstallsTheSampleByClicksAndKeys) {
  const std::string record = (root_ / "recorded.response").string();
  const int code = Install(
      kSample / "disk1", kSample / "disk2",
      [&](GuiDriver& d) {
        d.OnDialog(DestinationIds::kDialog, [&d](Hwnd dialog) {
          auto* entry = d.Control<QLineEdit>(dialog, DestinationIds::kPathField);
          // An ASSERT_ in a handler returns from the handler only: the dialog stays unanswered,
          // and the fixture's watchdog stops the run after 60 seconds.
          ASSERT_NE(entry, nullptr);
          EXPECT_EQ(entry->text().toStdString(), "C:\\TALLYBRD");
          // Selects the proposed path so that the typed one replaces it instead of being added to
          // it.
          QTest::keyClick(entry, Qt::Key_A, Qt::ControlModifier);
          QTest::keyClicks(entry, "C:\\BIRDS");
          QTest::keyClick(entry, Qt::Key_Return);  // the default button, Continue
        });
        d.OnDialog(ComponentsIds::kDialog, [&d](Hwnd dialog) {
          auto* list = d.Control<ListBoxWidget>(dialog, ComponentsIds::kList);
          ASSERT_NE(list, nullptr);
          ASSERT_EQ(list->count(), 2);
          ClickLine(list, 1);  // leave out the examples
          d.Click(dialog, ComponentsIds::kInstall);
        });
        d.OnDialog(DiskPromptIds::kDialog, [&d](Hwnd dialog) {  // the extras disk is in drive B:
          auto* entry = d.Control<QLineEdit>(dialog, DiskPromptIds::kPlaceField);
          ASSERT_NE(entry, nullptr);
          entry->selectAll();
          QTest::keyClicks(entry, "B:");
          d.Click(dialog, DiskPromptIds::kContinue);
        });
        d.OnDialog(WorkplaceIds::kDialog, [&d](Hwnd dialog) {  // Enter: the default button, Yes
          QTest::keyClick(d.ui().WidgetOf(dialog), Qt::Key_Return);
        });
        d.OnBox("Installation Complete!", QMessageBox::Ok);
      },
      record);

  EXPECT_EQ(code, 1);
  const fs::path home = DriveC() / "BIRDS";
  EXPECT_EQ(ReadHostFile(home / "tally.exe"), ReadHostFile(kSampleSource / "disk1/tally.exe"));
  EXPECT_EQ(ReadHostFile(home / "HELP/HELP.TXT"), ReadHostFile(kSampleSource / "disk1/HELP.TXT"));
  // This file comes from the second disk and lands beside the chosen directory, not below it, so
  // it also shows that drive B: was read.
  EXPECT_EQ(ReadHostFile(DriveC() / "BIRDSONG/CHIRP.SND"),
            ReadHostFile(kSampleSource / "disk2/SOUNDS/CHIRP.SND"));
  EXPECT_FALSE(fs::exists(home / "HELP/EXAMPLES.TXT"));  // deselected
  // The fixture's host joins path and parameters with a space, so one search covers both.
  EXPECT_NE(started_.find("tally.exe --welcome"), std::string::npos) << started_;

  // What the user did was recorded for a replay.
  const std::string recorded = ReadHostFile(record);
  // Both entry fields are recorded as "type 100", in different dialogs, so the typed text is what
  // tells the two lines apart.
  EXPECT_NE(recorded.find("type 100 \"C:\\BIRDS\""), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("type 100 \"B:\""), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("dialog 300"), std::string::npos) << recorded;
}

// The command line's answers fill the windows: the user sees them and
// only confirms.
TEST_F(GuiInstallTest, TheCommandLinesAnswersFillTheDialogs) {
  GivenAnswers answers;
  answers.destination = "C:\\MINE";
  answers.components = "Examples";
  answers.noExec = true;
  const int code = Install(
      kSample / "disk1", kSample / "disk2",
      [&](GuiDriver& d) {
        d.OnDialog(DestinationIds::kDialog, [&d](Hwnd dialog) {
          auto* entry = d.Control<QLineEdit>(dialog, DestinationIds::kPathField);
          ASSERT_NE(entry, nullptr);
          EXPECT_EQ(entry->text().toStdString(), "C:\\MINE");
          // Continue is clicked with nothing typed, so only the given answer can bring the files
          // to C:\MINE.
          d.Click(dialog, DestinationIds::kContinue);
        });
        d.OnDialog(ComponentsIds::kDialog, [&d](Hwnd dialog) {
          auto* list = d.Control<ListBoxWidget>(dialog, ComponentsIds::kList);
          ASSERT_NE(list, nullptr);
          ASSERT_EQ(list->count(), 2);
          EXPECT_FALSE(list->Selected(0));  // Bird songs
          EXPECT_TRUE(list->Selected(1));   // Examples
          EXPECT_TRUE(d.Control<QPushButton>(dialog, ComponentsIds::kSelectAll)->isEnabled());
          EXPECT_TRUE(d.Control<QPushButton>(dialog, ComponentsIds::kDeselectAll)->isEnabled());
          d.Click(dialog, ComponentsIds::kInstall);
        });
        d.OnDialog(DiskPromptIds::kDialog, [&d](Hwnd dialog) {
          auto* entry = d.Control<QLineEdit>(dialog, DiskPromptIds::kPlaceField);
          ASSERT_NE(entry, nullptr);
          entry->selectAll();
          QTest::keyClicks(entry, "B:");
          d.Click(dialog, DiskPromptIds::kContinue);
        });
        d.OnDialog(WorkplaceIds::kDialog,
                   [&d](Hwnd dialog) { d.Click(dialog, WorkplaceIds::kNo); });
        d.OnBox("Installation Complete!", QMessageBox::Ok);
      },
      {}, answers);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(fs::exists(DriveC() / "MINE/HELP/EXAMPLES.TXT"));
  EXPECT_FALSE(fs::exists(DriveC() / "BIRDSONG"));
  // StartProgram would leave at least the joining space in this string, so an empty one shows that
  // it was not called.
  EXPECT_EQ(started_, "");  // --no-exec
}

// The handlers for the components dialog run one after another on the same open dialog. Each
// checks the figures and buttons that the click of the one before it produced, so their order
// matters.
TEST_F(GuiInstallTest, ComponentFiguresFollowTheClicks) {
  // Filled in by the first handler and used by the later ones. The widgets belong to the dialog,
  // so these pointers must not be used after Install has returned.
  ListBoxWidget* list = nullptr;
  QLabel *needed = nullptr, *available = nullptr, *remaining = nullptr;
  long all = 0, withoutFirst = 0, requiredOnly = 0;
  // The needed space, after checking that the remaining space follows it.
  auto figures = [&] {
    EXPECT_EQ(Kilobytes(remaining), Kilobytes(available) - Kilobytes(needed));
    return Kilobytes(needed);
  };
  const int code = Install(kSample / "disk1", kSample / "disk2", [&](GuiDriver& d) {
    d.OnDialog(DestinationIds::kDialog,
               [&d](Hwnd dialog) { d.Click(dialog, DestinationIds::kContinue); });
    d.OnDialog(
        ComponentsIds::kDialog,
        {
            [&](Hwnd dialog) {
              list = d.Control<ListBoxWidget>(dialog, ComponentsIds::kList);
              needed = d.Control<QLabel>(dialog, ComponentsIds::kNeeded);
              available = d.Control<QLabel>(dialog, ComponentsIds::kAvailable);
              remaining = d.Control<QLabel>(dialog, ComponentsIds::kRemaining);
              ASSERT_TRUE(list && needed && available && remaining);
              all = figures();  // every component starts selected
              EXPECT_FALSE(d.Control<QPushButton>(dialog, ComponentsIds::kSelectAll)->isEnabled());
              ClickLine(list, 0);
            },
            [&](Hwnd dialog) {
              withoutFirst = figures();
              EXPECT_LT(withoutFirst, all);
              EXPECT_TRUE(d.Control<QPushButton>(dialog, ComponentsIds::kSelectAll)->isEnabled());
              ClickLine(list, 1);
            },
            [&](Hwnd dialog) {
              requiredOnly = figures();
              EXPECT_LT(requiredOnly, withoutFirst);
              EXPECT_FALSE(
                  d.Control<QPushButton>(dialog, ComponentsIds::kDeselectAll)->isEnabled());
              ClickLine(list, 0);
            },
            [&](Hwnd dialog) {
              // Putting the first component back must cost what leaving it out saved. With 38, 30
              // and 20 for all, withoutFirst and requiredOnly, that would be 20 + (38 - 30) = 28.
              EXPECT_EQ(figures(), requiredOnly + (all - withoutFirst));
              d.Click(dialog, ComponentsIds::kSelectAll);  // Select All
            },
            [&](Hwnd dialog) {
              EXPECT_EQ(figures(), all);
              d.Click(dialog, ComponentsIds::kDeselectAll);  // Deselect All
            },
            [&](Hwnd) {
              EXPECT_EQ(figures(), requiredOnly);
              ClickLine(list, 0);
            },
            [&](Hwnd dialog) {
              // The dialog drew the lines: a selected one in the highlight
              // colours, the other in the list's own.
              const QImage shown = list->viewport()->grab().toImage();
              const QRect first = list->visualItemRect(list->item(0));
              const QRect second = list->visualItemRect(list->item(1));
              // The pixel is taken one row below the line's top edge, where the background shows;
              // the middle of the line could fall on a letter.
              EXPECT_EQ(shown.pixelColor(first.center().x(), first.top() + 1),
                        list->palette().color(QPalette::Highlight));
              EXPECT_EQ(shown.pixelColor(second.center().x(), second.top() + 1),
                        list->palette().color(QPalette::Base));
              QTest::keyClick(d.ui().WidgetOf(dialog), Qt::Key_Escape);
            },
        });
    // Part of the text is enough to match the box. Yes ends the run before the files are copied,
    // hence the exit code 0, where a finished installation gives 1, and no tally.exe in the
    // proposed directory.
    d.OnBox("Are you sure you want to exit", QMessageBox::Yes);
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(fs::exists(DriveC() / "TALLYBRD/tally.exe"));
}

}  // namespace
}  // namespace varno::testing
