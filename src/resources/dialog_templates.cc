// The dialog templates of the installer. Positions and sizes are dialog
// units with the origin at the bottom left, as the dialogs were designed.

#include <array>

#include "resources/resources.h"

namespace varno {
namespace {

// Goes on the static texts that may need more than one line. The lowest control carrying it is 16
// units high, twice the 8 of a one-line label such as "Drive:", so a longer text needs its height
// checked too.
constexpr unsigned kWrap = kWordWrap;
// Shared by the two entry fields, the destination directory and the drive, so that both behave
// alike; a flag changed here changes both. Each has the id 100 in its own dialog.
constexpr unsigned kEntry = kMargin | kAutoScroll | kTabStop;

// Destination directory.
constexpr ControlTemplate kDestination[] = {
    {1000, ControlKind::kStatic, "", 6, 44, 138, 105, kAlignLeft | kAlignTop | kWrap},
    {100, ControlKind::kEntryField, "", 8, 25, 135, 12, kEntry},
    {1, ControlKind::kPushButton, "Continue", 30, 4, 41, 14, kDefault | kTabStop},
    {2, ControlKind::kPushButton, "Cancel", 77, 4, 41, 14, kTabStop},
};

// Disk prompt.
constexpr ControlTemplate kDiskPrompt[] = {
    {1000, ControlKind::kStatic, "Install needs the following disk:", 8, 79, 183, 16,
     kAlignCenter | kWrap},
    {2000, ControlKind::kStatic, "", 16, 69, 183, 8, kAlignCenter | kAlignVCenter},
    {3000, ControlKind::kStatic,
     "Please insert the disk in the drive named below, or enter the name of the drive.", 8, 43,
     199, 24, kAlignCenter | kWrap},
    {5000, ControlKind::kStatic, "Drive:", 17, 26, 48, 8, kAlignRight | kAlignVCenter},
    {100, ControlKind::kEntryField, "", 69, 24, 128, 12, kEntry},
    {1, ControlKind::kPushButton, "Continue", 65, 5, 45, 14, kDefault | kTabStop},
    {2, ControlKind::kPushButton, "Cancel", 116, 5, 45, 14, kTabStop},
};

// Drive problem. Two controls carry the id 100: the first, the drive field,
// is the one ControlOf finds.
constexpr ControlTemplate kDriveProblem[] = {
    {101, ControlKind::kStatic, "The Installer needs to create files on the drive:", 10, 78, 230,
     16, kWrap},
    {100, ControlKind::kStatic, "A:\\", 25, 69, 197, 8, kAlignLeft},
    {102, ControlKind::kStatic, "but cannot access it properly.", 10, 52, 230, 16, kAlignLeft},
    {100, ControlKind::kStatic,
     "Please ensure that you have the necessary access rights to create files on this drive.", 10,
     26, 231, 24, kWrap},
    {1, ControlKind::kPushButton, "Try Again", 41, 6, 73, 14, kDefault | kTabStop},
    {2, ControlKind::kPushButton, "Exit Installation", 120, 6, 73, 14, kTabStop},
};

// Desktop objects question.
constexpr ControlTemplate kWorkplace[] = {
    {1000, ControlKind::kStatic, "Create Workplace Objects?", 8, 28, 144, 10,
     kAlignCenter | kAlignVCenter},
    {1, ControlKind::kPushButton, "Yes", 28, 6, 44, 14, kDefault | kTabStop},
    {2, ControlKind::kPushButton, "No", 88, 6, 44, 14, kTabStop},
};

// Components.
constexpr ControlTemplate kComponents[] = {
    {1000, ControlKind::kStatic, "Selected components will be installed.", 10, 141, 320, 8,
     kAlignCenter},
    {3, ControlKind::kPushButton, "~Select All", 4, 124, 79, 14, 0},
    {4, ControlKind::kPushButton, "~Deselect All", 82, 124, 79, 14, 0},
    {100, ControlKind::kListBox, "", 4, 60, 156, 64, kMultiSelect | kOwnerDraw},
    {120, ControlKind::kStatic, "Click on a component to alternately select and deselect it.", 170,
     110, 164, 24, kWrap},
    {701, ControlKind::kStatic, "", 169, 70, 165, 33, kFrame},
    {4000, ControlKind::kStatic, "Disk Space Needed: 0K", 188, 91, 135, 8, kAlignLeft},
    {5000, ControlKind::kStatic, "Disk Space Available: 0K", 183, 83, 140, 8, kAlignLeft},
    {6000, ControlKind::kStatic, "Disk Space Remaining: 0K", 176, 75, 148, 8, kAlignLeft},
    {101, ControlKind::kStatic, "Component Description:", 12, 48, 316, 8, kAlignVCenter},
    {3000, ControlKind::kStatic, "", 15, 21, 315, 24, kWrap},
    {702, ControlKind::kStatic, "", 12, 21, 315, 24, kWrap},
    {1, ControlKind::kPushButton, "Install", 101, 3, 46, 15, kDefault},
    {2, ControlKind::kPushButton, "Cancel", 173, 3, 46, 15, 0},
};

// Copy progress.
constexpr ControlTemplate kProgress[] = {
    {kNoControlId, ControlKind::kStatic, "File:", 5, 50, 55, 8, kAlignRight},
    {116, ControlKind::kStatic, "source", 61, 50, 209, 8, kAlignLeft},
    {kNoControlId, ControlKind::kStatic, "To:", 5, 42, 55, 8, kAlignRight},
    {115, ControlKind::kStatic, "dest", 61, 42, 211, 8, kAlignLeft},
    {120, ControlKind::kStatic, "Files Copied:", 5, 32, 135, 8, kAlignRight},
    {124, ControlKind::kStatic, "100", 143, 32, 20, 8, kAlignRight},
    {122, ControlKind::kStatic, "Files Remaining:", 5, 24, 135, 8, kAlignRight},
    {121, ControlKind::kStatic, "200", 143, 24, 20, 8, kAlignRight},
    {1000, ControlKind::kUserButton, "", 12, 6, 257, 14, 0},
    {2, ControlKind::kPushButton, "Cancel", 203, 25, 41, 14, kDefault},
};

// Progress of an uninstallation.
constexpr ControlTemplate kRemoval[] = {
    {kNoControlId, ControlKind::kStatic, "Removing:", 5, 42, 55, 8, kAlignRight},
    {116, ControlKind::kStatic, "", 61, 42, 211, 8, kAlignLeft},
    {1000, ControlKind::kUserButton, "", 12, 6, 257, 14, 0},
    {2, ControlKind::kPushButton, "Cancel", 120, 25, 41, 14, kDefault},
};

// Overwrite question.
constexpr ControlTemplate kOverwrite[] = {
    {100, ControlKind::kStatic, "File %s already exists.  Do you want to overwrite it ?", 10, 20,
     242, 38, kWrap},
    {1, ControlKind::kPushButton, "Yes", 8, 2, 58, 13, kDefault},
    {3, ControlKind::kPushButton, "~Yes to all", 68, 2, 58, 13, 0},
    {2, ControlKind::kPushButton, "No", 128, 2, 58, 13, 0},
    {4, ControlKind::kPushButton, "~No to all", 188, 2, 58, 13, 0},
};

// Ties each dialog number to its title, its place and size, and its controls. A new dialog needs
// its control array above and a row here, or FindDialogTemplate will not return it. Each control
// lies inside its dialog, which has to be kept when a size changes: in dialog 700 the top label
// starts at 141 and is 8 high, so it ends at 149 of 154. Dialogs 800 and 810 have the same place
// and size and share the ids 116, 1000 and 2, so code that reaches those controls by id can serve
// both.
constexpr DialogTemplate kDialogs[] = {
    {100, "Install", 128, 51, 215, 100, true, kDiskPrompt},
    {200, "Install", 121, 12, 150, 158, true, kDestination},
    {300, "Install", 100, 40, 160, 50, true, kWorkplace},
    {500, "Drive Problem", 75, 61, 250, 98, true, kDriveProblem},
    {700, "Install", 21, 13, 339, 154, false, kComponents},
    {800, "Install", 81, 82, 281, 62, true, kProgress},
    {810, "Uninstall", 81, 82, 281, 62, true, kRemoval},
    {5000, "Install", 12, 29, 262, 64, true, kOverwrite},
};

}  // namespace

// The result points into the constant table above, so it stays valid for the whole run, and the
// caller must not free it. An id without a row gives null, which the caller has to test for before
// using the template.
const DialogTemplate* FindDialogTemplate(std::uint16_t id) {
  // The loop variable has to be a reference: its address is handed out, and the address of a copy
  // would be dead once the function returns.
  for (const DialogTemplate& d : kDialogs) {
    // The first match wins, so a second row with the same id would never be reached. The rows
    // stand in rising order of id, but the search does not depend on that, and a new row may go
    // anywhere.
    if (d.id == id) return &d;
  }
  // Id 400, for example, is compared with all eight rows and ends here.
  return nullptr;
}

}  // namespace varno
