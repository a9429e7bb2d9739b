// The disk prompt and the verification question.

#include "media/disk_prompt.h"

#include <cstdint>
#include <string>

#include "resources/dialog_ids.h"
#include "resources/resources.h"
#include "resources/string_ids.h"
#include "script/script_model.h"
#include "session/disk_changer.h"
#include "session/message_text.h"
#include "session/messages.h"

namespace varno {
namespace {

constexpr std::size_t kVerifyCaptionBytes = 40;
constexpr std::size_t kVerifyTextBytes = 200;

// The disk record of file entry `entry`, or null (no model, or a disk
// number that names no record).
const DiskRecord* DiskOfEntry(const ScriptModel* model, int entry) {
  if (model == nullptr) return nullptr;
  const auto entries = model->FileEntries();
  // An entry number out of range also gives null, which the callers take as a disk without label
  // or place.
  if (entry < 0 || entry >= static_cast<int>(entries.size())) return nullptr;
  const auto disks = model->Disks();
  const int disk = entries[entry].disk;
  if (disk < 0 || disk >= static_cast<int>(disks.size())) return nullptr;
  return &disks[disk];
}

// The disk prompt's creation parameter.
struct DiskRequest {
  std::int16_t entry = 0;
  std::string_view lookedFor;
};

class DiskPromptDialog : public WindowProcedure {
 public:
  explicit DiskPromptDialog(const DiskPromptContext& run) : run_(run) {}

  MResult Handle(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2) override {
    WindowSystem& ui = run_.ui.ui;
    switch (msg) {
      case WM_INITDLG: {
        // The address of AskForDisk's local request, passed through RunDialog. It and the text
        // that lookedFor views are borrowed, so neither may be kept after the dialog ends.
        const auto& request = *reinterpret_cast<const DiskRequest*>(mp2);
        const int entry = request.entry;
        if (!request.lookedFor.empty())
          ui.SetDialogNote(dialog, "looking for " + std::string(request.lookedFor));
        std::string label, defaultPlace;
        if (const DiskRecord* disk = DiskOfEntry(run_.script, entry)) {
          label = run_.script->GetPoolString(disk->label);
          defaultPlace = run_.script->GetPoolString(disk->path);
        }
        ui.SetWindowText(ui.ControlOf(dialog, DiskPromptIds::kDiskLabel), label);
        const Hwnd place = ui.ControlOf(dialog, DiskPromptIds::kPlaceField);
        // The field takes 127, less than the 199 at which Continue and the disk changer's path cut
        // a place before storing it.
        ui.SetTextLimit(place, kDiskPromptEntryLimit);
        ui.SetWindowText(place, run_.sourceLocation.empty() ? defaultPlace : run_.sourceLocation);
        CenterDialog(ui, dialog);
        ui.SetFocus(place);
        return 0;
      }
      case WM_COMMAND:
        if (LowWord(mp1) == DiskPromptIds::kContinue) {
          std::string typed = ui.WindowText(ui.ControlOf(dialog, DiskPromptIds::kPlaceField));
          if (typed.size() > kSourceLocationLength) typed.resize(kSourceLocationLength);
          run_.sourceLocation = typed;
          if (run_.script) run_.script->StoreSourcePath(typed);
          ui.DismissDialog(dialog, 1);
        } else if (LowWord(mp1) == DiskPromptIds::kCancel) {
          // Written on either answer: a refused exit sets the flag to false and leaves the dialog
          // open for another try.
          run_.cancelled = ConfirmExit(ui, dialog, run_.exit) == 1;
          if (run_.cancelled) ui.DismissDialog(dialog, 0);
        }
        return 0;
      default:
        return ui.DefaultProc(dialog, msg, mp1, mp2);
    }
  }

 private:
  const DiskPromptContext& run_;
};

}  // namespace

// Tries the disk changer first; when that has a place, no dialog appears and `repaint` is left
// alone. Otherwise the dialog's Continue stores the typed place in the same two spots.
int AskForDisk(const DiskPromptContext& run, Hwnd repaint, int entry, std::string_view lookedFor) {
  // A drive given several disks takes the next, as if it were typed.
  if (const DiskRecord* disk = DiskOfEntry(run.script, entry)) {
    std::string next = run.diskChanger.TakeNext(run.script->GetPoolString(disk->path));
    if (!next.empty()) {
      if (next.size() > kSourceLocationLength) next.resize(kSourceLocationLength);
      run.sourceLocation = next;
      // Needs no null test, as DiskOfEntry finds a record only when there is a script.
      run.script->StoreSourcePath(next);
      return 1;
    }
  }
  const DialogTemplate* tmpl = FindDialogTemplate(DiskPromptIds::kDialog);
  // Answers 0 as leaving does, but without touching the cancel flag.
  if (tmpl == nullptr) return 0;
  DiskPromptDialog proc(run);
  DiskRequest request{static_cast<std::int16_t>(entry), lookedFor};
  WindowSystem& ui = run.ui.ui;
  const int result = ui.RunDialog(run.ui.owner, *tmpl, proc, &request);
  // The window may be absent (0) or may have been destroyed while the prompt was up; both skip the
  // repaint.
  if (repaint != 0 && ui.IsWindow(repaint)) {
    ui.InvalidateWindow(repaint);
    ui.UpdateWindow(repaint);
  }
  return result == 1 ? 1 : 0;
}

int VerifyDiskInDrive(const DiskPromptContext& run, Hwnd owner, int entry) {
  std::string label;
  if (const DiskRecord* disk = DiskOfEntry(run.script, entry))
    label = run.script->GetPoolString(disk->label);
  // %s is the disk's label, %c the first character of the source location
  // (a host path names no drive letter: the whole directory reads better).
  // Both are put in in one pass over the format, so that neither is read as
  // a format itself.
  const std::string& where = run.sourceLocation;
  const std::string drive = where.empty() ? std::string()
                            : where[0] == '/' ? where
                                              : where.substr(0, 1);
  const std::string_view format = StringOrEmpty(kStringVerifyDisk);
  std::string text;
  bool labelDone = false, driveDone = false;
  // Only the format is scanned, not what is put in. With the format "Put %s in %c:", the label
  // "50%c" and drive A, the result is "Put 50%c in A:". A second %s or %c, another percent pair
  // and a lone % at the end are copied as they stand.
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == 's' && !labelDone) {
        text += label;
        labelDone = true;
        ++i;
        continue;
      }
      if (format[i + 1] == 'c' && !driveDone) {
        text += drive;
        driveDone = true;
        ++i;
        continue;
      }
    }
    text += format[i];
  }
  MessageBoxRequest box;
  box.caption = CutToBuffer(StringOrEmpty(kStringInstallation), kVerifyCaptionBytes);
  box.text = CutToBuffer(text, kVerifyTextBytes);
  box.buttons = MessageButtons::kOkCancel;
  box.icon = MessageIcon::kExclamation;
  box.textId = kStringVerifyDisk;
  // Any answer other than OK counts as Cancel.
  return run.ui.ui.MessageBox(owner, box) == MBID_OK ? 1 : 0;
}

}  // namespace varno
