// The dialog templates of the installer. Positions and sizes are dialog
// units with the origin at the bottom left, as the dialogs were designed.

#include <array>

#include "resources/dialog_ids.h"
#include "resources/resources.h"

namespace varno {
namespace {

// Holds the layout of the installer's dialogs as compile-time tables and looks one up by its id.
// Each dialog has an array of controls giving kind, text, position, size and style; a row of
// kDialogs joins that array to the dialog's own id, caption and geometry. FindDialogTemplate scans
// those rows and hands out a pointer into the table, or null. A compile-time check over the same
// rows keeps the dialog ids distinct, which the scan relies on. Nothing here is built or changed
// at run time, so the lookup needs no set-up call.
constexpr unsigned kWrap = kWordWrap;
// The styles shared by the two entry fields, the destination path and the disk prompt's drive, so
// that a change here reaches both.
constexpr unsigned kEntry = kMargin | kAutoScroll | kTabStop;

// Destination directory.
constexpr ControlTemplate kDestination[] = {
    {DestinationIds::kExplanation, ControlKind::kStatic, "", 6, 44, 138, 105,
     kAlignLeft | kAlignTop | kWrap},
    {DestinationIds::kPathField, ControlKind::kEntryField, "", 8, 25, 135, 12, kEntry},
    {DestinationIds::kContinue, ControlKind::kPushButton, "Continue", 30, 4, 41, 14,
     kDefault | kTabStop},
    {DestinationIds::kCancel, ControlKind::kPushButton, "Cancel", 77, 4, 41, 14, kTabStop},
};

// Disk prompt.
constexpr ControlTemplate kDiskPrompt[] = {
    {DiskPromptIds::kHeading, ControlKind::kStatic, "Install needs the following disk:", 8, 79, 183,
     16, kAlignCenter | kWrap},
    {DiskPromptIds::kDiskLabel, ControlKind::kStatic, "", 16, 69, 183, 8,
     kAlignCenter | kAlignVCenter},
    {DiskPromptIds::kAdvice, ControlKind::kStatic,
     "Please insert the disk in the drive named below, or enter the name of the drive.", 8, 43, 199,
     24, kAlignCenter | kWrap},
    {DiskPromptIds::kPlaceCaption, ControlKind::kStatic, "Drive:", 17, 26, 48, 8,
     kAlignRight | kAlignVCenter},
    {DiskPromptIds::kPlaceField, ControlKind::kEntryField, "", 69, 24, 128, 12, kEntry},
    {DiskPromptIds::kContinue, ControlKind::kPushButton, "Continue", 65, 5, 45, 14,
     kDefault | kTabStop},
    {DiskPromptIds::kCancel, ControlKind::kPushButton, "Cancel", 116, 5, 45, 14, kTabStop},
};

// Drive problem. Two controls carry the id 100: the first, the drive field,
// is the one ControlOf finds.
constexpr ControlTemplate kDriveProblem[] = {
    {DriveProblemIds::kHeading, ControlKind::kStatic,
     "The Installer needs to create files on the drive:", 10, 78, 230, 16, kWrap},
    {DriveProblemIds::kDrive, ControlKind::kStatic, "A:\\", 25, 69, 197, 8, kAlignLeft},
    {DriveProblemIds::kCannotAccess, ControlKind::kStatic, "but cannot access it properly.", 10, 52,
     230, 16, kAlignLeft},
    {DriveProblemIds::kAccessAdvice, ControlKind::kStatic,
     "Please ensure that you have the necessary access rights to create files on this drive.", 10,
     26, 231, 24, kWrap},
    {DriveProblemIds::kTryAgain, ControlKind::kPushButton, "Try Again", 41, 6, 73, 14,
     kDefault | kTabStop},
    {DriveProblemIds::kExitInstallation, ControlKind::kPushButton, "Exit Installation", 120, 6, 73,
     14, kTabStop},
};

// Desktop objects question.
constexpr ControlTemplate kWorkplace[] = {
    {WorkplaceIds::kQuestion, ControlKind::kStatic, "Create Workplace Objects?", 8, 28, 144, 10,
     kAlignCenter | kAlignVCenter},
    {WorkplaceIds::kYes, ControlKind::kPushButton, "Yes", 28, 6, 44, 14, kDefault | kTabStop},
    {WorkplaceIds::kNo, ControlKind::kPushButton, "No", 88, 6, 44, 14, kTabStop},
};

// Components.
constexpr ControlTemplate kComponents[] = {
    {ComponentsIds::kHeading, ControlKind::kStatic, "Selected components will be installed.", 10,
     141, 320, 8, kAlignCenter},
    {ComponentsIds::kSelectAll, ControlKind::kPushButton, "~Select All", 4, 124, 79, 14, 0},
    {ComponentsIds::kDeselectAll, ControlKind::kPushButton, "~Deselect All", 82, 124, 79, 14, 0},
    {ComponentsIds::kList, ControlKind::kListBox, "", 4, 60, 156, 64, kMultiSelect | kOwnerDraw},
    {ComponentsIds::kHint, ControlKind::kStatic,
     "Click on a component to alternately select and deselect it.", 170, 110, 164, 24, kWrap},
    {ComponentsIds::kSpaceFrame, ControlKind::kStatic, "", 169, 70, 165, 33, kFrame},
    {ComponentsIds::kNeeded, ControlKind::kStatic, "Disk Space Needed: 0K", 188, 91, 135, 8,
     kAlignLeft},
    {ComponentsIds::kAvailable, ControlKind::kStatic, "Disk Space Available: 0K", 183, 83, 140, 8,
     kAlignLeft},
    {ComponentsIds::kRemaining, ControlKind::kStatic, "Disk Space Remaining: 0K", 176, 75, 148, 8,
     kAlignLeft},
    {ComponentsIds::kDescriptionCaption, ControlKind::kStatic, "Component Description:", 12, 48,
     316, 8, kAlignVCenter},
    {ComponentsIds::kDescription, ControlKind::kStatic, "", 15, 21, 315, 24, kWrap},
    {ComponentsIds::kDescriptionFrame, ControlKind::kStatic, "", 12, 21, 315, 24, kWrap},
    {ComponentsIds::kInstall, ControlKind::kPushButton, "Install", 101, 3, 46, 15, kDefault},
    {ComponentsIds::kCancel, ControlKind::kPushButton, "Cancel", 173, 3, 46, 15, 0},
};

// Copy progress.
constexpr ControlTemplate kProgress[] = {
    {kNoControlId, ControlKind::kStatic, "File:", 5, 50, 55, 8, kAlignRight},
    {CopyProgressIds::kSource, ControlKind::kStatic, "source", 61, 50, 209, 8, kAlignLeft},
    {kNoControlId, ControlKind::kStatic, "To:", 5, 42, 55, 8, kAlignRight},
    {CopyProgressIds::kDestination, ControlKind::kStatic, "dest", 61, 42, 211, 8, kAlignLeft},
    {CopyProgressIds::kCopiedCaption, ControlKind::kStatic, "Files Copied:", 5, 32, 135, 8,
     kAlignRight},
    {CopyProgressIds::kCopied, ControlKind::kStatic, "100", 143, 32, 20, 8, kAlignRight},
    {CopyProgressIds::kLeftCaption, ControlKind::kStatic, "Files Remaining:", 5, 24, 135, 8,
     kAlignRight},
    {CopyProgressIds::kLeft, ControlKind::kStatic, "200", 143, 24, 20, 8, kAlignRight},
    {CopyProgressIds::kBar, ControlKind::kUserButton, "", 12, 6, 257, 14, 0},
    {CopyProgressIds::kCancel, ControlKind::kPushButton, "Cancel", 203, 25, 41, 14, kDefault},
};

// Progress of an uninstallation.
constexpr ControlTemplate kRemoval[] = {
    {kNoControlId, ControlKind::kStatic, "Removing:", 5, 42, 55, 8, kAlignRight},
    {RemovalIds::kRemoving, ControlKind::kStatic, "", 61, 42, 211, 8, kAlignLeft},
    {RemovalIds::kBar, ControlKind::kUserButton, "", 12, 6, 257, 14, 0},
    {RemovalIds::kCancel, ControlKind::kPushButton, "Cancel", 120, 25, 41, 14, 0},
};

// Overwrite question.
constexpr ControlTemplate kOverwrite[] = {
    {OverwriteIds::kQuestion, ControlKind::kStatic,
     "File %s already exists.  Do you want to overwrite it ?", 10, 20, 242, 38, kWrap},
    {OverwriteIds::kYes, ControlKind::kPushButton, "Yes", 8, 2, 58, 13, kDefault},
    {OverwriteIds::kYesToAll, ControlKind::kPushButton, "~Yes to all", 68, 2, 58, 13, 0},
    {OverwriteIds::kNo, ControlKind::kPushButton, "No", 128, 2, 58, 13, 0},
    {OverwriteIds::kNoToAll, ControlKind::kPushButton, "~No to all", 188, 2, 58, 13, 0},
};

// The control arrays must stand above this table because its rows name them. Heights count up from
// the bottom edge: in the disk prompt, 100 units high, the heading at y 79 with height 16 reaches
// up to 95, just under the top, while the buttons at y 5 sit at the foot. A new dialog needs a row
// here as well as its array; without the row, FindDialogTemplate returns null for it. The order of
// the rows does not matter as long as their ids differ.
constexpr DialogTemplate kDialogs[] = {
    {DiskPromptIds::kDialog, "Install", 128, 51, 215, 100, true, kDiskPrompt},
    {DestinationIds::kDialog, "Install", 121, 12, 150, 158, true, kDestination},
    {WorkplaceIds::kDialog, "Install", 100, 40, 160, 50, true, kWorkplace},
    {DriveProblemIds::kDialog, "Drive Problem", 75, 61, 250, 98, true, kDriveProblem},
    {ComponentsIds::kDialog, "Install", 21, 13, 339, 154, false, kComponents},
    {CopyProgressIds::kDialog, "Install", 81, 82, 281, 62, true, kProgress},
    {RemovalIds::kDialog, "Uninstall", 81, 82, 281, 62, true, kRemoval},
    {OverwriteIds::kDialog, "Install", 12, 29, 262, 64, true, kOverwrite},
};

// Response files find a dialog by its id alone.
constexpr bool IdsAreUnique() {
  // Compares each pair of rows once. With the eight rows above that is 7 + 6 + ... + 1 = 28
  // comparisons, made by the compiler for the assertion below, so they cost the running program
  // nothing.
  for (std::size_t i = 0; i < std::size(kDialogs); ++i) {
    // Starting at i + 1 keeps a row from being compared with itself, which would report a
    // duplicate at once. For the last row, i = 7, j starts at 8 and the body is not entered.
    for (std::size_t j = i + 1; j < std::size(kDialogs); ++j) {
      // Only dialog ids are compared. Control ids may repeat within a dialog, as kNoControlId does
      // for the two plain captions of the copy progress.
      if (kDialogs[i].id == kDialogs[j].id) return false;
    }
  }
  return true;
}
// Stops the build when two rows share an id. Without it the program would still compile, and the
// lookup would return the earlier row and leave the later dialog out of reach. The table has to
// stay constexpr for this check to compile.
static_assert(IdsAreUnique());

}  // namespace

// The result points into a table with static storage, so it stays valid for the whole run and the
// caller must not free it. An id without a row gives null, which a caller has to test before use.
const DialogTemplate* FindDialogTemplate(std::uint16_t id) {
  // The row is bound by reference because its address is returned; a copy would be gone once the
  // function returns.
  for (const DialogTemplate& d : kDialogs) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

}  // namespace varno
