// Test helpers for the shell, destination and components: a front end that
// runs dialogs from a queue of scripted actions and answers and logs
// message boxes, a temporary drive C:, and a session over both.

#ifndef VARNO_TESTS_SHELL_SHELL_FIXTURE_H_
#define VARNO_TESTS_SHELL_SHELL_FIXTURE_H_

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/drive_map.h"
#include "host/fault_injection_host.h"
#include "host/posix_host.h"
#include "script/script_model.h"
#include "script/script_sections.h"
#include "session/session.h"
#include "support/host_files.h"
#include "support/temp_directory.h"
#include "support/user_directories.h"
#include "window/window_system_base.h"

namespace varno::testing {

// A front end whose user is a list of actions per dialog id, taken in
// turn each time that dialog waits; a dialog with no action left stops the
// run (every loop then ends with 0). Boxes are answered from a list per
// string id, else with their first button, and every box is logged.
class ScriptedUi : public WindowSystemBase {
 public:
  using Action = std::function<void(ScriptedUi&, Hwnd dialog)>;

  void OnDialog(std::uint16_t id, Action action) { actions_[id].push_back(std::move(action)); }
  // Shortcuts: press a button; type into a field, then press.
  void Press(std::uint16_t dialog, std::uint16_t button) {
    OnDialog(dialog, [button](ScriptedUi& ui, Hwnd d) { ui.UserPress(d, button); });
  }
  void TypeAndPress(std::uint16_t dialog, std::uint16_t field, std::string text,
                    std::uint16_t button) {
    OnDialog(dialog, [=](ScriptedUi& ui, Hwnd d) {
      ui.UserSetText(ui.ControlOf(d, field), text);
      ui.UserPress(d, button);
    });
  }
  void AnswerBox(std::uint16_t textId, int answer) { answers_[textId].push_back(answer); }

  struct Shown {
    Hwnd owner;
    MessageBoxSpec box;
    int answer;
  };
  std::vector<Shown> boxes;
  std::vector<std::uint16_t> dialogsStarted;
  std::string stopReason;

  // The string ids of the boxes shown, in order.
  std::vector<std::uint16_t> BoxIds() const {
    std::vector<std::uint16_t> ids;
    for (const Shown& s : boxes) ids.push_back(s.box.textId);
    return ids;
  }

  using WindowSystemBase::DialogId;

 protected:
  void WaitForUser(Hwnd dialog) override {
    std::deque<Action>& queue = actions_[DialogId(dialog)];
    if (queue.empty()) {
      stopReason = "dialog " + std::to_string(DialogId(dialog)) + " has no action left";
      Stop(stopReason);
      return;
    }
    Action action = std::move(queue.front());
    queue.pop_front();
    action(*this, dialog);
  }
  int AnswerMessageBox(Hwnd owner, const MessageBoxSpec& box) override {
    int answer = DefaultAnswer(box.buttons);
    std::deque<int>& queue = answers_[box.textId];
    if (!queue.empty()) {
      answer = queue.front();
      queue.pop_front();
    }
    boxes.push_back(Shown{owner, box, answer});
    return answer;
  }
  void ShowUnaskedBox(const MessageBoxSpec& box) override { boxes.push_back(Shown{0, box, 0}); }
  void OnDialogStarted(Hwnd dialog) override { dialogsStarted.push_back(DialogId(dialog)); }

 private:
  std::map<std::uint16_t, std::deque<Action>> actions_;
  std::map<std::uint16_t, std::deque<int>> answers_;
};

// A host whose drives all report one file system kind and, when set, a
// fixed free space; everything else goes to the real host (with fault
// injection available).
class TestHost : public FaultInjectionHost {
 public:
  explicit TestHost(Host& target) : FaultInjectionHost(target) {}
  FileSystemKind kind = FileSystemKind::kHpfs;
  std::int64_t freeBytes = -1;  // -1: the real figure
  bool refuseNewFiles = false;   // creating a file fails as on write-protected media
  HostError Open(std::string_view path, OpenMode mode, int* handle) override {
    if (refuseNewFiles && mode == OpenMode::kCreateOrReplace) return HostError::kWriteProtect;
    return FaultInjectionHost::Open(path, mode, handle);
  }
  HostError CreateTemporary(std::string_view path, int* handle, std::string* temporary) override {
    if (refuseNewFiles) return HostError::kWriteProtect;
    return FaultInjectionHost::CreateTemporary(path, handle, temporary);
  }
  // Programs are not started: each start is recorded instead.
  struct Start {
    std::string path, parameters;
  };
  std::vector<Start> started;
  std::function<void()> onStart;  // called at each start
  HostError StartProgram(std::string_view path, std::string_view parameters) override {
    if (onStart) onStart();
    started.push_back(Start{std::string(path), std::string(parameters)});
    return HostError::kNone;
  }
  HostError DriveFileSystem(int drive, FileSystemKind* out) override {
    if (!DriveExists(drive)) return HostError::kInvalidDrive;
    *out = kind;
    return HostError::kNone;
  }
  HostError FreeSpace(int drive, std::uint64_t* bytes) override {
    if (freeBytes < 0) return FaultInjectionHost::FreeSpace(drive, bytes);
    *bytes = static_cast<std::uint64_t>(freeBytes);
    return HostError::kNone;
  }
};

// A session on drive C: (a temporary directory) with the scripted front
// end; the script is written to a source directory beside it.
class ShellTest : public ::testing::Test {
 protected:
  ShellTest()
      : user_(root_.path()), posix_(MakeDrives()), host_(posix_), session_(ui_, host_) {}

  DriveMap MakeDrives() {
    DriveMap map;
    map.Set(3, root_.Subdirectory("drive_c"));
    map.Set(4, root_.Subdirectory("drive_d"));
    return map;
  }

  // The host path of a drive C: path written with '/' ("PROG/a").
  std::string OnC(const std::string& relative) const {
    return root_.path() + "/drive_c/" + relative;
  }
  std::string SourceDir() const { return root_.path() + "/source"; }

  // Writes the script and loads it into the session.
  bool LoadScript(const std::string& text) {
    WriteHostFile(SourceDir() + "/VEVEDA2.INF", text);
    bool outOfMemory = false;
    return LoadScriptFile(host_, session_.script, SourceDir() + "/VEVEDA2.INF", outOfMemory) !=
           nullptr;
  }

  TempDirectory root_;
  ScopedUserDirectories user_;
  ScriptedUi ui_;
  PosixHost posix_;
  TestHost host_;
  Session session_;
};

// A small product: two required files, two offered components (one also
// required), a keyed subdirectory and a comment.
inline constexpr const char* kSampleScript = R"([setup]
PACKAGENAME,"Spreadsheet Setup"
CAPTIONNAME,Spreadsheet
APPNAME,Spreadsheet
RELEASESTRING,1.0
COPYRIGHTSTR,"(c) the makers"
[disks]
1,A:\,"Disk 1"
[directories]
0,C:\SHEET
A,\SAMPLES
2,\SHARED
[apps]
0,R,0,,PROG.EXE,,,,100
0,R,0,,HELP.TXT,,,,28
0,D,0,,EXTRA.DAT,,Extras,"Sample sheets and templates",50
0,DR,0,,TOOLS.DAT,,Tools,"Macro tools",10
[comments]
@0
"Welcome to Spreadsheet"
)";

}  // namespace varno::testing

#endif  // VARNO_TESTS_SHELL_SHELL_FIXTURE_H_
