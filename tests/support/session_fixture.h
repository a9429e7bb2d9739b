// A session for tests of the phases: drives C: and D: are scratch
// directories (ScratchDrives), the host is the real one behind a TestHost
// that can fake the file system, the free space and refused files and that
// records the programs started instead of starting them, and the user is a
// ScriptedUi. LoadScript loads a script from text the way the installer
// loads its script file.

#ifndef VARNO_TESTS_SUPPORT_SESSION_FIXTURE_H_
#define VARNO_TESTS_SUPPORT_SESSION_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/fault_injection_host.h"
#include "host/posix_host.h"
#include "script/script_sections.h"
#include "session/session.h"
#include "support/host_files.h"
#include "support/scratch_drives.h"
#include "support/scripted_ui.h"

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
  HostError CreateUnnamed(std::string_view path, int* handle) override {
    if (refuseNewFiles) return HostError::kWriteProtect;
    return FaultInjectionHost::CreateUnnamed(path, handle);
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

class SessionTest : public ::testing::Test {
 protected:
  SessionTest() : posix_(scratch_.Drives()), host_(posix_), session_(ui_, host_) {}

  std::string DriveC() const { return scratch_.DriveC(); }
  std::string DriveD() const { return scratch_.DriveD(); }
  // The host path of a drive C: path written with '/' ("PROG/a").
  std::string OnC(const std::string& relative) const { return DriveC() + "/" + relative; }
  // Where LoadScript writes the script, beside the drives.
  std::string SourceDir() const { return scratch_.root() / "source"; }

  // Writes the script to the source directory and loads it into the session.
  bool LoadScript(const std::string& text) {
    WriteHostFile(SourceDir() + "/VEVEDA2.INF", text);
    bool outOfMemory = false;
    return LoadScriptFile(host_, session_.script, SourceDir() + "/VEVEDA2.INF", outOfMemory) !=
           nullptr;
  }

  ScratchDrives scratch_;
  ScriptedUi ui_;
  PosixHost posix_;
  TestHost host_;
  Session session_;
};

}  // namespace varno::testing

#endif  // VARNO_TESTS_SUPPORT_SESSION_FIXTURE_H_
