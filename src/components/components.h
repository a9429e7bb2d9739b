// The components phase: dialog 700, where the user chooses which offered
// file entries to install while the dialog accounts for disk space.

#ifndef VARNO_COMPONENTS_COMPONENTS_H_
#define VARNO_COMPONENTS_COMPONENTS_H_

#include <cstdint>

#include "script/install_selection.h"
#include "session/given_answers.h"
#include "session/messages.h"
#include "session/ui_context.h"
#include "window/window_system.h"

namespace varno {

class Host;
class RunReport;
class ScriptModel;

// What the components phase reads and changes of a run: where the dialog
// is shown and its title, the script (none before one is loaded), the host
// whose free space is counted, the command line's answers (the components
// it names, who answers, and the refusal set when they do not fit), the
// exit question, the main window's selection pointer (the record while the
// dialog runs), and where the choice is reported (none without a report).
struct ComponentsContext {
  UiContext ui;
  const ScriptModel* script = nullptr;
  Host& host;
  GivenAnswers& answers;
  ExitQuestion exit;
  InstallSelection*& shownSelection;
  RunReport* report = nullptr;
};

// Resets `record` and fills its free space (of the destination's drive),
// the bytes the required entries need, and the offered entries with their
// sizes. Entries with flags D beyond the list's 801 places are not
// offered. Returns 0 when given no record, else 1.
int PrepareSelection(const ScriptModel* script, Host& host, InstallSelection* record);

// Whether the components the command line names are components the
// dialog will show: 1, or 0 with the run's refusal set (before anything
// is asked or made). 1 when none are named.
int CheckGivenComponents(const ComponentsContext& run);

// Runs dialog 700 with `record`. 1 on Install, 0 when the user left.
int RunComponentsPhase(const ComponentsContext& run, InstallSelection& record);

// The steps of the dialog, on the dialog's window `dialog`:

// Fills the list box and the three space texts from the record.
void FillComponentList(const ComponentsContext& run, Hwnd dialog, InstallSelection& record);
// Marks `chosen` from the list's selection and shows Needed and Remaining.
// 0 when no line is selected, 2 when all are, else 1.
int UpdateSelection(const ComponentsContext& run, Hwnd dialog, InstallSelection& record);
// Whether the selection may be installed: it fits, or the user goes on
// anyway. On acceptance `neededBytes` holds the required and selected
// bytes.
bool CheckSpaceOnInstall(const ComponentsContext& run, Hwnd dialog, InstallSelection* record);
// "Size of installation files exceed the available disk space. Continue ?"
int ConfirmLowSpace(const ComponentsContext& run, Hwnd dialog);
// Writes `kilobytes` into the number of the space text `id`.
void SetKilobyteField(const ComponentsContext& run, Hwnd dialog, std::uint16_t id,
                      std::int64_t kilobytes);
// Paints one owner-drawn line and shows its entry's description.
void DrawComponentItem(const ComponentsContext& run, Hwnd dialog, const OwnerItem& item,
                       const InstallSelection& record);
// Shows the component description of the entry at `position` of the
// record's list in text 3000 (empty for a position holding -1).
void ShowComponentDescription(const ComponentsContext& run, Hwnd dialog,
                              const InstallSelection& record, int position);

}  // namespace varno

#endif  // VARNO_COMPONENTS_COMPONENTS_H_
