// The copy phase: dialog 800, which copies every required and chosen file
// entry while it shows its progress.

#ifndef VARNO_COPY_DIALOGS_COPY_PHASE_H_
#define VARNO_COPY_DIALOGS_COPY_PHASE_H_

#include <cstdint>
#include <functional>
#include <string>

#include "script/install_selection.h"
#include "session/disk_changer.h"
#include "session/messages.h"
#include "session/run_report.h"
#include "session/ui_context.h"
#include "window/window_system.h"

namespace varno {

class Host;
class ScriptModel;

// What the copy phase reads and changes of the run: the boxes' owner and
// texts (the main window owns them), the host and the script it copies
// with, the places it copies from and to (the disk prompts change the
// source location), the further disks queued for a drive, the exit
// question, the main window's selection pointer, and where the run's
// progress and its last message go.
struct CopyPhaseContext {
  UiContext ui;
  Host& host;
  ScriptModel* script = nullptr;  // null: nothing is copied
  std::string& sourceDirectory;
  const std::string& startDirectory;
  const std::string& homeLocation;
  DiskChanger& diskChanger;
  ExitQuestion exit;
  InstallSelection*& shownSelection;
  RunReport* report = nullptr;
  std::string& lastMessage;
};

// The copy dialog's own messages: mp2 more bytes are done; copy the next
// file entry.
constexpr std::uint32_t UM_PROGRESS = WM_USER + 1;
constexpr std::uint32_t UM_COPYNEXT = WM_USER + 2;

// Runs dialog 800 with `selection`. Returns 1 when everything was copied,
// 0 otherwise (a Cancel or a stop signal also sets the exit question's
// flag). `showComment` shows a comment group of the script as a file entry
// that names one begins (the main window's comment box); without it
// comments are not shown.
int RunCopyPhase(const CopyPhaseContext& run, InstallSelection& selection,
                 const std::function<void(int group)>& showComment = {});

}  // namespace varno

#endif  // VARNO_COPY_DIALOGS_COPY_PHASE_H_
