// The window layer between the installer's code page and the front ends'
// UTF-8: what the installer sets is shown in UTF-8 (texts, list lines,
// boxes, notes, painted text), what the user types comes back as the code
// page's bytes, and an entry field's limit counts characters.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/scripted_ui.h"
#include "text/code_page.h"

namespace varno {
namespace {

using testing::LambdaProc;
using testing::ScriptedUi;

constexpr ControlTemplate kControls[] = {
    {100, ControlKind::kEntryField, "", 8, 25, 135, 12, kMargin},
    {200, ControlKind::kListBox, "", 4, 40, 100, 64, kMultiSelect},
    {1, ControlKind::kPushButton, "~Go", 30, 4, 41, 14, kDefault},
};
constexpr DialogTemplate kDialog = {42, "Test", 10, 20, 150, 120, true, kControls};

TEST(CodePageTextTest, TheUserSeesUtf8AndTheInstallerGetsItsBytes) {
  std::unique_ptr<CodePage> cp850;
  const Problem loaded = CodePage::Load(850, &cp850);
  ASSERT_TRUE(cp850) << loaded.message();
  ScriptedUi ws;
  ws.SetCodePage(*cp850);
  LambdaProc main(ws, [](Hwnd, std::uint32_t, MParam, MParam) { return LambdaProc::kPass; });
  Hwnd client = ws.CreateMainWindow(&main);

  ws.OnAnyDialog([&](ScriptedUi& ui, Hwnd d) {
    Hwnd field = ui.ControlOf(d, 100);
    ui.SetWindowText(d, "Gr\x81nvogel");
    EXPECT_EQ(ui.Find(d)->text, "Gr\xC3\xBCnvogel");
    EXPECT_EQ(ui.WindowText(d), "Gr\x81nvogel");

    Hwnd list = ui.ControlOf(d, 200);
    ui.ListInsertItem(list, "V\x94gel");
    EXPECT_EQ(ui.Find(list)->items[0].text, "V\xC3\xB6gel");
    EXPECT_EQ(ui.ListItemText(list, 0), "V\x94gel");

    ui.SetDialogNote(d, "A:\\M\x9ASIK.TXT");
    EXPECT_EQ(ui.Find(d)->note, "A:\\M\xC3\x9CSIK.TXT");

    {
      std::unique_ptr<Painter> painter = ui.GetPainter(client);
      ASSERT_TRUE(painter);
      painter->DrawText("\xE1", Rect{0, 0, 100, 20}, CLR_BLACK, CLR_WHITE, DT_LEFT);
    }
    EXPECT_EQ(ui.LastPaint(client)->back().text, "\xC3\x9F");  // ß

    // Typed: the code page's bytes, a letter it lacks as SUB; the limit
    // counts characters, not UTF-8 bytes.
    ui.SetTextLimit(field, 4);
    ui.UserSetText(field, "\xC3\xA9t\xC3\xA9s");  // étés
    EXPECT_EQ(ui.WindowText(field), "\x82t\x82s");
    ui.SetTextLimit(field, 10);
    ui.UserSetText(field, "C:\\\xD0\x96");  // Ж
    EXPECT_EQ(ui.WindowText(field), "C:\\\x1A");

    MessageBoxRequest box;
    box.caption =
        "Gr\x81\xE1"
        "e";
    box.text =
        "\x9A"
        "ber";
    ui.MessageBox(d, box);
    ui.UserPress(d, 1);
  });
  ASSERT_NE(client, 0u);
  LambdaProc proc(ws, [](Hwnd, std::uint32_t, MParam, MParam) { return LambdaProc::kPass; });
  ws.RunDialog(client, kDialog, proc, nullptr);
  ASSERT_EQ(ws.boxes.size(), 1u);
  EXPECT_EQ(ws.boxes[0].box.caption,
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  EXPECT_EQ(ws.boxes[0].box.text,
            "\xC3\x9C"
            "ber");
}

}  // namespace
}  // namespace varno
