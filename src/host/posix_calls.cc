/*
 * Translates between the system interface and the host layer's terms: errno values into
 * HostErrors, `stat` results into standard information, and FAT stamps into times for the file
 * system. The functions share no state but errno, which LastError reads, so nothing that may
 * change it can come between a failed call and that reading. FinishReplacement answers with an
 * errno instead of a HostError, and has closed its descriptor whatever it returns.
 */
#include "host/posix_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "host/descriptor_write.h"
#include "host/open_beneath.h"

namespace varno {

HostError HostErrorFromErrno(int error) {
  switch (error) {
    case 0: return HostError::kNone;
    case ENOENT: return HostError::kFileNotFound;
    case ENOTDIR:
    case ELOOP: return HostError::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY: return HostError::kAccessDenied;
    case EBADF: return HostError::kInvalidHandle;
    case ENOMEM: return HostError::kNotEnoughMemory;
    case EXDEV: return HostError::kNotSameDevice;
    case EROFS: return HostError::kWriteProtect;
    case EBUSY:
    case ETXTBSY: return HostError::kSharingViolation;
    case EEXIST: return HostError::kFileExists;
    case EINVAL: return HostError::kInvalidParameter;
    case ENOSPC:
    case EDQUOT: return HostError::kDiskFull;
    case ENAMETOOLONG: return HostError::kFilenameTooLong;
    default: return HostError::kGeneralFailure;
  }
}

// The check has to come before the general table, which would make kNotSameDevice of EXDEV and
// kPathNotFound of ELOOP.
HostError LookupError(int error) {
  return LeavesTheDirectory(error) ? HostError::kFileNotFound : HostErrorFromErrno(error);
}

// A file of 0x140000000 bytes reads as 0xFFFFFFFF, not as its low 32 bits, 0x40000000.
std::uint32_t Clamp32(std::int64_t value) {
  if (value < 0) return 0;
  return value > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

void FillStatus(const struct stat& st, FileStatus3* info) {
  FileStatus3 result;
  FatStamp written = PackFatStamp(st.st_mtime);
  FatStamp accessed = PackFatStamp(st.st_atime);
  // The host keeps no creation time in `stat`: the last-write time is the
  // oldest the file is known to be.
  result.creationDate = written.date;
  result.creationTime = written.time;
  result.lastAccessDate = accessed.date;
  result.lastAccessTime = accessed.time;
  result.lastWriteDate = written.date;
  result.lastWriteTime = written.time;
  result.fileSize = Clamp32(st.st_size);
  // `st_blocks` counts units of 512 bytes whatever the file system's block size: 8 blocks are 4096
  // bytes. The cast makes the product 64 bits wide before it is clamped.
  result.allocatedSize = Clamp32(static_cast<std::int64_t>(st.st_blocks) * 512);
  if (S_ISDIR(st.st_mode)) result.attributes |= kAttrDirectory;
  // Only the owner's write bit counts: mode 0466 is read-only here.
  if (!(st.st_mode & S_IWUSR)) result.attributes |= kAttrReadOnly;
  result.attributes |= kAttrHostModePresent |
                       (static_cast<std::uint32_t>(st.st_mode & 0777) << kAttrHostModeShift);
  *info = result;
}

timespec StampTime(std::uint16_t date, std::uint16_t time) {
  timespec ts{};
  std::time_t when;
  if (UnpackFatStamp(FatStamp{date, time}, &when)) {
    ts.tv_sec = when;
  } else {
    // With UTIME_OMIT futimens ignores `tv_sec` and leaves that time of the file as it is.
    ts.tv_nsec = UTIME_OMIT;
  }
  return ts;
}

std::string Join(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  std::string joined = directory;
  joined += '/';
  joined += name;
  return joined;
}

int OpenAt(int dir, const char* name, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::openat(dir, name, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int FinishReplacement(int fd, std::string_view bytes, const struct stat* old) {
  bool ok = WriteAllTo(fd, bytes);
  // The permissions are set before fsync, so that it covers them as well as the bytes.
  if (ok && old != nullptr) ok = ::fchmod(fd, old->st_mode & 07777) == 0;
  if (ok) ok = ::fsync(fd) == 0;
  // Saved before close, which may overwrite errno. An error of close itself counts only when every
  // step before it succeeded.
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

bool PathOfDescriptor(int fd, std::string* path) {
  char buffer[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
  // readlink cuts a long path without saying so, so a full buffer counts as a failure. It adds no
  // NUL either, hence the explicit length below.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return false;
  path->assign(buffer, static_cast<std::size_t>(n));
  return true;
}

HostError SyncFileSystem(int fd) {
#ifdef __linux__
  if (::syncfs(fd) != 0) return LastError();
#else
  (void)fd;
  ::sync();
#endif
  return HostError::kNone;
}

}  // namespace varno
