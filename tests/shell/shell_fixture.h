// Test helpers for the shell, destination and components: a temporary
// drive C:, a host over it with faults to arm, and a session over it with
// the scripted front end.

#ifndef VARNO_TESTS_SHELL_SHELL_FIXTURE_H_
#define VARNO_TESTS_SHELL_SHELL_FIXTURE_H_

#include <gtest/gtest.h>

#include <functional>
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
#include "support/scripted_ui.h"
#include "support/temp_directory.h"
#include "support/user_directories.h"

namespace varno::testing {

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
