// Making a path's drive the default one and opening a file there.

#include "transfer/drive_open.h"

#include "host/dos_path.h"
#include "host/file_utils.h"

namespace varno {
namespace {

// Opens a file after making its drive the default; only a failed create is repeated, and the
// caller's callback decides how often.
constexpr int kDriveA = 1;
constexpr int kDriveB = 2;

}  // namespace

void MakePathDriveDefault(Host& host, std::string_view homeLocation, std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return;
  const int drive = DriveNumber(path[0]);
  if (drive == 0) return;
  // With home "C:\INST" and path "a:\x", the default becomes C: and then A:. An empty home
  // location skips the first step.
  if (drive == kDriveA || drive == kDriveB) {
    const int home = homeLocation.empty() ? 0 : DriveNumber(homeLocation[0]);
    if (home != 0) host.SetDefaultDrive(home);
  }
  host.SetDefaultDrive(drive);
}

int OpenFileOnDrive(Host& host, std::string_view homeLocation, std::string_view path, OpenMode mode,
                    const std::function<bool(char letter)>& retryCreate) {
  MakePathDriveDefault(host, homeLocation, path);
  for (;;) {
    int handle = -1;
    if (host.Open(path, mode, &handle) == HostError::kNone) return handle;
    if (mode != OpenMode::kCreateOrReplace) return -1;
    // "b:\x" is asked about as 'B', a path such as "/tmp/x" as 0.
    const char letter = (!path.empty() && DriveNumber(path[0]) != 0 && path.size() >= 2 && path[1] == ':')
                            ? UpperChar(path[0])
                            : 0;
    if (!retryCreate(letter)) return -1;
  }
}

}  // namespace varno
