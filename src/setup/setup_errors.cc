// setup's error boxes.  Every one has caption string 1, an OK button and the
// stop icon, and is owned by the window that has the input focus.

#include <windows.h>

#include <string>

#include "setup/setup_logic.h"
#include "setup/setup_resource.h"
#include "setup/setup_win32.h"

namespace varno::setup {
namespace {

// Texts built from string 2 or 3 hold a directory of up to 255 characters
// beside the string itself, so they get more room than one path (string 8
// twice that: it names the drive twice too).
constexpr std::size_t kMessageSize = 2 * kTextSize;

void LoadText(UINT id, char* out, int size) {
  if (LoadStringA(GetModuleHandleA(nullptr), id, out, size) <= 0) out[0] = '\0';
}

// The test hook: appends the box to the log file instead of showing it.
// False when no log is asked for.
bool LogInsteadOfShowing(const char* caption, const char* text) {
  char path[kTextSize];
  DWORD n = GetEnvironmentVariableA("VARNO_SETUP_MESSAGE_LOG", path, sizeof path);
  if (n == 0 || n >= sizeof path) return false;
  HANDLE log = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return false;
  std::string record = std::string("[") + caption + "]\n" + text + "\n";
  DWORD written = 0;
  WriteFile(log, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
  CloseHandle(log);
  return true;
}

}  // namespace

void DisplayError(const char* text) {
  char caption[kTextSize];
  LoadText(IDS_CAPTION, caption, sizeof caption);
  if (LogInsteadOfShowing(caption, text)) return;
  MessageBoxA(GetFocus(), text, caption, MB_OK | MB_ICONHAND);
}

void Error(UINT stringId) {
  char text[kTextSize];
  LoadText(stringId, text, sizeof text);
  DisplayError(text);
}

void ErrorDisk(const char* windowsDir, std::int32_t freeBytes, std::int32_t /*requiredBytes*/) {
  // The text names the 500K itself; the required count is not shown.
  char format[kTextSize];
  LoadText(IDS_DISK_SPACE, format, sizeof format);
  char text[kMessageSize];
  FormatDiskError(text, sizeof text, format, windowsDir, freeBytes);
  DisplayError(text);
}

void ErrorCopy(const char* windowsDir) {
  char format[kTextSize];
  LoadText(IDS_COPY_FAILED, format, sizeof format);
  char text[kMessageSize];
  FormatCopyError(text, sizeof text, format, windowsDir);
  DisplayError(text);
}

void ErrorDiskFull(const char* windowsDir) {
  char format[kTextSize];
  LoadText(IDS_DISK_FULL, format, sizeof format);
  char text[2 * kMessageSize];
  FormatDiskFullError(text, sizeof text, format, windowsDir);
  DisplayError(text);
}

}  // namespace varno::setup
