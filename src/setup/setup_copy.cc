// The copy of setup.exe: from the stored, compressed installer beside setup
// into the Windows directory, with the free-space and memory checks before
// it.  Files are opened with CreateFile rather than OpenFile, whose record
// holds only 128 bytes of path.

#include <windows.h>

#include "codec/explode.h"
#include "setup/setup_expand.h"
#include "setup/setup_logic.h"
#include "setup/setup_resource.h"
#include "setup/setup_win32.h"

namespace varno::setup {
namespace {

// An open Win32 file, closed when it goes.
class Win32File : public SetupFile {
 public:
  explicit Win32File(HANDLE handle) : handle_(handle) {}
  ~Win32File() override { Close(); }
  Win32File(const Win32File&) = delete;
  Win32File& operator=(const Win32File&) = delete;

  bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Close() {
    if (is_open()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

  long Read(unsigned char* buffer, std::size_t count) override {
    DWORD n = 0;
    if (!ReadFile(handle_, buffer, static_cast<DWORD>(count), &n, nullptr)) return -1;
    return static_cast<long>(n);
  }
  bool Write(const unsigned char* buffer, std::size_t count) override {
    DWORD n = 0;
    const BOOL written = WriteFile(handle_, buffer, static_cast<DWORD>(count), &n, nullptr);
    if (written && n == count) return true;
    // A write that stores fewer bytes than it was given has run out of room
    // as surely as one that fails for a full disk.
    const DWORD error = written ? ERROR_DISK_FULL : GetLastError();
    disk_full_ = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
    return false;
  }
  bool DiskFull() const override { return disk_full_; }
  bool Seek(long offset) override {
    return SetFilePointer(handle_, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
  }

 private:
  HANDLE handle_;
  bool disk_full_ = false;
};

// Global memory, locked for as long as the object lives.
class LockedGlobal {
 public:
  LockedGlobal(UINT flags, SIZE_T size) : block_(GlobalAlloc(flags, size)) {
    if (block_ != nullptr) pointer_ = GlobalLock(block_);
  }
  ~LockedGlobal() {
    if (pointer_ != nullptr) GlobalUnlock(block_);
    if (block_ != nullptr) GlobalFree(block_);
  }
  LockedGlobal(const LockedGlobal&) = delete;
  LockedGlobal& operator=(const LockedGlobal&) = delete;

  bool allocated() const { return block_ != nullptr; }
  void* pointer() const { return pointer_; }

 private:
  HGLOBAL block_;
  void* pointer_ = nullptr;
};

// Memory that must be free before the copy starts.
constexpr SIZE_T kMemoryCheckBytes = 16000;

}  // namespace

int MainFunction(char* commandLine) {
  char windowsDir[kTextSize];
  UINT length = GetWindowsDirectoryA(windowsDir, sizeof windowsDir);
  char setupDir[kTextSize];
  DWORD moduleLength = GetModuleFileNameA(nullptr, setupDir, sizeof setupDir);
  // A directory that does not fit its buffer, or a command line that would
  // not, is refused rather than cut.
  if (length == 0 || length >= sizeof windowsDir || moduleLength == 0 ||
      moduleLength >= sizeof setupDir) {
    Error(IDS_FILES_MISSING);
    return 0;
  }
  CutAfterLastBackslash(setupDir);
  if (!BuildCommandLine(commandLine, kTextSize, windowsDir, setupDir)) {
    Error(IDS_FILES_MISSING);
    return 0;
  }

  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  int copied = CopyInstallationFiles(windowsDir, setupDir);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  return copied;
}

int CopyInstallationFiles(char* windowsDir, const char* setupDir) {
  std::int32_t freeBytes = DOSDISKFREESPACE(UpperDrive(windowsDir[0]) + 1);
  if (!HasEnoughSpace(freeBytes)) {
    ErrorDisk(windowsDir, freeBytes, kRequiredBytes);
    return 0;
  }

  LockedGlobal reserve(GMEM_MOVEABLE, kMemoryCheckBytes);
  if (!reserve.allocated()) {
    Error(IDS_NO_MEMORY);
    return 0;
  }
  if (reserve.pointer() == nullptr) return 0;

  DropRootBackslash(windowsDir);
  char source[kTextSize];
  char destination[kTextSize];
  if (!BuildSourcePath(source, sizeof source, setupDir) ||
      !BuildDestinationPath(destination, sizeof destination, windowsDir)) {
    Error(IDS_FILES_MISSING);
    return 0;
  }
  return DosCopy(windowsDir, source, destination);
}

int DosCopy(const char* windowsDir, const char* source, const char* destination) {
  Win32File from(CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  Win32File to(CreateFileA(destination, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  // Only a compressed file is copied: setup expands, it never copies plain.
  // A file that cannot be opened, or is not compressed, fails as one that
  // cannot be written.
  ExpansionFailure failure = ExpansionFailure::kWriteFailed;
  if (from.is_open() && to.is_open() && IsFileCompressed(from) == 1) failure = Decompress(from, to);
  from.Close();
  to.Close();
  if (failure == ExpansionFailure::kNone) return 1;
  for (int id : MessagesFor(failure)) {
    if (id == IDS_COPY_FAILED) {
      ErrorCopy(windowsDir);
    } else if (id == IDS_DISK_FULL) {
      ErrorDiskFull(windowsDir);
    } else if (id != 0) {
      Error(static_cast<UINT>(id));
    }
  }
  DosDelete(destination);
  return 0;
}

void DosDelete(const char* path) { DeleteFileA(path); }

void DeleteInstallerCopy() {
  char windowsDir[kTextSize];
  UINT length = GetWindowsDirectoryA(windowsDir, sizeof windowsDir);
  char path[kTextSize];
  if (length == 0 || length >= sizeof windowsDir ||
      !BuildDestinationPath(path, sizeof path, windowsDir)) {
    return;
  }
  // The installer's window goes a moment before its process does, and a
  // running program's file cannot be deleted.
  constexpr int kAttempts = 50;
  constexpr DWORD kPauseMs = 100;
  for (int i = 0; i < kAttempts; ++i) {
    if (DeleteFileA(path)) return;
    DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return;
    Sleep(kPauseMs);
  }
}

std::int32_t DOSDISKFREESPACE(int drive) {
  if (drive < 1 || drive > 26) return -1;
  char root[] = "A:\\";
  root[0] = static_cast<char>('A' + drive - 1);
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExA(root, &available, nullptr, nullptr)) return -1;
  return ClampFreeSpace(available.QuadPart);
}

ExpansionFailure Decompress(SetupFile& source, SetupFile& destination) {
  LockedGlobal workArea(GMEM_MOVEABLE | GMEM_ZEROINIT, kExplodeWorkAreaSize);
  if (workArea.pointer() == nullptr) return ExpansionFailure::kNoWorkArea;
  return FailureOf(RunExpansion(source, destination, workArea.pointer()), destination);
}

}  // namespace varno::setup
