// Dialog 800: the copy phase as the user sees it, and its driver. The
// dialog posts UM_COPYNEXT to itself once per file entry, so that it stays
// alive between entries; within an entry the copy engine reports to the
// dialog (it is the engine's observer), which shows the progress and serves
// its messages after every block.

#include "copy_dialogs/copy_phase.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <string>

#include "copy_dialogs/overwrite_dialog.h"
#include "copy_dialogs/progress_bar.h"
#include "host/host.h"
#include "media/disk_prompt.h"
#include "media/drive_problem.h"
#include "resources/dialog_ids.h"
#include "resources/resources.h"
#include "resources/string_ids.h"
#include "script/script_model.h"
#include "session/messages.h"
#include "transfer/copy_engine.h"
#include "transfer/copy_list.h"
#include "transfer/copy_observer.h"
#include "transfer/copy_signals.h"
#include "transfer/file_copy.h"
#include "transfer/write_behind.h"

namespace varno {
namespace {

void Repaint(WindowSystem& ui, Hwnd window) {
  if (window == 0) return;
  ui.InvalidateWindow(window);
  ui.UpdateWindow(window);
}

// Paints the progress bar `bar` at once from the record's byte counts.
void DrawProgressBar(WindowSystem& ui, Hwnd bar, const InstallSelection* selection) {
  if (selection == nullptr || selection->neededBytes == 0 || bar == 0) return;
  std::unique_ptr<Painter> painter = ui.GetPainter(bar);
  if (!painter) return;
  const Rect window = ui.WindowRect(bar);
  PaintProgressBar(*painter, Rect{0, 0, window.Width(), window.Height()}, selection->copiedBytes,
                   selection->neededBytes);
}

// Reports an event to the run's listener, when it has one.
void ReportRun(const CopyPhaseContext& run, const RunEvent& event) {
  if (run.report) run.report->Report(event);
}

// The dialog's procedure, and the copy engine's observer while the dialog
// runs. `dialog_` is the dialog while it exists and 0 once it is destroyed
// (a confirmed Cancel destroys it in the middle of a copy), so every report
// that arrives after that changes nothing on the screen. The copy's state
// (a Cancel, the standing overwrite answer) is the phase's own: it starts
// afresh with the phase and ends with it.
class CopyDialog : public WindowProcedure, public CopyObserver {
 public:
  CopyDialog(const CopyPhaseContext& run, const std::function<void(int group)>& showComment)
      : run_(run), ui_(run.ui.ui), showComment_(showComment) {}

  // Whether the user left the copy or a stop signal came.
  bool cancelled() const { return copy_.cancelled; }

  MResult Handle(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2) override {
    WindowSystem& ui = ui_;
    switch (msg) {
      case WM_INITDLG: {
        dialog_ = dialog;
        SetDialogTitle(run_.ui, dialog);
        auto* selection = reinterpret_cast<InstallSelection*>(mp2);
        if (run_.script) BuildCopyList(*run_.script, *selection);
        run_.shownSelection = selection;
        PlaceDialog(ui, dialog);
        ui.ShowWindow(dialog, true);
        ui.InvalidateWindow(dialog);
        ui.UpdateWindow(dialog);
        ui.Post(dialog, UM_COPYNEXT);
        return 0;
      }
      case UM_COPYNEXT:
        CopyNext(dialog);
        return 0;
      case UM_PROGRESS: {
        ui.NoteDialogProgress(dialog, static_cast<std::int64_t>(mp2));
        InstallSelection* selection = run_.shownSelection;
        if (selection == nullptr || mp2 <= 0) return 0;
        ShowBytesDone(dialog, *selection, selection->copiedBytes + static_cast<std::int64_t>(mp2));
        RunEvent progress;
        progress.kind = RunEvent::Kind::kProgress;
        progress.size = static_cast<std::uint64_t>(selection->copiedBytes);
        progress.total = static_cast<std::uint64_t>(selection->neededBytes);
        ReportRun(run_, progress);
        return 0;
      }
      case WM_CONTROL:
        if (LowWord(mp1) == CopyProgressIds::kBar && HighWord(mp1) == BN_PAINT && mp2 != 0) {
          const auto* button = reinterpret_cast<const UserButton*>(mp2);
          DrawProgressBar(ui, button->button, run_.shownSelection);
          return 0;
        }
        return ui.DefaultProc(dialog, msg, mp1, mp2);
      case WM_COMMAND:
        if (LowWord(mp1) == CopyProgressIds::kCancel) {
          ui.InvalidateWindow(dialog);
          ui.UpdateWindow(dialog);
          copy_.cancelled = ConfirmExit(ui, dialog, run_.exit) == 1;
          if (copy_.cancelled) ui.DismissDialog(dialog, 0);
        }
        return 0;
      case WM_CLOSE:
        ui.Post(dialog, WM_QUIT);
        return 0;
      case WM_DESTROY:
        dialog_ = 0;
        controlsOf_ = 0;
        run_.shownSelection = nullptr;
        if (run_.ui.owner != 0) {
          ui.ShowWindow(run_.ui.owner, true);
          ui.InvalidateWindow(run_.ui.owner);
          ui.UpdateWindow(run_.ui.owner);
        }
        return 0;
      default:
        return ui.DefaultProc(dialog, msg, mp1, mp2);
    }
  }

  // --- CopyObserver.
  void FileStarted(std::string_view name) override {
    RunEvent started;
    started.kind = RunEvent::Kind::kFileStarted;
    started.path = std::string(name);
    ReportRun(run_, started);
    if (dialog_ != 0) ui_.SetWindowText(Control(dialog_, CopyProgressIds::kSource), name);
  }

  void FileWritten(std::string_view destination, std::uint64_t size, bool expanded) override {
    RunEvent written;
    written.kind = expanded ? RunEvent::Kind::kFileExpanded : RunEvent::Kind::kFileCopied;
    written.path = std::string(destination);
    written.size = size;
    ReportRun(run_, written);
  }

  void FileKept(std::string_view destination, std::uint64_t size, const char* by) override {
    RunEvent kept;
    kept.kind = RunEvent::Kind::kFileKept;
    kept.path = std::string(destination);
    kept.size = size;
    kept.by = by;
    ReportRun(run_, kept);
  }

  // Only the dialog writes the field: once its text is read, the text it
  // set last says what it shows, without converting it back for every file.
  void DestinationChosen(std::string_view directory) override {
    if (dialog_ == 0) return;
    const Hwnd field = Control(dialog_, CopyProgressIds::kDestination);
    if (field == 0) return;
    if (!destinationKnown_) {
      destinationShown_ = ui_.WindowText(field);
      destinationKnown_ = true;
    }
    if (destinationShown_ == directory) return;
    destinationShown_.assign(directory);
    ui_.SetWindowText(field, directory);
  }

  void BytesDone(std::size_t bytes) override {
    if (dialog_ != 0) ui_.Send(dialog_, UM_PROGRESS, 0, static_cast<MParam>(bytes));
  }

  // Dispatches every waiting message, so that the dialog is painted and its
  // Cancel button works in the middle of a copy. A stop signal that arrived
  // meanwhile is served here as a confirmed Cancel.
  void Serve() override {
    ui_.PumpMessages();
    if (CopyStopSignal() != 0 && !copy_.cancelled) {
      // A stop signal is a Cancel the user has already confirmed.
      copy_.cancelled = true;
      run_.exit.confirmed = true;
      if (dialog_ != 0) ui_.DismissDialog(dialog_, 0);
    }
  }

  void CopyFailed(CopyFailure failure) override {
    if (failure == CopyFailure::kNotCopied) {
      ShowMessage(run_.ui, run_.lastMessage, kStringCopyError, nullptr, false);
      return;
    }
    // The expansion's boxes: caption "Installation", OK, error icon, owned
    // by the main window.
    const std::uint16_t id =
        failure == CopyFailure::kNoWorkArea ? kStringNoMemory : kStringCorrupted;
    MessageBoxRequest box;
    box.caption = StringOrEmpty(kStringInstallation);
    box.text = StringOrEmpty(id);
    box.buttons = MessageButtons::kOk;
    box.icon = MessageIcon::kError;
    box.textId = id;
    ui_.MessageBox(run_.ui.owner, box);
  }

  void ShowComment(int group) override {
    if (showComment_) showComment_(group);
  }

  void SourceOpened(std::string_view source) override { source_ = source; }

  // The box's text names no file: the dialog's note names it and the
  // reason, for the front ends that show notes or give up on a box that
  // keeps coming back.
  bool RetryRead(HostError reason) override {
    if (dialog_ != 0) {
      ui_.SetDialogNote(dialog_, "reading " + source_ + ": " + std::string(HostErrorName(reason)));
    }
    MessageBoxRequest box;
    box.caption = StringOrEmpty(kStringErrorCaption);
    box.text = StringOrEmpty(kStringReadError);
    box.buttons = MessageButtons::kRetryCancel;
    box.icon = MessageIcon::kNone;
    box.textId = kStringReadError;
    const Hwnd owner = dialog_ != 0 ? dialog_ : run_.ui.owner;
    const bool retry = ui_.MessageBox(owner, box) != MBID_CANCEL;
    SetNote({});
    return retry;
  }

  bool RetryCreate(char letter) override {
    return AskDriveProblem(run_.ui, run_.exit, letter) == 1;
  }

  bool Overwrite(std::string_view destination) override {
    const bool overwrite = AskOverwrite(run_.ui, copy_, dialog_, destination) == 1;
    Repaint(ui_, run_.ui.owner);
    return overwrite;
  }

  bool DiskIsIn(int entry, std::string_view lookedFor) override {
    SetNote(lookedFor);
    const bool ok = VerifyDiskInDrive(DiskPrompt(), dialog_, entry) == 1;
    SetNote({});
    Repaint(ui_, dialog_);
    Repaint(ui_, run_.ui.owner);
    Serve();
    return ok;
  }

  bool AskForDisk(int entry, std::string_view lookedFor) override {
    SetNote(lookedFor);
    RunEvent disk;
    disk.kind = RunEvent::Kind::kDiskAsked;
    disk.path = std::string(lookedFor);
    ReportRun(run_, disk);
    const bool given = varno::AskForDisk(DiskPrompt(), dialog_, entry, lookedFor) == 1;
    disk.kind = RunEvent::Kind::kDiskAnswered;
    disk.text = given ? run_.sourceDirectory : std::string();
    ReportRun(run_, disk);
    SetNote({});
    if (given) Serve();
    return given;
  }

 private:
  // What the disk prompts read and change of the run and the copy.
  DiskPromptContext DiskPrompt() {
    return DiskPromptContext{.ui = run_.ui,
                             .script = run_.script,
                             .sourceLocation = run_.sourceDirectory,
                             .diskChanger = run_.diskChanger,
                             .exit = run_.exit,
                             .cancelled = copy_.cancelled};
  }

  // The control `id` of `dialog`, looked up once: the dialog's controls
  // stay while it lives, and every file changes a few of them.
  Hwnd Control(Hwnd dialog, std::uint16_t id) {
    if (dialog != controlsOf_) {
      controlsOf_ = dialog;
      controlCount_ = 0;
    }
    for (std::size_t i = 0; i < controlCount_; ++i) {
      if (controls_[i].id == id) return controls_[i].handle;
    }
    const Hwnd handle = ui_.ControlOf(dialog, id);
    if (handle != 0 && controlCount_ < controls_.size()) controls_[controlCount_++] = {id, handle};
    return handle;
  }

  // Sets the bytes done, at most the bytes to copy, and paints the bar when
  // it looks different now. The bar looks the same until its percentage or
  // its filled width changes: painting only then keeps a long copy (or one
  // of many small files) from painting per block.
  void ShowBytesDone(Hwnd dialog, InstallSelection& selection, std::int64_t done) {
    selection.copiedBytes = done < selection.neededBytes ? done : selection.neededBytes;
    const Hwnd bar = Control(dialog, CopyProgressIds::kBar);
    const Rect rect = ui_.WindowRect(bar);
    const ProgressLook look = ProgressBarLook(Rect{0, 0, rect.Width(), rect.Height()},
                                              selection.copiedBytes, selection.neededBytes);
    if (!painted_ || !(look == paintedLook_)) {
      painted_ = true;
      paintedLook_ = look;
      DrawProgressBar(ui_, bar, &selection);
    }
  }

  // The whole dialog is painted again between entries at most once a
  // frame: the counts and the bar show every change as it is made, and a
  // copy of many small files would otherwise paint the dialog for each.
  // In between, what has been marked to be painted is painted.
  void RepaintBetweenEntries() {
    const auto now = std::chrono::steady_clock::now();
    if (!repainted_ || now - lastRepaint_ >= kFrame) {
      repainted_ = true;
      lastRepaint_ = now;
      Repaint(ui_, dialog_);
    } else if (dialog_ != 0) {
      ui_.UpdateWindow(dialog_);
    }
  }

  void SetNote(std::string_view lookedFor) {
    if (dialog_ == 0) return;
    ui_.SetDialogNote(dialog_, lookedFor.empty() ? std::string()
                                                 : "looking for " + std::string(lookedFor));
  }

  void CopyNext(Hwnd dialog) {
    WindowSystem& ui = ui_;
    if (copy_.cancelled) return;  // the Cancel handler closed the dialog
    Serve();
    if (copy_.cancelled) return;
    RepaintBetweenEntries();
    InstallSelection* selection = run_.shownSelection;
    if (selection != nullptr && selection->nextPosition < selection->entryCount) {
      const std::int16_t done = selection->nextPosition;
      const std::int16_t left = static_cast<std::int16_t>(selection->entryCount - done);
      ui.SetWindowText(Control(dialog, CopyProgressIds::kCopied), std::to_string(done));
      ui.SetWindowText(Control(dialog, CopyProgressIds::kLeft), std::to_string(left));
    }
    const int entry = NextCopyEntry(selection);
    if (entry == -1) {
      // Every entry is done: the bar is full, also when the script's sizes
      // promised more bytes than the files held.
      if (selection != nullptr) ShowBytesDone(dialog, *selection, selection->neededBytes);
      ui.DismissDialog(dialog, 1);
      return;
    }
    if (run_.script == nullptr) {
      ui.DismissDialog(dialog, 0);
      return;
    }
    CopyEngine engine(run_.host, *run_.script, *this, copy_,
                      CopyPlaces{run_.sourceDirectory, run_.startDirectory, run_.homeLocation},
                      &writing_);
    if (engine.CopyEntry(entry) == 1)
      ui.Post(dialog, UM_COPYNEXT);
    else
      ui.DismissDialog(dialog, 0);
  }

  const CopyPhaseContext& run_;
  WindowSystem& ui_;
  const std::function<void(int group)>& showComment_;
  CopyState copy_;
  WriteBehindKeeper writing_{kTransferBufferSize};  // started by the first long expansion
  Hwnd dialog_ = 0;
  std::string source_;  // the source being read
  bool painted_ = false;
  ProgressLook paintedLook_;
  static constexpr std::chrono::milliseconds kFrame{16};
  bool repainted_ = false;
  std::chrono::steady_clock::time_point lastRepaint_;
  bool destinationKnown_ = false;
  std::string destinationShown_;
  struct ControlHandle {
    std::uint16_t id = 0;
    Hwnd handle = 0;
  };
  std::array<ControlHandle, 8> controls_;
  std::size_t controlCount_ = 0;
  Hwnd controlsOf_ = 0;  // the dialog whose controls they are
};

}  // namespace

int RunCopyPhase(const CopyPhaseContext& run, InstallSelection& selection,
                 const std::function<void(int group)>& showComment) {
  const DialogTemplate* tmpl = FindDialogTemplate(CopyProgressIds::kDialog);
  if (tmpl == nullptr) return 0;
  WindowSystem& ui = run.ui.ui;
  CopySignalGuard signals;
  // A signal also ends a wait for the user (a disk prompt, a question):
  // the front end stops, as when its user has confirmed leaving.
  ui.WatchStopRequest([] { return CopyStopSignal() != 0; });
  CopyDialog proc(run, showComment);
  int result = ui.RunDialog(run.ui.owner, *tmpl, proc, &selection);
  ui.WatchStopRequest(nullptr);
  // The copy is done only once what it wrote is on stable storage.
  if (result == 1 && run.host.Flush() != HostError::kNone) {
    ShowMessage(run.ui, run.lastMessage, kStringCopyError, nullptr, false);
    result = 0;
  }
  RunEvent ended;
  ended.kind = RunEvent::Kind::kCopyEnded;
  ended.status = result == 1 && CopyStopSignal() == 0 ? 1 : 0;
  ReportRun(run, ended);
  if (const int signal = CopyStopSignal(); signal != 0) {
    run.exit.confirmed = true;
    std::fprintf(stderr, "varno: stopped by signal %d; the files copied so far stay in place\n",
                 signal);
    ClearCopyStopSignal();
    return 0;
  }
  return result == 1 ? 1 : 0;
}

}  // namespace varno
