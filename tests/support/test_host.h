// A host for the tests of the phases: it forwards to another (the real
// host over scratch drives, or a MemoryHost) behind fault injection, and
// can fake the file system of every drive, the free space and refused new
// files; programs are recorded instead of started.

#ifndef VARNO_TESTS_SUPPORT_TEST_HOST_H_
#define VARNO_TESTS_SUPPORT_TEST_HOST_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/fault_injection_host.h"

namespace varno::testing {

// A host whose drives all report one file system kind and, when set, a
// fixed free space; everything else goes to the host it is given (with
// fault injection available).
class TestHost : public FaultInjectionHost {
 public:
  explicit TestHost(Host& target) : FaultInjectionHost(target) {}
  FileSystemKind kind = FileSystemKind::kHpfs;
  std::int64_t freeBytes = -1;  // -1: the given host's figure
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

}  // namespace varno::testing

#endif  // VARNO_TESTS_SUPPORT_TEST_HOST_H_
