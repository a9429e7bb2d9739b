#include "setup/setup_logic.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace varno::setup {
namespace {

// snprintf into `out`; true only when the whole text fitted.
template <typename... Args>
bool PrintFits(char* out, std::size_t size, const char* format, Args... args) {
  if (size == 0) return false;
  int n = std::snprintf(out, size, format, args...);
  // snprintf returns the length the whole text needs without its terminator, so 255 characters fit
  // a 256-byte buffer and 256 do not.
  if (n < 0 || static_cast<std::size_t>(n) >= size) {
    out[0] = '\0';
    return false;
  }
  return true;
}

// The Windows directory as it is joined to names: a copy without the
// backslash of a drive root.  False when it does not fit.
bool JoinableDirectory(char (&out)[kTextSize], const char* windowsDir) {
  if (std::strlen(windowsDir) >= sizeof out) return false;
  std::strcpy(out, windowsDir);
  DropRootBackslash(out);
  return true;
}

}  // namespace

int UpperDrive(char letter) {
  int code = static_cast<unsigned char>(letter);
  // 'c' (99 - 97) and 'C' (67 - 65) both give 2, while '1' gives 49 - 65 = -16, which the caller's
  // drive range check turns away.
  return code >= 'a' && code <= 127 ? code - 'a' : code - 'A';
}

bool IsDriveRoot(const char* dir) {
  // The tests stop at the first mismatch, so a string shorter than three characters is not read
  // past its terminator.
  return dir[0] != '\0' && dir[1] == ':' && dir[2] == '\\' && dir[3] == '\0';
}

void DropRootBackslash(char* dir) {
  if (IsDriveRoot(dir)) dir[2] = '\0';
}

void CutAfterLastBackslash(char* path) {
  char* last = std::strrchr(path, '\\');
  if (last == nullptr) {
    path[0] = '\0';
  } else {
    last[1] = '\0';
  }
}

std::int32_t ClampFreeSpace(std::uint64_t bytes) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(bytes > kMax ? kMax : bytes);
}

bool HasEnoughSpace(std::int32_t freeBytes) { return freeBytes >= kRequiredBytes; }

bool BuildSourcePath(char* out, std::size_t size, const char* setupDir) {
  return PrintFits(out, size, "%s%s\\%s", setupDir, szDirName, INSTALLAPPCOMP);
}

bool BuildDestinationPath(char* out, std::size_t size, const char* windowsDir) {
  char dir[kTextSize];
  if (!JoinableDirectory(dir, windowsDir)) {
    if (size > 0) out[0] = '\0';
    return false;
  }
  return PrintFits(out, size, "%s\\%s", dir, INSTALLAPPNAME);
}

bool BuildCommandLine(char* out, std::size_t size, const char* windowsDir,
                      const char* setupDir) {
  char dir[kTextSize];
  if (!JoinableDirectory(dir, windowsDir)) {
    if (size > 0) out[0] = '\0';
    return false;
  }
  return PrintFits(out, size, "%s\\%s %s %s %s\\%s %s\\%s", dir, INSTALLAPPNAME, szMagicParam,
                   setupDir, dir, INSTALLINFFILE, dir, INSTALLAPPNAME);
}

void FormatDiskError(char* out, std::size_t size, const char* format, const char* windowsDir,
                     std::int32_t freeBytes) {
  if (size == 0) return;
  // Division of the signed count truncates toward zero: -1 shows as 0K.
  std::snprintf(out, size, format, windowsDir, static_cast<long>(freeBytes / 1024));
}

void FormatCopyError(char* out, std::size_t size, const char* format, const char* windowsDir) {
  if (size == 0) return;
  std::snprintf(out, size, format, windowsDir);
}

void FormatDiskFullError(char* out, std::size_t size, const char* format,
                         const char* windowsDir) {
  if (size == 0) return;
  char drive[kTextSize];
  const bool hasLetter = windowsDir[0] != '\0' && windowsDir[1] == ':';
  std::snprintf(drive, sizeof drive, "%.*s", hasLetter ? 2 : static_cast<int>(kTextSize - 1),
                windowsDir);
  std::snprintf(out, size, format, drive, windowsDir, drive);
}

bool InstallerWait::Ended(bool windowExists, std::uint32_t msSinceStart) {
  Look(windowExists);
  if (windowExists) return false;
  if (!started_ || seen_) return true;
  return msSinceStart >= kWindowStartTimeoutMs;
}

}  // namespace varno::setup
