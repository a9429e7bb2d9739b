// Desktop objects: the question whether to create them (dialog 300) and
// their creation at the end of the run. Each [progman] group becomes a
// folder on the desktop, known by the identity <title>; each copied file
// entry whose flags name the group (I and the group key's first character)
// becomes a program object in it.

#ifndef VARNO_DESKTOP_WORKPLACE_H_
#define VARNO_DESKTOP_WORKPLACE_H_

#include <memory>
#include <string>
#include <string_view>

#include "script/install_selection.h"
#include "session/ui_context.h"

namespace varno {

class DesktopObjectStore;
class Host;
class InstallLog;
class ScriptModel;

// What the question of dialog 300 reads and changes: where it is shown and
// its title, the script, the main window's selection pointer (the record
// while the dialog runs), and the request that a Yes leaves.
struct WorkplaceQuestion {
  UiContext ui;
  const ScriptModel* script = nullptr;
  InstallSelection*& shownSelection;
  std::unique_ptr<InstallSelection>& request;
};

// What the creation of the objects uses of a run: the host, the script
// (none before one is loaded), the home location that entries' directories
// are found from, the code page of the texts, the log each object written
// is noted in (none without a record), and the store the objects go to
// (null: the user's desktop).
struct WorkplaceObjectsContext {
  Host& host;
  const ScriptModel* script = nullptr;
  std::string_view homeLocation;
  const CodePage* codePage = &CodePage::Default();
  InstallLog* log = nullptr;
  DesktopObjectStore* store = nullptr;
};

// Limits of the objects' texts, in characters.
inline constexpr std::size_t kMaxFolderSetupLength = 255;
inline constexpr std::size_t kMaxProgramSetupLength = 511;
inline constexpr std::size_t kMaxObjectTitleLength = 79;
inline constexpr std::size_t kMaxFolderTitleLength = 77;  // so that <title> fits 79

// Runs dialog 300 with `selection`. Returns 1 on Yes (a copy of the record
// is then the question's request), 0 on No.
int RunWorkplacePhase(const WorkplaceQuestion& question, InstallSelection& selection);

// Creates the folder and program objects of every [progman] group, in the
// context's store. Its result (that of the last group) is not used.
int CreateWorkplaceObjects(const WorkplaceObjectsContext& run, InstallSelection& selection);
int CreateWorkplaceObjects(const WorkplaceObjectsContext& run, InstallSelection& selection,
                           DesktopObjectStore& store);

// Narrows the component list to the file entries whose flags hold I (either
// case); nextPosition becomes 0 and entryCount their number.
void SelectObjectEntries(const ScriptModel* model, InstallSelection* selection);

// 1 when the group has no entry and nothing was created; 0 otherwise (also
// when its folder could not be created).
int CreateGroupObjects(const WorkplaceObjectsContext& run, DesktopObjectStore& store,
                       const InstallSelection& selection, const std::string& folderTitle,
                       char groupKey);

// 1 when the folder `folderTitle` was created (or replaced) on the desktop.
int CreateFolderObject(const WorkplaceObjectsContext& run, DesktopObjectStore& store,
                       const std::string& folderTitle);

// The setup strings. `destination` and `entryDirectory` end with a
// backslash.
std::string FolderSetupString(std::string_view destination, std::string_view folderTitle);
std::string ProgramSetupString(bool windowsProgram, std::string_view entryDirectory,
                               std::string_view fileName);

}  // namespace varno

#endif  // VARNO_DESKTOP_WORKPLACE_H_
