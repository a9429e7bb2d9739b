// The disk prompt and the verification question.

#include "media/disk_prompt.h"

#include <cstdint>
#include <string>

#include "resources/dialog_ids.h"
#include "resources/resources.h"
#include "resources/string_ids.h"
#include "script/script_model.h"
#include "session/message_text.h"
#include "session/messages.h"
#include "session/session.h"

namespace varno {
namespace {

constexpr std::size_t kVerifyCaptionBytes = 40;
constexpr std::size_t kVerifyTextBytes = 200;

// The disk record of file entry `entry`, or null (no model, or a disk
// number that names no record).
const DiskRecord* DiskOfEntry(const ScriptModel* model, int entry) {
  if (model == nullptr) return nullptr;
  const auto entries = model->FileEntries();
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
  explicit DiskPromptDialog(Session& session) : session_(session) {}

  MResult Handle(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2) override {
    WindowSystem& ui = session_.ui;
    switch (msg) {
      case WM_INITDLG: {
        const auto& request = *reinterpret_cast<const DiskRequest*>(mp2);
        const int entry = request.entry;
        if (!request.lookedFor.empty())
          ui.SetDialogNote(dialog, "looking for " + std::string(request.lookedFor));
        std::string label, defaultPlace;
        if (const DiskRecord* disk = DiskOfEntry(session_.script.get(), entry)) {
          label = session_.script->GetPoolString(disk->label);
          defaultPlace = session_.script->GetPoolString(disk->path);
        }
        ui.SetWindowText(ui.ControlOf(dialog, DiskPromptIds::kDiskLabel), label);
        const Hwnd place = ui.ControlOf(dialog, DiskPromptIds::kPlaceField);
        ui.SetTextLimit(place, kDiskPromptEntryLimit);
        ui.SetWindowText(place, session_.sourceDirectory.empty() ? defaultPlace
                                                                 : session_.sourceDirectory);
        CenterDialog(session_.ui, dialog);
        ui.SetFocus(place);
        return 0;
      }
      case WM_COMMAND:
        if (LowWord(mp1) == DiskPromptIds::kContinue) {
          std::string typed = ui.WindowText(ui.ControlOf(dialog, DiskPromptIds::kPlaceField));
          if (typed.size() > kSourceLocationLength) typed.resize(kSourceLocationLength);
          session_.sourceDirectory = typed;
          if (session_.script) session_.script->StoreSourcePath(typed);
          ui.DismissDialog(dialog, 1);
        } else if (LowWord(mp1) == DiskPromptIds::kCancel) {
          session_.copy.cancelled = ConfirmExit(session_, dialog) == 1;
          if (session_.copy.cancelled) ui.DismissDialog(dialog, 0);
        }
        return 0;
      default:
        return ui.DefaultProc(dialog, msg, mp1, mp2);
    }
  }

 private:
  Session& session_;
};

}  // namespace

int AskForDisk(Session& session, Hwnd repaint, int entry, std::string_view lookedFor) {
  // A drive given several disks takes the next, as if it were typed.
  if (const DiskRecord* disk = DiskOfEntry(session.script.get(), entry)) {
    std::string next = session.diskChanger.TakeNext(session.script->GetPoolString(disk->path));
    if (!next.empty()) {
      if (next.size() > kSourceLocationLength) next.resize(kSourceLocationLength);
      session.sourceDirectory = next;
      session.script->StoreSourcePath(next);
      return 1;
    }
  }
  const DialogTemplate* tmpl = FindDialogTemplate(DiskPromptIds::kDialog);
  if (tmpl == nullptr) return 0;
  DiskPromptDialog proc(session);
  DiskRequest request{static_cast<std::int16_t>(entry), lookedFor};
  const int result = session.ui.RunDialog(session.mainClient, *tmpl, proc, &request);
  if (repaint != 0 && session.ui.IsWindow(repaint)) {
    session.ui.InvalidateWindow(repaint);
    session.ui.UpdateWindow(repaint);
  }
  return result == 1 ? 1 : 0;
}

int VerifyDiskInDrive(Session& session, Hwnd owner, int entry) {
  std::string label;
  if (const DiskRecord* disk = DiskOfEntry(session.script.get(), entry))
    label = session.script->GetPoolString(disk->label);
  // %s is the disk's label, %c the first character of the source location
  // (a host path names no drive letter: the whole directory reads better).
  // Both are put in in one pass over the format, so that neither is read as
  // a format itself.
  const std::string& where = session.sourceDirectory;
  const std::string drive = where.empty() ? std::string()
                            : where[0] == '/' ? where
                                              : where.substr(0, 1);
  const std::string_view format = StringOrEmpty(kStringVerifyDisk);
  std::string text;
  bool labelDone = false, driveDone = false;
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
  return session.ui.MessageBox(owner, box) == MBID_OK ? 1 : 0;
}

}  // namespace varno
