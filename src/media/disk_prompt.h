// Asking for a source disk: the disk prompt (dialog 100), where the user
// reads which disk is needed and types where it is, and the verification
// question (message 60), which asks the user to confirm that the disk is in
// the drive before the same place is tried again. A disk is recognised only
// by the file the copy looks for, never by a label or a marker file.

#ifndef VARNO_MEDIA_DISK_PROMPT_H_
#define VARNO_MEDIA_DISK_PROMPT_H_

#include <string>
#include <string_view>

#include "session/messages.h"
#include "session/ui_context.h"
#include "window/window_system.h"

namespace varno {

class DiskChanger;
class ScriptModel;

// What the disk prompts read and change of a run: the owner of the prompt
// (the main window), the script (the disks' labels and places; a typed
// place is stored in it; none before one is loaded), the current source
// location, the further disks of drives given several times, the exit
// question asked on Cancel, and the copy's cancel flag, set when the user
// leaves.
struct DiskPromptContext {
  UiContext ui;
  ScriptModel* script = nullptr;
  std::string& sourceLocation;
  DiskChanger& diskChanger;
  ExitQuestion exit;
  bool& cancelled;
};

// The longest source location the disk prompt stores, and the entry field's
// limit.
inline constexpr int kSourceLocationLength = 199;
inline constexpr int kDiskPromptEntryLimit = 127;

// Shows the disk prompt for the disk of file entry `entry`, then repaints
// `repaint` (the copy dialog). Returns 1 on Continue (the typed place is
// then the source location and the model's stored source path), 0 when the
// user confirmed leaving (the copy state is then cancelled). `lookedFor`, the path
// of the file that was not found, becomes the dialog's note.
int AskForDisk(const DiskPromptContext& run, Hwnd repaint, int entry,
               std::string_view lookedFor = {});

// Message 60 for the disk of file entry `entry`: 1 for OK, 0 for Cancel.
int VerifyDiskInDrive(const DiskPromptContext& run, Hwnd owner, int entry);

}  // namespace varno

#endif  // VARNO_MEDIA_DISK_PROMPT_H_
