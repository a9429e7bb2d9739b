/*
 * Wraps Host in plain functions: path strings are joined and trimmed here, and file calls are
 * turned into simple results. The file functions keep no state of their own; each passes its
 * arguments to the Host it is given and folds the outcome into -1, an error number or a flag.
 * CreateDirectoryChain is the one with a walk of its own, asking the host about a level before
 * making it.
 */
#include "host/file_utils.h"

#include <cstring>

#include "host/dos_path.h"
#include "text/ascii.h"

namespace varno {

char* AppendChar(char* text, char c) {
  char* end = text + std::strlen(text);
  end[0] = c;
  end[1] = '\0';
  return end + 1;
}

void EnsureTrailingBackslash(char* text) {
  std::size_t length = std::strlen(text);
  // Passing text + length starts AppendChar at the terminating zero, so it does not scan the
  // string a second time.
  if (length != 0 && text[length - 1] != '\\') AppendChar(text + length, '\\');
}

void EnsureTrailingBackslash(std::string& text) {
  if (!text.empty() && text.back() != '\\') text.push_back('\\');
}

void DropTrailingBackslash(std::string& text) {
  if (!text.empty() && text.back() == '\\') text.pop_back();
}

char UpperChar(char c) { return AsciiUpper(c); }

char* UpperString(char* text) {
  for (; *text != '\0'; ++text) *text = UpperChar(*text);
  return text;
}

void UpperString(std::string& text) {
  for (char& c : text) c = UpperChar(c);
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string result(directory);
  EnsureTrailingBackslash(result);
  result.append(name);
  return result;
}

bool JoinPath(char* destination, std::size_t size, const char* directory, const char* name) {
  std::size_t dirLength = std::strlen(directory);
  bool needsBackslash = dirLength != 0 && directory[dirLength - 1] != '\\';
  std::size_t nameLength = std::strlen(name);
  if (size == 0) return false;
  // The last 1 is the terminating zero: "C:\DIR" and "A.TXT" need 6 + 1 + 5 + 1 = 13 bytes, so a
  // size of 12 fails. Failing empties the destination, even when it is the directory buffer
  // itself.
  if (dirLength + (needsBackslash ? 1 : 0) + nameLength + 1 > size) {
    destination[0] = '\0';
    return false;
  }
  // memmove: the destination may be the directory buffer itself.
  std::memmove(destination, directory, dirLength);
  if (needsBackslash) destination[dirLength++] = '\\';
  std::memmove(destination + dirLength, name, nameLength);
  destination[dirLength + nameLength] = '\0';
  return true;
}

int FileOpen(Host& host, std::string_view path, std::uint16_t mode) {
  OpenMode openMode = OpenMode::kExisting;
  // Create-or-replace wins when both bits are set: 0x9000 opens as kCreateOrReplace, not as
  // kReadOnly.
  if (mode & kOpenCreateOrReplace) {
    openMode = OpenMode::kCreateOrReplace;
  } else if (mode & kOpenReadOnly) {
    openMode = OpenMode::kReadOnly;
  }
  int handle = -1;
  if (host.Open(path, openMode, &handle) != HostError::kNone) return -1;
  return handle;
}

int FileClose(Host& host, int handle) { return host.Close(handle) == HostError::kNone ? 0 : -1; }

int FileRead(Host& host, int handle, void* buffer, int count) {
  // A negative count would become a huge std::size_t in the cast below.
  if (count < 0) return -1;
  std::size_t done = 0;
  if (host.Read(handle, buffer, static_cast<std::size_t>(count), &done) != HostError::kNone) {
    return -1;
  }
  return static_cast<int>(done);
}

int FileWrite(Host& host, int handle, const void* buffer, int count) {
  if (count < 0) return -1;
  std::size_t done = 0;
  if (host.Write(handle, buffer, static_cast<std::size_t>(count), &done) != HostError::kNone) {
    return -1;
  }
  return static_cast<int>(done);
}

std::int64_t FileSeek(Host& host, int handle, std::int32_t offset, int origin) {
  // SeekOrigin has the values 0 to 2, so the range is checked before the cast.
  if (origin < 0 || origin > 2) return -1;
  std::int64_t position = 0;
  if (host.Seek(handle, offset, static_cast<SeekOrigin>(origin), &position) != HostError::kNone) {
    return -1;
  }
  return position;
}

int FileQueryInfo(Host& host, int handle, FileStatus3* info) {
  return ErrorCode(host.QueryInfo(handle, info));
}

int FileSetInfo(Host& host, int handle, const FileStatus3& info) {
  return ErrorCode(host.SetInfo(handle, info));
}

int SetDefaultDrive(Host& host, int drive) { return ErrorCode(host.SetDefaultDrive(drive)); }

bool FileExists(Host& host, std::string_view path) { return host.IsFile(path); }

namespace {

bool IsDriveRoot(std::string_view path) {
  return path.size() == 3 && path[1] == ':' && IsPathSeparator(path[2]);
}

}  // namespace

int CreateDirectoryChain(Host& host, std::string_view path) {
  if (IsDriveRoot(path)) return 1;
  std::string_view target = path;
  if (!target.empty() && target.back() == '\\') target.remove_suffix(1);
  // A lone "\" has become empty here and yields 0.
  if (target.empty()) return 0;
  if (host.IsDirectory(target)) return 1;
  // Each prefix that ends before a separator is a level, from the root down
  // (a drive, "C:", is none). A level that is missing is created; one that
  // cannot be made leaves every level below it missing too.
  for (std::size_t end = 1; end <= target.size(); ++end) {
    if (end < target.size() && !IsPathSeparator(target[end])) continue;
    const std::string_view level = target.substr(0, end);
    // A doubled separator gives a level that ends in one, such as "C:\A\" within "C:\A\\B", and it
    // names nothing new. For "C:\A\B" the levels that remain are "C:\A" and "C:\A\B".
    if (IsPathSeparator(level.back()) || (level.size() == 2 && level[1] == ':')) continue;
    if (host.IsDirectory(level)) continue;
    // A failed creation is forgiven if the directory is there after all, for example because
    // another process made it since the check above.
    if (host.CreateDirectory(level) != HostError::kNone && !host.IsDirectory(level)) return 0;
  }
  return host.IsDirectory(target) ? 1 : 0;
}

}  // namespace varno
