/*
 * Exercises the step that lets the user choose components, from the record prepared out of the
 * script to the figures and choices left after the dialog closes. PrepareSelection fills an
 * InstallSelection from the script and the host's free space, and RunComponentsPhase then shows
 * the dialog over that record and writes the outcome back into it. The free space must therefore
 * be set before PrepareSelection. Dialog handlers and message box answers must be queued on the
 * scripted front end before RunComponentsPhase, which plays them while it runs.
 */
#include "components/components.h"

#include <gtest/gtest.h>

#include "resources/dialog_ids.h"
#include "resources/string_ids.h"
#include "script/script_model.h"
#include "session/session.h"
#include "support/sample_script.h"
#include "support/session_fixture.h"

namespace varno {
namespace {

using testing::ScriptedUi;
using testing::SessionTest;

constexpr std::int64_t kK = 1024;

// The sample offers Extras (50K) and Tools (10K, also required); Tools and
// the two required files (100K, 28K) make 138K needed before any choice.
class ComponentsTest : public SessionTest {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests can use session_.script
  // without checking it.
  void SetUp() override {
    ASSERT_TRUE(LoadScript(testing::kSampleScript));
    session_.mainClient = ui_.CreateMainWindow(nullptr);
    ui_.SetMainFrame(session_.mainClient, Rect{0, 0, 800, 500});
  }

  // What the install sequence gives the phase of the session.
  ComponentsContext Run() {
    return {.ui = session_.Ui(),
            .script = session_.script.get(),
            .host = session_.host,
            .answers = session_.answers,
            .exit = ExitQuestionOf(session_),
            .shownSelection = session_.selection,
            .report = session_.report};
  }

  // Runs the dialog with `act` as the user's one action, then Install.
  struct Seen {
    std::string needed, available, remaining, description;
    bool selectAllEnabled = false, deselectAllEnabled = false;
    std::vector<std::string> lines;
  };
  // Call this from inside a dialog handler, while `d` is open. The dialog must have both selection
  // buttons, because the results of Find are dereferenced unchecked.
  Seen Look(Hwnd d) {
    Seen s;
    s.needed = ui_.WindowText(ui_.ControlOf(d, ComponentsIds::kNeeded));
    s.available = ui_.WindowText(ui_.ControlOf(d, ComponentsIds::kAvailable));
    s.remaining = ui_.WindowText(ui_.ControlOf(d, ComponentsIds::kRemaining));
    s.description = ui_.WindowText(ui_.ControlOf(d, ComponentsIds::kDescription));
    s.selectAllEnabled = ui_.Find(ui_.ControlOf(d, ComponentsIds::kSelectAll))->enabled;
    s.deselectAllEnabled = ui_.Find(ui_.ControlOf(d, ComponentsIds::kDeselectAll))->enabled;
    Hwnd list = ui_.ControlOf(d, ComponentsIds::kList);
    for (int i = 0; i < ui_.ListItemCount(list); ++i) s.lines.push_back(ui_.ListItemText(list, i));
    return s;
  }

  // Each test starts with a new record, because gtest builds a new fixture object for every test.
  InstallSelection record_;
};

TEST_F(ComponentsTest, PrepareSelectionCountsOfferedAndRequiredEntries) {
  host_.freeBytes = 5LL * 1024 * 1024 * 1024;  // past 32 bits
  ASSERT_EQ(PrepareSelection(session_.script.get(), host_, &record_), 1);
  EXPECT_EQ(record_.availableBytes, 5LL * 1024 * 1024 * 1024);
  // Tools counts once here, as a required entry. Extras' 50K is left out because nothing has been
  // chosen yet.
  EXPECT_EQ(record_.neededBytes, (100 + 28 + 10) * kK);
  // The list holds indexes into the script's file entries, in script order, and -1 ends it. Extras
  // is entry 2 and Tools entry 3; offeredSizesK runs parallel, so place 1 holds Tools' 10K.
  EXPECT_EQ(record_.componentList[0], 2);
  EXPECT_EQ(record_.componentList[1], 3);
  EXPECT_EQ(record_.componentList[2], -1);
  EXPECT_EQ(record_.offeredSizesK[1], 10);
  EXPECT_EQ(record_.offeredSizesK[2], -1);
  EXPECT_EQ(record_.nextPosition, -1);
  // Without a record to fill, the result is 0 instead of 1.
  EXPECT_EQ(PrepareSelection(session_.script.get(), host_, nullptr), 0);

  // A drive whose free space cannot be read counts as full.
  session_.script->SetDestinationDirectory("E:\\PROG");  // E: is not mapped
  host_.freeBytes = -1;
  ASSERT_EQ(PrepareSelection(session_.script.get(), host_, &record_), 1);
  // The record still held 5 GiB from the first call, so this also shows that the old figure is
  // overwritten, and with 0 rather than the host's -1.
  EXPECT_EQ(record_.availableBytes, 0);
}

TEST_F(ComponentsTest, OffersAtMostTheListsPlaces) {
  // One entry whose flags repeat D more often than the list holds.
  ScriptModel& script = *session_.script;
  // Each D offers its entry once more, so a single entry takes kMaxFlagsLength places and place n
  // belongs to entry n / kMaxFlagsLength.
  std::string flags(kMaxFlagsLength, 'D');
  for (int i = 0; i < kMaxFileEntries; ++i) {
    script.fileEntries[i] = FileEntry{};
    script.fileEntries[i].flags = script.AddPoolString(flags);
    script.fileEntries[i].sizeK = 1;
  }
  script.fileEntryCount = kMaxFileEntries;
  ASSERT_EQ(PrepareSelection(&script, host_, &record_), 1);
  // The last place is filled and nothing goes beyond it, although the entries ask for far more.
  // The rounded-down quotient names the entry in that place as long as kMaxComponents is not a
  // multiple of kMaxFlagsLength.
  EXPECT_EQ(record_.componentList[kMaxComponents - 1], kMaxComponents / kMaxFlagsLength);
}

TEST_F(ComponentsTest, StartsAllSelectedAndInstallsTheSelection) {
  host_.freeBytes = 1000 * kK;
  ASSERT_EQ(PrepareSelection(session_.script.get(), host_, &record_), 1);
  // Declared outside the handler because the handler fills it during RunComponentsPhase and the
  // checks come after that call.
  Seen seen;
  ui_.OnDialog(ComponentsIds::kDialog, [&](ScriptedUi& ui, Hwnd d) {
    seen = Look(d);
    ui.UserPress(d, ComponentsIds::kInstall);
  });
  EXPECT_EQ(RunComponentsPhase(Run(), record_), 1);
  EXPECT_EQ(seen.lines, (std::vector<std::string>{"Extras  (50K)", "Tools  (10K)"}));
  // Tools is required and offered: it counts twice while selected.
  EXPECT_EQ(seen.needed, "Disk Space Needed: 198K");
  EXPECT_EQ(seen.available, "Disk Space Available: 1000K");
  // 138K needed anyway, plus 50K for Extras and 10K for Tools, gives 198K; 1000K - 198K leaves
  // 802K.
  EXPECT_EQ(seen.remaining, "Disk Space Remaining: 802K");
  EXPECT_FALSE(seen.selectAllEnabled);
  EXPECT_TRUE(seen.deselectAllEnabled);
  EXPECT_EQ(seen.description, "Macro tools");  // the last line drawn
  // PrepareSelection left 138K here; the phase replaces it with the total for the final selection.
  EXPECT_EQ(record_.neededBytes, 198 * kK);
  EXPECT_EQ(record_.chosen[0], 1);
  EXPECT_EQ(record_.chosen[1], 1);
  EXPECT_TRUE(ui_.boxes.empty());
  // The session points to no selection once the phase has returned, so it does not outlive the
  // record.
  EXPECT_EQ(session_.selection, nullptr);
}

TEST_F(ComponentsTest, DeselectAllLeavesOnlyTheRequiredEntries) {
  host_.freeBytes = 1000 * kK;
  ASSERT_EQ(PrepareSelection(session_.script.get(), host_, &record_), 1);
  Seen seen;
  ui_.OnDialog(ComponentsIds::kDialog, [&](ScriptedUi& ui, Hwnd d) {
    ui.UserPress(d, ComponentsIds::kDeselectAll);
    // Pumping lets the effects of the press reach the fields and buttons before Look reads them.
    ui.PumpMessages();
    seen = Look(d);
    ui.UserPress(d, ComponentsIds::kInstall);
  });
  EXPECT_EQ(RunComponentsPhase(Run(), record_), 1);
  EXPECT_EQ(seen.needed, "Disk Space Needed: 138K");
  // With both lines off only the 138K remains, and 1000K - 138K is 862K.
  EXPECT_EQ(seen.remaining, "Disk Space Remaining: 862K");
  EXPECT_TRUE(seen.selectAllEnabled);
  EXPECT_FALSE(seen.deselectAllEnabled);
  EXPECT_EQ(record_.neededBytes, 138 * kK);
  EXPECT_EQ(record_.chosen[0], 0);
  EXPECT_EQ(record_.chosen[1], 0);
}

TEST_F(ComponentsTest, ClickingALineTogglesItAndShowsItsDescription) {
  host_.freeBytes = 1000 * kK;
  ASSERT_EQ(PrepareSelection(session_.script.get(), host_, &record_), 1);
  Seen seen;
  ui_.OnDialog(ComponentsIds::kDialog, [&](ScriptedUi& ui, Hwnd d) {
    ui.UserToggleItem(ui.ControlOf(d, ComponentsIds::kList), 0);
    ui.PumpMessages();
    seen = Look(d);
    ui.UserPress(d, ComponentsIds::kInstall);
  });
  EXPECT_EQ(RunComponentsPhase(Run(), record_), 1);
  EXPECT_EQ(seen.description, "Sample sheets and templates");
  EXPECT_EQ(seen.needed, "Disk Space Needed: 148K");
  // One line on and one off leaves work for both buttons, so both are enabled.
  EXPECT_TRUE(seen.selectAllEnabled);
  EXPECT_TRUE(seen.deselectAllEnabled);
  EXPECT_EQ(record_.chosen[0], 0);
  EXPECT_EQ(record_.chosen[1], 1);
}

// All lines stay selected, so every case needs 198K and only the free space varies. The question
// comes as soon as nothing would remain: 199K leaves 1K and passes silently, while exactly 198K
// leaves 0K and already asks.
TEST_F(ComponentsTest, AsksWhenTheSelectionFillsOrPassesTheFreeSpace) {
  struct Case {
    const char* name;
    std::int64_t free;
    int lowSpaceAnswer;  // 0: not asked
    int exitAnswer;      // 0: not asked
    int result;
    const char* remaining;
  } cases[] = {
      {"fits", 199 * kK, 0, 0, 1, "Disk Space Remaining: 1K"},
      {"exactly full", 198 * kK, MBID_YES, 0, 1, "Disk Space Remaining: 0K"},
      {"short, go on", 100 * kK, MBID_YES, 0, 1, "Disk Space Remaining: -98K"},
      {"short, then leave", 100 * kK, MBID_NO, MBID_YES, 0, "Disk Space Remaining: -98K"},
  };
  for (const Case& c : cases) {
    ui_.boxes.clear();
    // The cases share one session, so a confirmed exit is cleared to keep each case independent of
    // the ones before it.
    session_.exitConfirmed = false;
    host_.freeBytes = c.free;
    // A new record per case, since the phase writes its totals and choices into the one it is
    // given.
    InstallSelection record;
    ASSERT_EQ(PrepareSelection(session_.script.get(), host_, &record), 1);
    std::string remaining;
    ui_.OnDialog(ComponentsIds::kDialog, [&](ScriptedUi& ui, Hwnd d) {
      remaining = ui.WindowText(ui.ControlOf(d, ComponentsIds::kRemaining));
      ui.UserPress(d, ComponentsIds::kInstall);
    });
    std::vector<std::uint16_t> expected;
    if (c.lowSpaceAnswer) {
      ui_.AnswerBox(kStringLowSpace, c.lowSpaceAnswer);
      // The ids are written as numbers, so the test also fails if the value of a string constant
      // changes.
      expected.push_back(28);
    }
    if (c.exitAnswer) {
      ui_.AnswerBox(kStringExitNamed, c.exitAnswer);
      expected.push_back(118);
    }
    EXPECT_EQ(RunComponentsPhase(Run(), record), c.result) << c.name;
    EXPECT_EQ(remaining, c.remaining) << c.name;
    // For the case that fits, `expected` is empty, which means that no box may appear at all.
    EXPECT_EQ(ui_.BoxIds(), expected) << c.name;
    if (c.lowSpaceAnswer) {
      EXPECT_EQ(ui_.boxes[0].box.text,
                "Size of installation files exceed the available disk space. Continue ?");
      EXPECT_EQ(ui_.boxes[0].box.caption, "Installation");
    }
  }
}

// Answering No to both questions returns the user to the dialog. The queued steps are used in
// order: Install, two refusals, then the second handler while the same dialog is still waiting,
// and finally Yes to the exit question raised by Cancel.
TEST_F(ComponentsTest, LowSpaceRefusedThenNoKeepsTheDialogOpen) {
  host_.freeBytes = 0;
  ASSERT_EQ(PrepareSelection(session_.script.get(), host_, &record_), 1);
  ui_.Press(ComponentsIds::kDialog, ComponentsIds::kInstall);
  ui_.AnswerBox(kStringLowSpace, MBID_NO);
  ui_.AnswerBox(kStringExitNamed, MBID_NO);
  ui_.OnDialog(ComponentsIds::kDialog, [](ScriptedUi& ui, Hwnd d) {
    EXPECT_EQ(ui.FocusWindow(), ui.ControlOf(d, ComponentsIds::kInstall));  // back on Install
    ui.UserPress(d, ComponentsIds::kCancel);
  });
  ui_.AnswerBox(kStringExitNamed, MBID_YES);
  EXPECT_EQ(RunComponentsPhase(Run(), record_), 0);
  // Cancel asks only about leaving; the low space question belongs to Install and appears once.
  EXPECT_EQ(ui_.BoxIds(),
            (std::vector<std::uint16_t>{kStringLowSpace, kStringExitNamed, kStringExitNamed}));
}

TEST_F(ComponentsTest, OwnerDrawnLinesShowNameAndSizeInTheSelectionColours) {
  host_.freeBytes = 1000 * kK;
  ASSERT_EQ(PrepareSelection(session_.script.get(), host_, &record_), 1);
  const PaintRecord* paint = nullptr;
  ui_.OnDialog(ComponentsIds::kDialog, [&](ScriptedUi& ui, Hwnd d) {
    paint = ui.LastPaint(ui.ControlOf(d, ComponentsIds::kList));
    ASSERT_NE(paint, nullptr);
    ASSERT_GE(paint->size(), 2u);
    // Each line is painted as a name followed by a size, so the last two operations belong to the
    // last line, Tools.
    const PaintOp& name = (*paint)[paint->size() - 2];
    const PaintOp& size = (*paint)[paint->size() - 1];
    EXPECT_EQ(name.text, "Tools  (10K)");
    EXPECT_EQ(size.text, "10K");
    // Tools is selected from the start, hence the highlight colours.
    EXPECT_EQ(name.foreground, ui.SystemColor(SysColor::kHiliteForeground));
    EXPECT_EQ(name.background, ui.SystemColor(SysColor::kHiliteBackground));
    EXPECT_TRUE(size.flags & DT_ERASERECT);
    // The size text sits at the right, 2 pixels clear of the edge.
    EXPECT_EQ(size.rect.left, name.rect.right);
    // "10K" is three characters of 8 pixels, plus the 2 pixels of clearance: 26 in all.
    EXPECT_EQ(size.rect.right - size.rect.left, 3 * 8 + 2);
    ui.UserPress(d, ComponentsIds::kInstall);
  });
  EXPECT_EQ(RunComponentsPhase(Run(), record_), 1);
}

}  // namespace
}  // namespace varno
