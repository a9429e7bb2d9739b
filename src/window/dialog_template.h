// Dialog templates: the data from which every front end builds a dialog.
// Positions and sizes are dialog units with the origin at the bottom left of
// the dialog (x: a quarter of the font's average character width, y: an
// eighth of its height), as the installer's dialogs were designed.

#ifndef VARNO_WINDOW_DIALOG_TEMPLATE_H_
#define VARNO_WINDOW_DIALOG_TEMPLATE_H_

#include <cstdint>
#include <span>

namespace varno {

enum class ControlKind {
  kStatic,      // a text, or a frame with kFrame
  kEntryField,  // a one-line editable text
  kPushButton,
  kListBox,     // multiple selection, owner-drawn lines
  kUserButton,  // a button the dialog paints itself (BN_PAINT)
};

// Style words of a control.
enum ControlStyle : unsigned {
  kAlignLeft = 0x0000,
  kAlignCenter = 0x0001,
  kAlignRight = 0x0002,
  kAlignTop = 0x0000,
  kAlignVCenter = 0x0004,
  kAlignBottom = 0x0008,
  kWordWrap = 0x0010,
  kFrame = 0x0020,        // static: a frame in the foreground colour, no text
  kDefault = 0x0040,      // push button: the default button (Enter)
  kTabStop = 0x0080,
  kMargin = 0x0100,       // entry field: with a margin
  kAutoScroll = 0x0200,   // entry field: scrolls horizontally
  kMultiSelect = 0x0400,  // list box
  kOwnerDraw = 0x0800,    // list box
};

// The id of a control that has none (a label nobody changes).
constexpr std::uint16_t kNoControlId = 0xFFFF;

struct ControlTemplate {
  std::uint16_t id;
  ControlKind kind;
  const char* text;  // "~" marks a push button's mnemonic letter
  int x, y, cx, cy;  // dialog units, bottom left of the dialog
  unsigned style;
};

struct DialogTemplate {
  std::uint16_t id;
  const char* title;
  int x, y, cx, cy;  // dialog units, relative to the owner's bottom left
  bool titleBar;     // false: a dialog border and no title bar
  std::span<const ControlTemplate> controls;
};

}  // namespace varno

#endif  // VARNO_WINDOW_DIALOG_TEMPLATE_H_
