#include "media/destination.h"

#include <optional>
#include <string>

#include "host/file_utils.h"
#include "host/host.h"
#include "resources/dialog_ids.h"
#include "resources/resources.h"
#include "resources/string_ids.h"
#include "script/script_model.h"
#include "session/message_text.h"
#include "session/messages.h"
#include "session/session.h"

namespace varno {

namespace {

constexpr std::size_t kDestinationTextBytes = 800;
constexpr std::size_t kExplanationBytes = 400;
constexpr int kFieldLimit = 127;

// The explanation above the entry field: string 30 with the product's
// name, then string 31.
std::string Explanation(const Session& session) {
  std::string name = CutToBuffer(GetApplicationName(session.script.get()), 120);
  std::string where = CutToBuffer(StringOrEmpty(kStringExplainWhere), 240);
  return CutToBuffer(FormatName(where, name, kExplanationBytes) + StringOrEmpty(kStringExplainChange),
                     kExplanationBytes);
}

bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

class DestinationDialog : public WindowProcedure {
 public:
  DestinationDialog(Session& session, std::string& text) : session_(session), text_(text) {}

  // Who gave the destination the dialog closed with.
  const char* by() const { return by_; }

  MResult Handle(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2) override {
    WindowSystem& ui = session_.ui;
    switch (msg) {
      case WM_INITDLG: {
        PlaceDialog(session_.ui, dialog);
        SetDialogTitle(session_.Ui(), dialog);
        ui.SetWindowText(ui.ControlOf(dialog, DestinationIds::kExplanation), Explanation(session_));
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
            const std::optional<std::string>& given = session_.answers.destination;
            const bool asGiven = given && text_ == CutToBuffer(*given, kDestinationTextBytes);
            if (AcceptDestination(session_, text_)) {
              by_ = asGiven ? "command line" : session_.answers.answerer.c_str();
              ui.DismissDialog(dialog, 1);
            } else if (asGiven) {
              // The command line's destination is refused as a typed one
              // would be; the run ends rather than ask again.
              session_.answers.refused = session_.codePage->ToUtf8(
                  "--destination '" + *given + "': " + session_.lastMessage);
              session_.exitConfirmed = true;
              ui.DismissDialog(dialog, 0);
            } else {
              ui.SetFocus(field);
            }
            return 0;
          }
          case DestinationIds::kCancel:
            if (ConfirmExit(session_, dialog)) ui.DismissDialog(dialog, 0);
            return 0;
          default:
            return 0;
        }
      default:
        return ui.DefaultProc(dialog, msg, mp1, mp2);
    }
  }

 private:
  Session& session_;
  std::string& text_;
  const char* by_ = "user";
};

}  // namespace

bool HostDriveFacts::DriveExists(char letter) {
  return IsUpperLetter(letter) && host_.DriveExists(letter - 'A' + 1);
}

bool HostDriveFacts::AllowsBlanks(char letter) {
  FileSystemKind kind = FileSystemKind::kFat;
  if (host_.DriveFileSystem(letter - 'A' + 1, &kind) != HostError::kNone) return false;
  return kind == FileSystemKind::kHpfs;
}

int CreateKeyedSubdirectories(Session& session, std::string_view destination) {
  if (!session.script) return 0;
  const ScriptModel& script = *session.script;
  for (const DirectoryRecord& record : script.Directories()) {
    std::string key = script.GetPoolString(record.key);
    if (key.empty() || !IsUpperLetter(key[0])) continue;
    std::string sub(destination);
    DropTrailingBackslash(sub);
    std::string path = script.GetPoolString(record.path);
    if (!path.empty() && path[0] != '\\') sub += '\\';
    sub += path;
    if (!CreateDirectoryChain(session.host, sub)) {
      ShowMessage(session, kStringSubdirectory, sub.c_str(), false);
      return 0;
    }
  }
  return 1;
}

int CheckDestinationWritable(Session& session, std::string_view destination) {
  std::string probe(destination);
  EnsureTrailingBackslash(probe);
  probe += 'a';
  Host& host = session.host;
  FileStatus3 info;
  bool existed = host.QueryPathInfo(probe, &info) == HostError::kNone;
  int handle = FileOpen(host, probe, existed ? kOpenExisting : kOpenCreateOrReplace);
  if (handle == -1) {
    std::string shown(destination);
    ShowMessage(session, kStringNoAccess, shown.c_str(), false);
    return 0;
  }
  FileClose(host, handle);
  // A file that was there before stays untouched.
  if (!existed) host.Delete(probe);
  return 1;
}

int AcceptDestination(Session& session, std::string& text) {
  UpperString(text);
  HostDriveFacts drives(session.host);
  if (!NormalizeDestination(text, drives)) {
    ShowMessage(session, kStringInvalidName, nullptr, false);
    return 0;
  }
  if (!CreateDirectoryChain(session.host, text)) {
    ShowMessage(session, kStringParentDirectory, text.c_str(), false);
    return 0;
  }
  if (!CreateKeyedSubdirectories(session, text)) return 0;
  if (!CheckDestinationWritable(session, text)) return 0;
  return 1;
}

int ChooseDestination(Session& session) {
  std::string text = GetDestinationDirectory(session.script.get());
  std::size_t cut = 0;
  while (cut < text.size() && static_cast<unsigned char>(text[cut]) > 32) ++cut;
  text = CutToBuffer(text.substr(0, cut), kDestinationTextBytes);
  // A destination given on the command line fills the field instead.
  if (session.answers.destination) {
    text = CutToBuffer(*session.answers.destination, kDestinationTextBytes);
  }

  const DialogTemplate* tmpl = FindDialogTemplate(DestinationIds::kDialog);
  int result = 0;
  std::string by;
  if (tmpl) {
    DestinationDialog proc(session, text);
    result = session.ui.RunDialog(session.mainClient, *tmpl, proc, nullptr);
    by = proc.by();
  }
  if (session.mainClient) session.ui.UpdateWindow(session.mainClient);
  if (result == 1 && session.script) {
    session.script->SetDestinationDirectory(text);
    InstallEvent chosen;
    chosen.kind = InstallEvent::Kind::kDestination;
    chosen.path = text;
    NoteInstall(session, chosen);
    RunEvent answer;
    answer.kind = RunEvent::Kind::kAnswer;
    answer.subject = "destination";
    answer.text = text;
    answer.by = by;
    ReportRun(session, answer);
    // The record of what comes must be kept, or nothing more is done.
    std::string why;
    if (session.log && !session.log->Ready(&why)) {
      ShowStartupError(session.ui, why);
      result = 0;
    }
  }
  text.clear();
  return result == 1 ? 1 : 0;
}

}  // namespace varno
