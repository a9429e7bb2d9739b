/*
 * Asks whether desktop objects are wanted and later creates them, in two separate steps joined by
 * an InstallSelection. The dialog narrows the selection to entries flagged for objects and, on
 * Yes, leaves a copy of it as the request. Creation walks the script's program groups, makes a
 * folder for each group that has a matching entry, then puts one program object per matching entry
 * into it. The folder must come first, since the programs name its identity as their location.
 * What the store writes is noted in the log after each creation attempt.
 */
#include "desktop/workplace.h"

#include <algorithm>
#include <array>
#include <memory>

#include "host/file_utils.h"
#include "resources/dialog_ids.h"
#include "resources/resources.h"
#include "script/install_log.h"
#include "script/script_model.h"
#include "session/messages.h"
#include "stores/desktop_store.h"
#include "transfer/copy_engine.h"

namespace varno {
namespace {

// The question's own message: the user accepted.
constexpr std::uint32_t UM_ACCEPTOBJECTS = WM_USER + 2;

// Works directly on the caller's selection record while the dialog runs and publishes it through
// shownSelection. The question is held by reference and must outlive the dialog.
class WorkplaceDialog : public WindowProcedure {
 public:
  explicit WorkplaceDialog(const WorkplaceQuestion& question) : question_(question) {}

  MResult Handle(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2) override {
    WindowSystem& ui = question_.ui.ui;
    switch (msg) {
      case WM_INITDLG: {
        auto* record = reinterpret_cast<InstallSelection*>(mp2);
        // An earlier request is dropped at the start, so that after a No there is none.
        question_.request.reset();
        SetDialogTitle(question_.ui, dialog);
        // This changes the caller's record itself, so it stays narrowed whatever the answer is. It
        // must come before the record is published and later copied.
        SelectObjectEntries(question_.script, record);
        question_.shownSelection = record;
        PlaceDialog(ui, dialog);
        return 0;
      }
      case WM_COMMAND:
        if (LowWord(mp1) == WorkplaceIds::kYes) {
          // Yes is handled in a message of its own, posted to the dialog, so
          // that the button press has been painted before the dialog ends.
          ui.Post(dialog, UM_ACCEPTOBJECTS);
          return 0;
        }
        if (LowWord(mp1) == WorkplaceIds::kNo) {
          ui.DismissDialog(dialog, 0);
          return 0;
        }
        break;
      case UM_ACCEPTOBJECTS:
        ui.InvalidateWindow(dialog);
        ui.UpdateWindow(dialog);
        if (question_.shownSelection != nullptr) {
          // A copy is kept because the request is used after the dialog, when the caller's record
          // may be gone or changed.
          question_.request = std::make_unique<InstallSelection>(*question_.shownSelection);
        }
        ui.DismissDialog(dialog, 1);
        return 0;
      case WM_DESTROY:
        // The pointer is cleared with the dialog so that it does not go on naming a record the
        // caller owns.
        question_.shownSelection = nullptr;
        break;
      default:
        break;
    }
    return ui.DefaultProc(dialog, msg, mp1, mp2);
  }

 private:
  const WorkplaceQuestion& question_;
};

// Returns null for a negative index, including the -1 that ends a component list, and for one past
// the last entry. The result points into the model's own entries and is valid only as long as they
// are.
const FileEntry* EntryAt(const ScriptModel& model, int index) {
  auto entries = model.FileEntries();
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return nullptr;
  return &entries[static_cast<std::size_t>(index)];
}

bool IsLetterI(char c) { return c == 'I' || c == 'i'; }

// The position just after the first I (either case) that `key` follows, or
// npos.
std::size_t FindGroupFlag(std::string_view flags, char key) {
  // The loop stops one short of the end so that a character always follows the I. The key is
  // compared with its case: in "XIGW" the key G is found at 2 and the result is 3, the position of
  // the W. The result may equal the length of the flags.
  for (std::size_t i = 0; i + 1 < flags.size(); ++i) {
    if (IsLetterI(flags[i]) && flags[i + 1] == key) return i + 2;
  }
  return std::string_view::npos;
}

}  // namespace

// The destination is joined to the icon's name as it stands, hence the backslash it must end with.
// The bracketed title is the identity that CreateGroupObjects later gives as the programs'
// location, so the two spellings must stay the same.
std::string FolderSetupString(std::string_view destination, std::string_view folderTitle) {
  std::string setup = "OPEN=ICON;ICONVIEW=FLOWED;ICONFILE=";
  setup += destination;
  setup += "QVFOLD.ICO;OBJECTID=<";
  setup += folderTitle;
  setup += ">";
  return setup;
}

// The directory goes in twice, as part of the program's path and as its startup directory, and so
// counts twice towards the length limit.
std::string ProgramSetupString(bool windowsProgram, std::string_view entryDirectory,
                               std::string_view fileName) {
  std::string setup = windowsProgram ? "PROGTYPE=WIN;NOAUTOCLOSE=NO;EXENAME="
                                     : "PROGTYPE=PM;NOAUTOCLOSE=NO;EXENAME=";
  setup += entryDirectory;
  setup += fileName;
  setup += ";STARTUPDIR=";
  setup += entryDirectory;
  return setup;
}

// Without the dialog template the answer is 0, and neither the selection nor an earlier request is
// touched. Results other than 1, such as a failed dialog, count as No.
int RunWorkplacePhase(const WorkplaceQuestion& question, InstallSelection& selection) {
  const DialogTemplate* dialog = FindDialogTemplate(WorkplaceIds::kDialog);
  if (dialog == nullptr) return 0;
  WorkplaceDialog procedure(question);
  int result = question.ui.ui.RunDialog(question.ui.owner, *dialog, procedure, &selection);
  return result == 1 ? 1 : 0;
}

void SelectObjectEntries(const ScriptModel* model, InstallSelection* selection) {
  if (model == nullptr || selection == nullptr) return;
  // The new list is built apart and filled with -1, so it stays terminated wherever it ends. If 4,
  // 7, 9 are listed and only 4 and 9 hold an I, the result is 4, 9, -1 with an entryCount of 2.
  std::array<std::int16_t, kMaxComponents> narrowed;
  narrowed.fill(-1);
  int count = 0;
  for (int position = 0; position < kMaxComponents; ++position) {
    int index = selection->componentList[static_cast<std::size_t>(position)];
    // The first -1 ends the list, while an index without an entry is only passed over.
    if (index == -1) break;
    const FileEntry* entry = EntryAt(*model, index);
    if (entry == nullptr) continue;
    std::string_view flags = model->PoolView(entry->flags);
    if (flags.find_first_of("Ii") != std::string_view::npos) {
      narrowed[static_cast<std::size_t>(count++)] = static_cast<std::int16_t>(index);
    }
  }
  selection->componentList = narrowed;
  selection->nextPosition = 0;
  selection->entryCount = static_cast<std::int16_t>(count);
}

// Notes in the run's log what the store wrote for the last object.
void NoteWritten(const WorkplaceObjectsContext& run, DesktopObjectStore& store) {
  for (const DesktopWrite& written : store.TakeWritten()) {
    InstallEvent event;
    event.kind = written.folder ? InstallEvent::Kind::kDesktopFolder
                                : InstallEvent::Kind::kDesktopFile;
    event.path = written.hostPath;
    if (run.log) run.log->Note(event);
  }
}

int CreateFolderObject(const WorkplaceObjectsContext& run, DesktopObjectStore& store,
                       const std::string& folderTitle) {
  // A longer title would not fit the folder's identity; a cut one could
  // name another product's folder.
  if (folderTitle.size() > kMaxFolderTitleLength) return 0;
  std::string destination = GetDestinationDirectory(run.script);
  EnsureTrailingBackslash(destination);
  std::string setup = FolderSetupString(destination, folderTitle);
  // Without the folder the group gets no programs either, as the caller gives up on a 0.
  if (setup.size() > kMaxFolderSetupLength) return 0;
  const bool created =
      store.CreateObject("WPFolder", folderTitle, setup, "<WP_DESKTOP>", kCreateReplaceIfExists) != 0;
  // Noted even when the creation failed, so that whatever the store reports as written is still in
  // the log.
  NoteWritten(run, store);
  return created ? 1 : 0;
}

int CreateGroupObjects(const WorkplaceObjectsContext& run, DesktopObjectStore& store,
                       const InstallSelection& selection, const std::string& folderTitle,
                       char groupKey) {
  const ScriptModel& model = *run.script;
  int count = std::clamp<int>(selection.entryCount, 0, kMaxComponents);

  // A first pass looks for a matching entry, so that a group without one does not leave an empty
  // folder on the desktop.
  bool any = false;
  for (int position = 0; position < count && !any; ++position) {
    const FileEntry* entry = EntryAt(model, selection.componentList[static_cast<std::size_t>(position)]);
    any = entry != nullptr &&
          FindGroupFlag(model.PoolView(entry->flags), groupKey) != std::string_view::npos;
  }
  if (!any) return 1;

  if (!CreateFolderObject(run, store, folderTitle)) return 0;
  // This is the identity FolderSetupString gave the folder, by which the store can place the
  // programs in it.
  const std::string location = "<" + folderTitle + ">";

  for (int position = 0; position < count; ++position) {
    int index = selection.componentList[static_cast<std::size_t>(position)];
    if (index == -1) break;
    const FileEntry* entry = EntryAt(model, index);
    if (entry == nullptr) continue;
    std::string flags = model.GetPoolString(entry->flags);
    std::size_t after = FindGroupFlag(flags, groupKey);
    if (after == std::string::npos) continue;
    // The character after the key tells the program type: with key G, "IGw" is a Windows program
    // and "IG" is not. The bounds test is needed because the key may be the last character.
    bool windows = after < flags.size() && UpperChar(flags[after]) == 'W';

    std::string directory = EntryDestinationDirectory(run.host, model, run.homeLocation, index);
    EnsureTrailingBackslash(directory);
    std::string setup = ProgramSetupString(windows, directory, model.GetPoolString(entry->file));
    // A cut setup string would start another file; such an object is left
    // out, as an object that cannot be created is.
    if (setup.size() > kMaxProgramSetupLength) continue;
    std::string title = model.GetPoolString(entry->title);
    // A long title can be cut because it is part of neither the setup string nor the location, so
    // the object still starts the right program.
    if (title.size() > kMaxObjectTitleLength) title.resize(kMaxObjectTitleLength);
    // The result is not looked at: one object that cannot be created does not keep the others from
    // being tried.
    store.CreateObject("WPProgram", title, setup, location, kCreateReplaceIfExists);
    NoteWritten(run, store);
  }
  return 0;
}

int CreateWorkplaceObjects(const WorkplaceObjectsContext& run, InstallSelection& selection,
                           DesktopObjectStore& store) {
  const ScriptModel* model = run.script;
  if (model == nullptr) return 0;
  int result = 0;
  // A group that fails does not stop the next ones; each overwrites the result of the one before.
  for (const ProgramGroupRecord& group : model->ProgramGroups()) {
    std::string title = model->GetPoolString(group.title);
    std::string key = model->GetPoolString(group.key);
    // A group without a key links no entry.
    if (key.empty()) {
      result = 1;
      continue;
    }
    // Only the first character of the key takes part in the match, and the empty test above
    // guarantees that there is one.
    result = CreateGroupObjects(run, store, selection, title, key[0]);
  }
  return result;
}

// A store given in the context is used as it is; otherwise one for the user's desktop is made that
// lasts for this call. The code page is dereferenced only in that second case and must then not be
// null.
int CreateWorkplaceObjects(const WorkplaceObjectsContext& run, InstallSelection& selection) {
  if (run.store) return CreateWorkplaceObjects(run, selection, *run.store);
  XdgDesktopStore store(run.host, XdgDirectories::FromEnvironment(), *run.codePage);
  return CreateWorkplaceObjects(run, selection, store);
}

}  // namespace varno
