// The ids of the installer's dialogs and of their controls: the one table
// that the templates (dialog_templates.cc), the phases that run the dialogs
// and the tests that drive them all name. A dialog's template is built from
// these names, so a template and the phase that runs it agree by
// construction, and a name that goes away or is misspelt stops the build.
//
// The numbers are part of what users see: response files and varno-response(5)
// name dialogs and controls by them. Never renumber one.

#ifndef VARNO_RESOURCES_DIALOG_IDS_H_
#define VARNO_RESOURCES_DIALOG_IDS_H_

#include <cstdint>

namespace varno {

// Every dialog's first push button (its default) has id 1, the one that
// leaves it without going on has id 2.
inline constexpr std::uint16_t kFirstButtonId = 1;

struct DiskPromptIds {
  static constexpr std::uint16_t kDialog = 100;
  static constexpr std::uint16_t kHeading = 1000;
  static constexpr std::uint16_t kDiskLabel = 2000;  // the name of the disk asked for
  static constexpr std::uint16_t kAdvice = 3000;
  static constexpr std::uint16_t kPlaceCaption = 5000;
  static constexpr std::uint16_t kPlaceField = 100;  // a drive, directory or image
  static constexpr std::uint16_t kContinue = 1;
  static constexpr std::uint16_t kCancel = 2;
};

struct DestinationIds {
  static constexpr std::uint16_t kDialog = 200;
  static constexpr std::uint16_t kExplanation = 1000;
  static constexpr std::uint16_t kPathField = 100;
  static constexpr std::uint16_t kContinue = 1;
  static constexpr std::uint16_t kCancel = 2;
};

struct WorkplaceIds {
  static constexpr std::uint16_t kDialog = 300;
  static constexpr std::uint16_t kQuestion = 1000;
  static constexpr std::uint16_t kYes = 1;
  static constexpr std::uint16_t kNo = 2;
};

struct DriveProblemIds {
  static constexpr std::uint16_t kDialog = 500;
  static constexpr std::uint16_t kHeading = 101;
  // The static that reads "A:\". The advice below it carries the same id,
  // as the dialog always had; the drive comes first, so ControlOf finds it.
  static constexpr std::uint16_t kDrive = 100;
  static constexpr std::uint16_t kCannotAccess = 102;
  static constexpr std::uint16_t kAccessAdvice = 100;
  static constexpr std::uint16_t kTryAgain = 1;
  static constexpr std::uint16_t kExitInstallation = 2;
};

struct ComponentsIds {
  static constexpr std::uint16_t kDialog = 700;
  static constexpr std::uint16_t kHeading = 1000;
  static constexpr std::uint16_t kSelectAll = 3;
  static constexpr std::uint16_t kDeselectAll = 4;
  static constexpr std::uint16_t kList = 100;
  static constexpr std::uint16_t kHint = 120;
  static constexpr std::uint16_t kSpaceFrame = 701;
  static constexpr std::uint16_t kNeeded = 4000;
  static constexpr std::uint16_t kAvailable = 5000;
  static constexpr std::uint16_t kRemaining = 6000;
  static constexpr std::uint16_t kDescriptionCaption = 101;
  static constexpr std::uint16_t kDescription = 3000;
  static constexpr std::uint16_t kDescriptionFrame = 702;
  static constexpr std::uint16_t kInstall = 1;
  static constexpr std::uint16_t kCancel = 2;
};

struct CopyProgressIds {
  static constexpr std::uint16_t kDialog = 800;
  static constexpr std::uint16_t kSource = 116;
  static constexpr std::uint16_t kDestination = 115;
  static constexpr std::uint16_t kCopiedCaption = 120;
  static constexpr std::uint16_t kCopied = 124;
  static constexpr std::uint16_t kLeftCaption = 122;
  static constexpr std::uint16_t kLeft = 121;
  static constexpr std::uint16_t kBar = 1000;
  static constexpr std::uint16_t kCancel = 2;
};

struct RemovalIds {
  static constexpr std::uint16_t kDialog = 810;
  static constexpr std::uint16_t kRemoving = 116;
  static constexpr std::uint16_t kBar = 1000;
  static constexpr std::uint16_t kCancel = 2;
};

struct OverwriteIds {
  static constexpr std::uint16_t kDialog = 5000;
  static constexpr std::uint16_t kQuestion = 100;
  static constexpr std::uint16_t kYes = 1;
  static constexpr std::uint16_t kNo = 2;
  static constexpr std::uint16_t kYesToAll = 3;
  static constexpr std::uint16_t kNoToAll = 4;
};

}  // namespace varno

#endif  // VARNO_RESOURCES_DIALOG_IDS_H_
