/*
 * Asks for the destination directory and reports success only after that directory has been
 * checked and created on the host. ChooseDestination fills a text from the script or the command
 * line and runs DestinationDialog, whose Continue button hands the field's content to
 * AcceptDestination. That function normalises the text in place, creates the directories and
 * probes for write access, stopping at the first step that fails. An accepted text returns through
 * the same string to ChooseDestination, which stores it in the script and notes it in the log and
 * the report.
 */
#include "media/destination.h"

#include <optional>
#include <string>

#include "host/file_utils.h"
#include "host/host.h"
#include "resources/dialog_ids.h"
#include "resources/resources.h"
#include "resources/string_ids.h"
#include "script/install_log.h"
#include "script/script_model.h"
#include "session/message_text.h"
#include "session/messages.h"
#include "session/run_report.h"

namespace varno {

namespace {

constexpr std::size_t kDestinationTextBytes = 800;
constexpr std::size_t kExplanationBytes = 400;
constexpr int kFieldLimit = 127;

// The explanation above the entry field: string 30 with the product's
// name, then string 31.
std::string Explanation(const DestinationContext& run) {
  std::string name = CutToBuffer(GetApplicationName(run.script), 120);
  std::string where = CutToBuffer(StringOrEmpty(kStringExplainWhere), 240);
  return CutToBuffer(FormatName(where, name, kExplanationBytes) + StringOrEmpty(kStringExplainChange),
                     kExplanationBytes);
}

bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

// Works on the caller's string: what Continue leaves in text_ is what ChooseDestination stores, so
// both references must outlive the dialog.
class DestinationDialog : public WindowProcedure {
 public:
  DestinationDialog(const DestinationContext& run, std::string& text) : run_(run), text_(text) {}

  // Who gave the destination the dialog closed with.
  const char* by() const { return by_; }

  MResult Handle(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2) override {
    WindowSystem& ui = run_.ui.ui;
    switch (msg) {
      case WM_INITDLG: {
        PlaceDialog(ui, dialog);
        SetDialogTitle(run_.ui, dialog);
        ui.SetWindowText(ui.ControlOf(dialog, DestinationIds::kExplanation), Explanation(run_));
        Hwnd field = ui.ControlOf(dialog, DestinationIds::kPathField);
        ui.SetWindowText(field, text_);
        ui.SetTextLimit(field, kFieldLimit);
        ui.SetFocus(field);
        return 1;  // the focus is set
      }
      case WM_COMMAND:
        switch (LowWord(mp1)) {
          case DestinationIds::kContinue: {
            Hwnd field = ui.ControlOf(dialog, DestinationIds::kPathField);
            text_ = CutToBuffer(ui.WindowText(field), kDestinationTextBytes);
            const std::optional<std::string>& given = run_.answers.destination;
            // Compared before AcceptDestination runs, because that upper-cases text_ in place: a
            // given c:\app equals the field's c:\app here, but would no longer equal C:\APP
            // afterwards.
            const bool asGiven = given && text_ == CutToBuffer(*given, kDestinationTextBytes);
            if (AcceptDestination(run_, text_)) {
              by_ = asGiven ? "command line" : run_.answers.answerer.c_str();
              ui.DismissDialog(dialog, 1);
            } else if (asGiven) {
              // The command line's destination is refused as a typed one
              // would be; the run ends rather than ask again.
              run_.answers.refused =
                  run_.ui.codePage->ToUtf8("--destination '" + *given + "': " + run_.lastMessage);
              // Leaving counts as confirmed without the exit question being put, and the 0 below
              // tells ChooseDestination that nothing was chosen.
              run_.exit.confirmed = true;
              ui.DismissDialog(dialog, 0);
            } else {
              // The message has been shown by now. The next Continue reads the field afresh and
              // overwrites whatever the refused attempt left in text_.
              ui.SetFocus(field);
            }
            return 0;
          }
          case DestinationIds::kCancel:
            if (ConfirmExit(ui, dialog, run_.exit)) ui.DismissDialog(dialog, 0);
            return 0;
          default:
            return 0;
        }
      default:
        return ui.DefaultProc(dialog, msg, mp1, mp2);
    }
  }

 private:
  const DestinationContext& run_;
  std::string& text_;
  // Stays "user" until a destination is accepted. It may then point into run_.answers.answerer, so
  // the caller copies it into a string of its own.
  const char* by_ = "user";
};

}  // namespace

bool HostDriveFacts::DriveExists(char letter) {
  // The host numbers drives from 1: 'A' becomes 1 and 'C' becomes 3. A lower-case letter answers
  // false.
  return IsUpperLetter(letter) && host_.DriveExists(letter - 'A' + 1);
}

bool HostDriveFacts::AllowsBlanks(char letter) {
  FileSystemKind kind = FileSystemKind::kFat;
  if (host_.DriveFileSystem(letter - 'A' + 1, &kind) != HostError::kNone) return false;
  return kind == FileSystemKind::kHpfs;
}

int CreateKeyedSubdirectories(const DestinationContext& run, std::string_view destination) {
  if (!run.script) return 0;
  const ScriptModel& script = *run.script;
  for (const DirectoryRecord& record : script.Directories()) {
    std::string key = script.GetPoolString(record.key);
    if (key.empty() || !IsUpperLetter(key[0])) continue;
    std::string sub(destination);
    // Dropping one backslash and adding one where the path has none leaves a single separator:
    // C:\APP with BIN or with \BIN gives C:\APP\BIN.
    DropTrailingBackslash(sub);
    std::string path = script.GetPoolString(record.path);
    if (!path.empty() && path[0] != '\\') sub += '\\';
    sub += path;
    if (!CreateDirectoryChain(run.host, sub)) {
      ShowMessage(run.ui, run.lastMessage, kStringSubdirectory, sub.c_str(), false);
      return 0;
    }
  }
  return 1;
}

int CheckDestinationWritable(const DestinationContext& run, std::string_view destination) {
  std::string probe(destination);
  EnsureTrailingBackslash(probe);
  probe += 'a';
  Host& host = run.host;
  FileStatus3 info;
  // Has to be asked before the open, after which the file exists either way. The answer picks an
  // open that keeps the content, and decides whether the probe is deleted.
  bool existed = host.QueryPathInfo(probe, &info) == HostError::kNone;
  int handle = FileOpen(host, probe, existed ? kOpenExisting : kOpenCreateOrReplace);
  if (handle == -1) {
    std::string shown(destination);
    ShowMessage(run.ui, run.lastMessage, kStringNoAccess, shown.c_str(), false);
    return 0;
  }
  FileClose(host, handle);
  // A file that was there before stays untouched.
  if (!existed) host.Delete(probe);
  return 1;
}

int AcceptDestination(const DestinationContext& run, std::string& text) {
  // Must come first: apart from a drive root, NormalizeDestination accepts only an upper-case
  // drive letter, so c:\app would be refused as typed.
  UpperString(text);
  HostDriveFacts drives(run.host);
  if (!NormalizeDestination(text, drives)) {
    ShowMessage(run.ui, run.lastMessage, kStringInvalidName, nullptr, false);
    return 0;
  }
  if (!CreateDirectoryChain(run.host, text)) {
    ShowMessage(run.ui, run.lastMessage, kStringParentDirectory, text.c_str(), false);
    return 0;
  }
  if (!CreateKeyedSubdirectories(run, text)) return 0;
  if (!CheckDestinationWritable(run, text)) return 0;
  return 1;
}

int ChooseDestination(const DestinationContext& run) {
  std::string text = GetDestinationDirectory(run.script);
  // The script's default ends at its first blank or control character, so C:\MY APP becomes C:\MY.
  // The unsigned cast keeps bytes above 127 from counting as negative and ending it too.
  std::size_t cut = 0;
  while (cut < text.size() && static_cast<unsigned char>(text[cut]) > 32) ++cut;
  text = CutToBuffer(text.substr(0, cut), kDestinationTextBytes);
  // A destination given on the command line fills the field instead.
  if (run.answers.destination) {
    text = CutToBuffer(*run.answers.destination, kDestinationTextBytes);
  }

  const DialogTemplate* tmpl = FindDialogTemplate(DestinationIds::kDialog);
  int result = 0;
  std::string by;
  if (tmpl) {
    DestinationDialog proc(run, text);
    result = run.ui.ui.RunDialog(run.ui.owner, *tmpl, proc, nullptr);
    by = proc.by();
  }
  if (run.ui.owner) run.ui.ui.UpdateWindow(run.ui.owner);
  // AcceptDestination fails without a script, so an accepted destination has one to be stored in.
  if (result == 1 && run.script) {
    run.script->SetDestinationDirectory(text);
    InstallEvent chosen;
    chosen.kind = InstallEvent::Kind::kDestination;
    chosen.path = text;
    if (run.log) run.log->Note(chosen);
    RunEvent answer;
    answer.kind = RunEvent::Kind::kAnswer;
    answer.subject = "destination";
    answer.text = text;
    answer.by = by;
    if (run.report) run.report->Report(answer);
    // The record of what comes must be kept, or nothing more is done.
    if (run.log) {
      // Asked after the choice was noted. A log that is not ready turns the result into 0,
      // although the script already has the destination and the directories exist.
      if (Problem ready = run.log->Ready(); !ready.ok()) {
        ShowStartupError(run.ui.ui, ready.message());
        result = 0;
      }
    }
  }
  text.clear();
  return result == 1 ? 1 : 0;
}

}  // namespace varno
