/*
 * Drives the window model through ScriptedUi: message order, modal loops, geometry, list drawing,
 * user input and the built-in resources. A test queues user handlers with OnAnyDialog before it
 * calls RunDialog, which blocks; the handlers are used up in order, one each time a dialog comes
 * to wait for its user. A LambdaProc sees the messages and either answers them or returns kPass,
 * which hands them to the default handling. Most checks therefore sit inside callbacks that run
 * before RunDialog returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/dialog_ids.h"
#include "resources/resources.h"
#include "resources/string_ids.h"
#include "support/scripted_ui.h"

namespace varno {
namespace {

using testing::LambdaProc;
using testing::ScriptedUi;

// Both templates share these controls, with positions and sizes in dialog units. The ids matter:
// under the default handling a button's id becomes the dialog's result, and 2 is also what closing
// gives.
constexpr ControlTemplate kControls[] = {
    {100, ControlKind::kEntryField, "", 8, 25, 135, 12, kMargin},
    {200, ControlKind::kListBox, "", 4, 40, 100, 64, kMultiSelect | kOwnerDraw},
    {1000, ControlKind::kUserButton, "", 12, 6, 100, 14, 0},
    {1, ControlKind::kPushButton, "~Go", 30, 4, 41, 14, kDefault},
    {2, ControlKind::kPushButton, "Cancel", 77, 4, 41, 14, 0},
    {3, ControlKind::kPushButton, "More", 120, 4, 41, 14, 0},
};
constexpr DialogTemplate kDialog = {42, "Test", 10, 20, 150, 120, true, kControls};
constexpr DialogTemplate kInner = {43, "Inner", 5, 5, 60, 40, true, kControls};

// For commands and controls the low word of mp1 is the control's id; for controls the high word is
// the notification code, so "control 200/1" is code 1 from the list box. Other messages show their
// number.
std::string Name(std::uint32_t msg, MParam mp1) {
  switch (msg) {
    case WM_INITDLG: return "init";
    case WM_DESTROY: return "destroy";
    case WM_COMMAND: return "command " + std::to_string(LowWord(mp1));
    case WM_CONTROL: return "control " + std::to_string(LowWord(mp1)) + "/" +
                            std::to_string(HighWord(mp1));
    case WM_DRAWITEM: return "draw";
    case WM_MEASUREITEM: return "measure";
    default: return "msg " + std::to_string(msg);
  }
}

struct Fixture : ::testing::Test {
  ScriptedUi ws;
  std::vector<std::string> log;

  // The message is logged before `then` runs, so whatever `then` sets off is logged after it.
  // Without a `then`, everything passes to the default handling.
  LambdaProc::Fn Logging(LambdaProc::Fn then = {}) {
    return [this, then](Hwnd h, std::uint32_t msg, MParam mp1, MParam mp2) -> MResult {
      log.push_back(Name(msg, mp1));
      return then ? then(h, msg, mp1, mp2) : LambdaProc::kPass;
    };
  }
};

TEST_F(Fixture, SendIsImmediatePostWaitsAndKeepsOrder) {
  LambdaProc proc(ws, Logging());
  Hwnd client = ws.CreateMainWindow(&proc);
  ASSERT_NE(client, 0u);
  // Drops whatever creating the window logged, so that the comparisons below can be exact.
  log.clear();
  ws.Post(client, WM_USER + 7, 1);
  ws.Post(client, WM_USER + 8, 2);
  ws.Send(client, WM_USER + 9);
  // WM_USER is 4096, so the sent message is 4105. It arrives at once, ahead of 4103 and 4104,
  // which were posted earlier but wait for the pump.
  EXPECT_EQ(log, (std::vector<std::string>{"msg 4105"}));
  ws.PumpMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"msg 4105", "msg 4103", "msg 4104"}));
  EXPECT_EQ(ws.QueuedMessages(), 0u);

  // A message posted to a window that goes before the pump is dropped.
  ws.Post(client, WM_USER + 7);
  ws.DestroyWindow(client);
  // Cleared after the window is destroyed, so that messages of the destruction itself are not
  // taken for the posted one.
  log.clear();
  ws.PumpMessages();
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(ws.Post(client, WM_USER + 7));
}

TEST_F(Fixture, DialogGeometryFollowsTheFontInDialogUnits) {
  LambdaProc main(ws, {});
  Hwnd client = ws.CreateMainWindow(&main);
  ws.SetMainFrame(client, Rect{100, 100, 810, 504});
  Hwnd seen = 0;
  LambdaProc proc(ws, [&](Hwnd h, std::uint32_t msg, MParam, MParam) -> MResult {
    if (msg == WM_INITDLG) seen = h;
    return LambdaProc::kPass;
  });
  ws.OnAnyDialog([&](ScriptedUi&, Hwnd d) {
    // Nominal font 8 x 16: a dialog unit is 2 x 2 pixels.
    EXPECT_EQ(ws.ParentOf(d), client);
    // Template position 10, 20 and size 150 x 120 double to 20, 40 and 300 x 240 pixels, relative
    // to the owner. The entry field's 8, 25 and 135 become 16, 50 and 270, relative to the dialog.
    Rect r = ws.WindowRect(d);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.bottom, 40);
    EXPECT_EQ(r.Width(), 300);
    EXPECT_EQ(r.Height(), 240);
    Rect entry = ws.WindowRect(ws.ControlOf(d, 100));
    EXPECT_EQ(entry.left, 16);
    EXPECT_EQ(entry.bottom, 50);
    EXPECT_EQ(entry.Width(), 270);
    // Screen places add the owner's: the frame stands at 100, 100, so 20, 40 becomes 120, 140. Y
    // grows upwards, so bottom is the smaller value.
    Rect screen = ws.ScreenRect(d);
    EXPECT_EQ(screen.left, 120);
    EXPECT_EQ(screen.bottom, 140);
    ws.UserPress(d, 1);
  });
  EXPECT_EQ(ws.RunDialog(client, kDialog, proc, nullptr), 1);
  EXPECT_NE(seen, 0u);
}

TEST_F(Fixture, DefaultProcEndsDialogsOnCommandsAndCloseMeansCancel) {
  LambdaProc proc(ws, Logging());
  ws.OnAnyDialog([&](ScriptedUi&, Hwnd d) { ws.Post(d, WM_CLOSE); });
  EXPECT_EQ(ws.RunDialog(0, kDialog, proc, nullptr), 2);
  // The owner-drawn list is measured before WM_INITDLG, and the user button asks for its painting
  // (code 3) once the dialog is set up. Message 41 is WM_CLOSE, which the default handling turns
  // into command 2; that command ends the dialog.
  EXPECT_EQ(log, (std::vector<std::string>{"measure", "init", "control 1000/3", "msg 41",
                                           "command 2", "destroy"}));
}

TEST_F(Fixture, NestedModalLoopsEachEndWithTheirOwnResult) {
  // Outer dialog: button 3 runs an inner dialog, which shows a box before it
  // ends; the outer one then sees the inner result and goes on.
  Hwnd innerHandle = 0;
  int innerResult = -1;
  int boxAnswer = 0;
  LambdaProc inner(ws, [&](Hwnd h, std::uint32_t msg, MParam mp1, MParam) -> MResult {
    if (msg == WM_INITDLG) innerHandle = h;
    if (msg == WM_COMMAND && LowWord(mp1) == 1) {
      MessageBoxRequest box{"Cap", "Sure?", MessageButtons::kYesNo, MessageIcon::kQuestion,
                            kStringExitNeutral};
      boxAnswer = ws.MessageBox(h, box);
      ws.DismissDialog(h, 7);
      // Returning 0 keeps the command from the default handling, so the result stays the 7 given
      // to DismissDialog and not the button's id 1.
      return 0;
    }
    return LambdaProc::kPass;
  });
  LambdaProc outer(ws, [&](Hwnd h, std::uint32_t msg, MParam mp1, MParam) -> MResult {
    if (msg == WM_COMMAND && LowWord(mp1) == 3) {
      innerResult = ws.RunDialog(h, kInner, inner, nullptr);
      // Once the inner loop has returned, the outer dialog must be the active one again, though
      // its own command is still being handled.
      EXPECT_EQ(ws.ActiveDialog(), h);
      // Passing the command on would end the outer dialog with 3 as its result.
      return 0;
    }
    return LambdaProc::kPass;
  });
  ws.AnswerAnyBox(MBID_NO);
  // Three handlers for two dialogs: the outer one waits, opens the inner one, and waits again
  // after that has ended.
  ws.OnAnyDialog([&](ScriptedUi&, Hwnd d) { EXPECT_TRUE(ws.UserPress(d, 3)); });
  ws.OnAnyDialog([&](ScriptedUi&, Hwnd d) {
    EXPECT_EQ(ws.DialogId(d), 43);
    EXPECT_EQ(ws.ModalDialogs().size(), 2u);
    ws.UserPress(d, 1);
  });
  ws.OnAnyDialog([&](ScriptedUi&, Hwnd d) {
    EXPECT_EQ(ws.DialogId(d), 42);
    ws.UserPress(d, 2);
  });
  // Button 2 is not handled by the outer procedure, so the default handling ends the dialog with
  // its id.
  EXPECT_EQ(ws.RunDialog(0, kDialog, outer, nullptr), 2);
  EXPECT_EQ(innerResult, 7);
  EXPECT_EQ(boxAnswer, MBID_NO);
  ASSERT_EQ(ws.boxes.size(), 1u);
  EXPECT_EQ(ws.boxes[0].box.textId, kStringExitNeutral);
  EXPECT_FALSE(ws.IsWindow(innerHandle));
  EXPECT_EQ(ws.ActiveDialog(), 0u);
}

TEST_F(Fixture, DismissDestroysAtOnceAndHandlesAreNotReused) {
  Hwnd first = 0;
  bool wasWindowAfterDismiss = true;
  LambdaProc proc(ws, Logging([&](Hwnd h, std::uint32_t msg, MParam mp1, MParam) -> MResult {
    if (msg == WM_INITDLG) first = h;
    if (msg == WM_COMMAND && LowWord(mp1) == 1) {
      ws.DismissDialog(h, 5);
      wasWindowAfterDismiss = ws.IsWindow(h);
      // The first dismissal settles the result, so RunDialog gives 5 and not 9.
      ws.DismissDialog(h, 9);  // already gone: no effect
      return 0;
    }
    return LambdaProc::kPass;
  }));
  ws.OnAnyDialog([&](ScriptedUi&, Hwnd d) { ws.UserPress(d, 1); });
  EXPECT_EQ(ws.RunDialog(0, kDialog, proc, nullptr), 5);
  EXPECT_FALSE(wasWindowAfterDismiss);
  // Logging writes down a command before handling it, so the destroy that the dismissal causes
  // comes after it.
  EXPECT_EQ(log.back(), "destroy");

  // Copied because the second run's WM_INITDLG overwrites `first` with the new dialog's handle.
  Hwnd firstDialog = first;
  Hwnd firstControl = first + 1;
  ws.OnAnyDialog([&](ScriptedUi&, Hwnd d) {
    EXPECT_NE(d, firstDialog);
    EXPECT_FALSE(ws.IsWindow(firstControl));
    ws.UserPress(d, 1);
  });
  EXPECT_EQ(ws.RunDialog(0, kDialog, proc, nullptr), 5);
}

TEST_F(Fixture, ListSelectionNotifiesAndDrawsOnlyChangedLines) {
  std::vector<OwnerItem> drawn;
  LambdaProc proc(ws, Logging([&](Hwnd, std::uint32_t msg, MParam, MParam mp2) -> MResult {
    // The answer to WM_MEASUREITEM is the height of a list line in pixels; the rectangles checked
    // below rest on this 10.
    if (msg == WM_MEASUREITEM) return 10;
    if (msg == WM_DRAWITEM) {
      const OwnerItem* item = reinterpret_cast<const OwnerItem*>(mp2);
      EXPECT_NE(item->painter, nullptr);
      item->painter->DrawText("line", item->rect, 0, 0, DT_LEFT);
      // The item is copied, as its fields are compared after the message has been answered. The
      // painter in the copy is not used again.
      drawn.push_back(*item);
      return 0;
    }
    return LambdaProc::kPass;
  }));
  ws.OnAnyDialog([&](ScriptedUi&, Hwnd d) {
    Hwnd list = ws.ControlOf(d, 200);
    for (const char* text : {"a", "b", "c"}) ws.ListInsertItem(list, text);
    ws.ListSetItemHandle(list, 1, 4096);
    // Removes the messages of the dialog's start from the log. `drawn` is not cleared, so its size
    // of 2 below also shows that no line was drawn before the selections.
    log.clear();
    ws.ListSelectItem(list, 1, true);
    ws.ListSelectItem(list, 1, true);  // no change: notification only
    ws.ListSelectItem(list, 2, true);
    ws.ListSelectItem(list, 7, true);  // no such line: nothing
    EXPECT_EQ(log, (std::vector<std::string>{"draw", "control 200/1", "control 200/1", "draw",
                                             "control 200/1"}));
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].index, 1);
    EXPECT_EQ(drawn[0].handle, 4096);
    EXPECT_TRUE(drawn[0].selected && drawn[0].selectionChanged);
    // Lines are 10 pixels high from the top of the 128-pixel list.
    EXPECT_EQ(drawn[0].rect.top, 118);
    EXPECT_EQ(drawn[0].rect.bottom, 108);
    EXPECT_EQ(drawn[0].rect.Width(), 200);
    EXPECT_EQ(ws.LastPaint(list)->back().text, "line");
    EXPECT_EQ(ws.ListNextSelected(list, -1), 1);
    EXPECT_EQ(ws.ListNextSelected(list, 1), 2);
    EXPECT_EQ(ws.ListNextSelected(list, 2), -1);
    ws.UserToggleItem(list, 1);
    EXPECT_EQ(ws.ListNextSelected(list, -1), 2);
    ws.UserPress(d, 1);
  });
  EXPECT_EQ(ws.RunDialog(0, kDialog, proc, nullptr), 1);
}

TEST_F(Fixture, UserInputRespectsLimitsAndDisabledButtons) {
  LambdaProc proc(ws, [&](Hwnd h, std::uint32_t msg, MParam, MParam) -> MResult {
    if (msg == WM_INITDLG) {
      ws.SetTextLimit(ws.ControlOf(h, 100), 5);
      ws.EnableWindow(ws.ControlOf(h, 3), false);
      return 0;
    }
    return LambdaProc::kPass;
  });
  ws.OnAnyDialog([&](ScriptedUi&, Hwnd d) {
    Hwnd entry = ws.ControlOf(d, 100);
    ws.UserSetText(entry, "ABCDEFGH");
    EXPECT_EQ(ws.WindowText(entry), "ABCDE");
    // A press that cannot happen returns false and leaves the dialog open: button 3 is disabled,
    // and there is no control 99.
    EXPECT_FALSE(ws.UserPress(d, 3));
    EXPECT_FALSE(ws.UserPress(d, 99));
    EXPECT_EQ(ws.DefaultButton(d), ws.ControlOf(d, 1));
    ws.UserCancel(d);
  });
  EXPECT_EQ(ws.RunDialog(0, kDialog, proc, nullptr), 2);
}

TEST_F(Fixture, PumpDuringWorkTakesUserInputAndPaintsUserButtons) {
  // A dialog that works in steps it posts to itself, pumping inside each,
  // like the copy dialog: a cancel taken during a pump ends it.
  int steps = 0;
  int paints = 0;
  LambdaProc proc(ws, [&](Hwnd h, std::uint32_t msg, MParam mp1, MParam) -> MResult {
    if (msg == WM_INITDLG) {
      ws.Post(h, WM_USER + 2);
      return 0;
    }
    if (msg == WM_CONTROL && HighWord(mp1) == BN_PAINT) {
      ++paints;
      return 0;
    }
    if (msg == WM_USER + 2) {
      ++steps;
      ws.NoteDialogProgress(h, 100);
      ws.PumpMessages();
      // The pump may have destroyed the dialog through the cancel, so the handle is tested before
      // the next step is posted.
      if (ws.IsWindow(h)) ws.Post(h, WM_USER + 2);
      return 0;
    }
    return LambdaProc::kPass;
  });
  ws.onPoll = [&] {
    Hwnd d = ws.ActiveDialog();
    // There may be no active dialog during a poll, and Find's result is dereferenced, so the
    // handle is tested first. With 100 bytes a step, the cancel falls in the third.
    if (d && ws.Find(d)->progressBytes >= 300) ws.UserCancel(d);
  };
  EXPECT_EQ(ws.RunDialog(0, kDialog, proc, nullptr), 2);
  EXPECT_EQ(steps, 3);
  // How often the button is repainted is left open; just one painting is required.
  EXPECT_GE(paints, 1);
  EXPECT_EQ(ws.TotalProgressBytes(), 300);
}

TEST_F(Fixture, StoppingEndsLoopsAndAnswersBoxesNegatively) {
  int innerResult = -1;
  int box = 0;
  LambdaProc proc(ws, [&](Hwnd h, std::uint32_t msg, MParam mp1, MParam) -> MResult {
    if (msg == WM_COMMAND && LowWord(mp1) == 1) {
      ws.Stop("enough");
      // After the stop a new dialog returns 0 without waiting for a user, which is why one handler
      // is enough for this test.
      innerResult = ws.RunDialog(h, kInner, proc, nullptr);
      box = ws.MessageBox(h, MessageBoxRequest{"c", "t", MessageButtons::kYesNo,
                                               MessageIcon::kQuestion, kStringExitNeutral});
      return 0;
    }
    return LambdaProc::kPass;
  });
  ws.OnAnyDialog([&](ScriptedUi&, Hwnd d) { ws.UserPress(d, 1); });
  // The procedure keeps the command and dismisses nothing, so it is the stop that ends the outer
  // loop, with 0.
  EXPECT_EQ(ws.RunDialog(0, kDialog, proc, nullptr), 0);
  EXPECT_EQ(innerResult, 0);
  EXPECT_EQ(box, MBID_NO);
  ASSERT_EQ(ws.boxes.size(), 1u);
  EXPECT_FALSE(ws.boxes[0].asked);  // shown, but its user was not asked
  EXPECT_EQ(ws.StopReason(), "enough");
}

// The order is that of Rect's own initializer, so expected values read like the rectangles set
// above them.
std::vector<int> Corners(const Rect& r) { return {r.left, r.bottom, r.right, r.top}; }

// A front end that notes which windows it is told to put in a new place.
class PlacingUi : public ScriptedUi {
 public:
  std::vector<Hwnd> placed;

 protected:
  void OnWindowChanged(Hwnd window, Change what) override {
    // Other kinds of change are ignored, and windows are kept in the order in which they were
    // told.
    if (what == Change::kRect) placed.push_back(window);
  }
};

// The user drags the main window while a dialog and the dialog it opened
// are on screen: the model takes the frame's new place, both dialogs keep
// their places relative to their owners and are put where that now is, and
// a dialog opened afterwards lies against the frame as it is now.
TEST(WindowMoves, OwnedDialogsFollowTheMainFrameTheSystemMoved) {
  PlacingUi ws;
  LambdaProc main(ws, {});
  const Hwnd client = ws.CreateMainWindow(&main);
  const Hwnd frame = ws.ParentOf(client);
  ws.SetMainFrame(client, Rect{100, 100, 810, 504});
  Hwnd outer = 0, inner = 0;
  LambdaProc innerProc(ws, {});
  LambdaProc outerProc(ws, [&](Hwnd h, std::uint32_t msg, MParam mp1, MParam) -> MResult {
    if (msg == WM_INITDLG) outer = h;
    if (msg == WM_COMMAND && LowWord(mp1) == 3) {
      ws.RunDialog(h, kInner, innerProc, nullptr);
      return 0;
    }
    return LambdaProc::kPass;
  });
  ws.OnAnyDialog([&](ScriptedUi&, Hwnd d) { ws.UserPress(d, 3); });
  ws.OnAnyDialog([&](ScriptedUi&, Hwnd d) {
    inner = d;
    const Rect outerBefore = ws.ScreenRect(outer);
    const Rect innerBefore = ws.ScreenRect(inner);
    // Forgets the placings made while the windows were set up, so that the list holds those of the
    // move alone.
    ws.placed.clear();
    ws.WindowMovedBySystem(frame, 40, 60);
    // The frame keeps its size of 710 x 404: 40 + 710 = 750 and 60 + 404 = 464. It has moved by
    // -60 and -40, which is what both dialogs must show on the screen.
    EXPECT_EQ(Corners(ws.WindowRect(frame)), (std::vector<int>{40, 60, 750, 464}));
    // Relative to the client, as before.
    EXPECT_EQ(Corners(ws.WindowRect(outer)), (std::vector<int>{20, 40, 320, 280}));
    EXPECT_EQ(ws.ScreenRect(outer).left, outerBefore.left - 60);
    EXPECT_EQ(ws.ScreenRect(outer).bottom, outerBefore.bottom - 40);
    EXPECT_EQ(ws.ScreenRect(inner).left, innerBefore.left - 60);
    EXPECT_EQ(ws.ScreenRect(inner).bottom, innerBefore.bottom - 40);
    // The owner is placed before the dialog it owns. The frame is missing from the list, since the
    // system has already moved it.
    EXPECT_EQ(ws.placed, (std::vector<Hwnd>{outer, inner}));
    // Told the place it already has, nothing moves.
    ws.placed.clear();
    ws.WindowMovedBySystem(frame, 40, 60);
    EXPECT_TRUE(ws.placed.empty());
    ws.UserPress(d, 1);
  });
  ws.OnAnyDialog([&](ScriptedUi&, Hwnd d) { ws.UserPress(d, 2); });
  EXPECT_EQ(ws.RunDialog(client, kDialog, outerProc, nullptr), 2);
  EXPECT_NE(inner, 0u);

  ws.OnAnyDialog([&](ScriptedUi&, Hwnd d) {
    // The frame's new corner plus the template's place in pixels, 20 and 40.
    EXPECT_EQ(ws.ScreenRect(d).left, 40 + 20);
    EXPECT_EQ(ws.ScreenRect(d).bottom, 60 + 40);
    ws.UserPress(d, 2);
  });
  EXPECT_EQ(ws.RunDialog(client, kDialog, outerProc, nullptr), 2);
}

TEST(Resources, TemplatesStringsAndPicture) {
  // Dialog 500 names two controls 100; the first, the drive field, is found.
  ScriptedUi ws;
  LambdaProc proc(ws, {});
  const DialogTemplate* drive = FindDialogTemplate(DriveProblemIds::kDialog);
  ASSERT_NE(drive, nullptr);
  ws.OnAnyDialog([&](ScriptedUi&, Hwnd d) {
    // The procedure sets no text, so this one comes from the template.
    EXPECT_EQ(ws.WindowText(ws.ControlOf(d, DriveProblemIds::kDrive)), "A:\\");
    EXPECT_EQ(ws.WindowText(d), "Drive Problem");
    ws.UserPress(d, DriveProblemIds::kExitInstallation);
  });
  // The default handling returns the pressed button's id, so the exit button must have the id 2,
  // the same as a cancel.
  EXPECT_EQ(ws.RunDialog(0, *drive, proc, nullptr), 2);

  for (std::uint16_t id : {DiskPromptIds::kDialog, DestinationIds::kDialog, WorkplaceIds::kDialog,
                           DriveProblemIds::kDialog, ComponentsIds::kDialog,
                           CopyProgressIds::kDialog, OverwriteIds::kDialog}) {
    const DialogTemplate* t = FindDialogTemplate(id);
    ASSERT_NE(t, nullptr) << id;
    // Counted over all the controls, so that a second default button fails the test as surely as a
    // missing one.
    int defaults = 0;
    for (const ControlTemplate& c : t->controls) defaults += (c.style & kDefault) ? 1 : 0;
    EXPECT_EQ(defaults, 1) << "dialog " << id << " needs one default button";
  }
  // An unknown id gives a null pointer, for templates and for strings alike, so a caller has to
  // test the result.
  EXPECT_EQ(FindDialogTemplate(201), nullptr);
  EXPECT_FALSE(FindDialogTemplate(ComponentsIds::kDialog)->titleBar);

  EXPECT_STREQ(FindString(kStringInvalidName),
               "Please enter a valid directory name, with drive letter and full path.  "
               "Example: C:\\QV");
  EXPECT_STREQ(FindString(kStringCannotWriteProfile),
               "Install is unable to write the profile file '%'.");
  // The text ends in a blank that is part of it and must survive edits to the string table.
  EXPECT_EQ(std::string(FindString(kStringExplainWhere)).back(), ' ');
  EXPECT_EQ(FindString(2), nullptr);

  const Bitmap& picture = ProductBitmap();
  EXPECT_EQ(picture.width, 265);
  EXPECT_EQ(picture.height, 122);
  ASSERT_NE(picture.pixels, nullptr);
  std::vector<int> used(16);
  for (int i = 0; i < picture.width * picture.height; ++i) {
    // This has to be an ASSERT: the pixel is the index into the 16 counters on the next line, and
    // a larger value would write past their end.
    ASSERT_LT(picture.pixels[i], 16);
    ++used[picture.pixels[i]];
  }
  int colours = 0;
  for (int n : used) colours += n > 0 ? 1 : 0;
  EXPECT_GE(colours, 8) << "a picture, not a blank";
}

}  // namespace
}  // namespace varno
