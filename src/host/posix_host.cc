#include "host/posix_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#ifdef __linux__
#include <sys/vfs.h>
#endif

#include "host/program_start.h"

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

namespace {

HostError LastError() { return HostErrorFromErrno(errno); }

bool SameIgnoringCase(const char* a, const std::string& b) {
  std::size_t i = 0;
  for (; a[i] != '\0' && i < b.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return a[i] == '\0' && i == b.size();
}

// The name in `directory` that equals `name` but for the case of a-z. When
// several do, the smallest byte-wise, so that the choice never varies.
bool FindIgnoringCase(const std::string& directory, const std::string& name, std::string* found) {
  DIR* dir = opendir(directory.empty() ? "/" : directory.c_str());
  if (dir == nullptr) return false;
  bool any = false;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (SameIgnoringCase(entry->d_name, name) && (!any || *found > entry->d_name)) {
      *found = entry->d_name;
      any = true;
    }
  }
  closedir(dir);
  return any;
}

// The host path of `names` below `root` ("" for the host's root): each name
// that exists in some case is taken in its real case; from the first that
// does not, the rest are taken as given.
std::string FindOnDisk(const std::string& root, const std::vector<std::string>& names) {
  std::string current = root;
  bool lookUp = true;
  for (const std::string& name : names) {
    std::string candidate = current + "/" + name;
    if (lookUp) {
      struct stat st;
      if (lstat(candidate.c_str(), &st) != 0) {
        std::string real;
        if (errno == ENOENT && FindIgnoringCase(current, name, &real)) {
          candidate = current + "/" + real;
        } else {
          lookUp = false;
        }
      }
    }
    current = std::move(candidate);
  }
  return current.empty() ? "/" : current;
}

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
  result.allocatedSize = Clamp32(static_cast<std::int64_t>(st.st_blocks) * 512);
  if (S_ISDIR(st.st_mode)) result.attributes |= kAttrDirectory;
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
    ts.tv_nsec = UTIME_OMIT;
  }
  return ts;
}

}  // namespace

PosixHost::PosixHost(DriveMap drives) : drives_(std::move(drives)) {
  // umask can only be read by setting it; put it straight back.
  mode_t mask = umask(022);
  umask(mask);
  processUmask_ = mask;
}

PosixHost::~PosixHost() {
  for (int fd : openHandles_) close(fd);
}

HostError PosixHost::DriveRoot(int drive, std::string* root) {
  const std::string* directory = drives_.Find(drive);
  if (directory == nullptr) return HostError::kInvalidDrive;
  if (drives_.CreateWhenNeeded(drive)) {
    // Make the directory and its missing parents, private to the user as
    // the XDG rules ask for directories they make.
    for (std::size_t slash = 1; slash <= directory->size(); ++slash) {
      if (slash != directory->size() && (*directory)[slash] != '/') continue;
      std::string level = directory->substr(0, slash);
      if (mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return LastError();
    }
    drives_.Set(drive, *directory, /*createWhenNeeded=*/false);
    directory = drives_.Find(drive);
  }
  *root = *directory == "/" ? std::string() : *directory;
  return HostError::kNone;
}

HostError PosixHost::Resolve(std::string_view path, ResolvedPath* resolved,
                             std::string* host_path) {
  ResolvedPath result;
  auto current = [this](int drive) {
    return drive >= 1 && drive <= 26 ? currentDirectories_[drive - 1] : std::vector<std::string>();
  };
  if (!ResolvePath(path, currentDrive_, current, &result)) return HostError::kPathNotFound;
  std::string root;
  if (!result.hostPath) {
    if (HostError e = DriveRoot(result.drive, &root); e != HostError::kNone) return e;
  }
  *host_path = FindOnDisk(root, result.names);
  if (resolved != nullptr) *resolved = std::move(result);
  return HostError::kNone;
}

namespace {

bool IsOpen(const std::vector<int>& handles, int handle) {
  return std::find(handles.begin(), handles.end(), handle) != handles.end();
}

}  // namespace

HostError PosixHost::Open(std::string_view path, OpenMode mode, int* handle) {
  std::string hostPath;
  if (HostError e = Resolve(path, nullptr, &hostPath); e != HostError::kNone) return e;
  // O_NONBLOCK keeps a FIFO from hanging the open; it is cleared below.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (mode) {
    case OpenMode::kExisting: flags |= O_RDWR; break;
    case OpenMode::kCreateOrReplace: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::kReadOnly: flags |= O_RDONLY; break;
  }
  int fd;
  do {
    fd = open(hostPath.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return LastError();
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return HostError::kAccessDenied;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  openHandles_.push_back(fd);
  *handle = fd;
  return HostError::kNone;
}

HostError PosixHost::Close(int handle) {
  auto it = std::find(openHandles_.begin(), openHandles_.end(), handle);
  if (it == openHandles_.end()) return HostError::kInvalidHandle;
  openHandles_.erase(it);
  // Linux releases the descriptor even when close reports an error, so
  // close is never retried.
  if (close(handle) != 0 && errno != EINTR) return LastError();
  return HostError::kNone;
}

HostError PosixHost::Read(int handle, void* buffer, std::size_t count, std::size_t* done) {
  if (!IsOpen(openHandles_, handle)) return HostError::kInvalidHandle;
  count = std::min<std::size_t>(count, SSIZE_MAX);
  ssize_t got;
  do {
    got = read(handle, buffer, count);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return LastError();
  *done = static_cast<std::size_t>(got);
  return HostError::kNone;
}

HostError PosixHost::Write(int handle, const void* buffer, std::size_t count,
                           std::size_t* done) {
  if (!IsOpen(openHandles_, handle)) return HostError::kInvalidHandle;
  count = std::min<std::size_t>(count, SSIZE_MAX);
  ssize_t put;
  do {
    put = write(handle, buffer, count);
  } while (put < 0 && errno == EINTR);
  if (put < 0) return LastError();
  *done = static_cast<std::size_t>(put);
  return HostError::kNone;
}

HostError PosixHost::CopyRange(int from, int to, std::size_t count, std::size_t* done) {
  if (!IsOpen(openHandles_, from) || !IsOpen(openHandles_, to)) return HostError::kInvalidHandle;
  // Where the kernel can, it copies between the two files itself, which
  // saves passing every byte through user space twice.
  const off_t fromStart = lseek(from, 0, SEEK_CUR);
  const off_t toStart = lseek(to, 0, SEEK_CUR);
  if (fromStart < 0 || toStart < 0) return LastError();
  count = std::min<std::size_t>(count, SSIZE_MAX);
  ssize_t copied;
  do {
    copied = copy_file_range(from, nullptr, to, nullptr, count, 0);
  } while (copied < 0 && errno == EINTR);
  if (copied < 0) {
    const int error = errno;
    lseek(from, fromStart, SEEK_SET);
    lseek(to, toStart, SEEK_SET);
    // The file systems and kernels that cannot copy this way: the caller
    // reads and writes instead.
    if (error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
        error == EBADF)
      return HostError::kInvalidParameter;
    errno = error;
    return LastError();
  }
  *done = static_cast<std::size_t>(copied);
  return HostError::kNone;
}

HostError PosixHost::Seek(int handle, std::int64_t offset, SeekOrigin origin,
                          std::int64_t* position) {
  if (!IsOpen(openHandles_, handle)) return HostError::kInvalidHandle;
  int whence = origin == SeekOrigin::kStart ? SEEK_SET
               : origin == SeekOrigin::kCurrent ? SEEK_CUR
                                                : SEEK_END;
  off_t result = lseek(handle, static_cast<off_t>(offset), whence);
  if (result < 0) return LastError();
  *position = result;
  return HostError::kNone;
}

HostError PosixHost::QueryInfo(int handle, FileStatus3* info) {
  if (!IsOpen(openHandles_, handle)) return HostError::kInvalidHandle;
  struct stat st;
  if (fstat(handle, &st) != 0) return LastError();
  FillStatus(st, info);
  return HostError::kNone;
}

HostError PosixHost::SetInfo(int handle, const FileStatus3& info) {
  if (!IsOpen(openHandles_, handle)) return HostError::kInvalidHandle;
  struct stat st;
  if (fstat(handle, &st) != 0) return LastError();
  timespec times[2] = {StampTime(info.lastAccessDate, info.lastAccessTime),
                       StampTime(info.lastWriteDate, info.lastWriteTime)};
  HostError result = HostError::kNone;
  if (futimens(handle, times) != 0) result = LastError();

  // Only the rwx bits travel: set-user-ID and the like from a distribution
  // medium are never given to an installed file.
  mode_t mode = st.st_mode & 0777;
  if (info.attributes & kAttrHostModePresent) {
    mode = ((info.attributes & kAttrHostModeMask) >> kAttrHostModeShift) & ~processUmask_;
  }
  if (info.attributes & kAttrReadOnly) {
    mode &= ~static_cast<mode_t>(0222);
  } else {
    mode |= S_IWUSR;
  }
  if (fchmod(handle, mode) != 0 && result == HostError::kNone) result = LastError();
  return result;
}

HostError PosixHost::QueryPathInfo(std::string_view path, FileStatus3* info) {
  std::string hostPath;
  if (HostError e = Resolve(path, nullptr, &hostPath); e != HostError::kNone) return e;
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) return LastError();
  FillStatus(st, info);
  return HostError::kNone;
}

HostError PosixHost::Delete(std::string_view path) {
  std::string hostPath;
  if (HostError e = Resolve(path, nullptr, &hostPath); e != HostError::kNone) return e;
  struct stat st;
  if (lstat(hostPath.c_str(), &st) != 0) return LastError();
  if (S_ISDIR(st.st_mode)) return HostError::kAccessDenied;
  if (unlink(hostPath.c_str()) != 0) return LastError();
  return HostError::kNone;
}

HostError PosixHost::Rename(std::string_view from, std::string_view to) {
  std::string fromPath, toPath;
  ResolvedPath fromResolved, toResolved;
  if (HostError e = Resolve(from, &fromResolved, &fromPath); e != HostError::kNone) return e;
  if (HostError e = Resolve(to, &toResolved, &toPath); e != HostError::kNone) return e;
  // Two drives may share one host file system, where rename would succeed;
  // a move between drives is refused all the same.
  if (fromResolved.hostPath != toResolved.hostPath || fromResolved.drive != toResolved.drive) {
    return HostError::kNotSameDevice;
  }
  if (rename(fromPath.c_str(), toPath.c_str()) != 0) return LastError();
  return HostError::kNone;
}

HostError PosixHost::CreateDirectory(std::string_view path) {
  std::string hostPath;
  if (HostError e = Resolve(path, nullptr, &hostPath); e != HostError::kNone) return e;
  if (mkdir(hostPath.c_str(), 0777) != 0) return LastError();
  return HostError::kNone;
}

bool PosixHost::DriveExists(int drive) { return drives_.Find(drive) != nullptr; }

HostError PosixHost::DriveFileSystem(int drive, FileSystemKind* kind) {
  std::string root;
  if (HostError e = DriveRoot(drive, &root); e != HostError::kNone) return e;
#ifdef __linux__
  struct statfs fs;
  if (statfs(root.empty() ? "/" : root.c_str(), &fs) != 0) return LastError();
  // vfat and msdos share one magic number; every other file system allows
  // blanks in names.
  constexpr long kMsdosSuperMagic = 0x4d44;
  *kind = fs.f_type == kMsdosSuperMagic ? FileSystemKind::kFat : FileSystemKind::kHpfs;
#else
  *kind = FileSystemKind::kHpfs;
#endif
  return HostError::kNone;
}

HostError PosixHost::FreeSpace(int drive, std::uint64_t* bytes) {
  std::string root;
  if (HostError e = DriveRoot(drive, &root); e != HostError::kNone) return e;
  struct statvfs fs;
  if (statvfs(root.empty() ? "/" : root.c_str(), &fs) != 0) return LastError();
  *bytes = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
  return HostError::kNone;
}

HostError PosixHost::SetDefaultDrive(int drive) {
  if (!DriveExists(drive)) return HostError::kInvalidDrive;
  currentDrive_ = drive;
  return HostError::kNone;
}

int PosixHost::DefaultDrive() { return currentDrive_; }

HostError PosixHost::SetCurrentDirectory(std::string_view path) {
  ResolvedPath resolved;
  std::string hostPath;
  if (HostError e = Resolve(path, &resolved, &hostPath); e != HostError::kNone) return e;
  if (resolved.hostPath) return HostError::kPathNotFound;
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) {
    return errno == ENOENT ? HostError::kPathNotFound : LastError();
  }
  if (!S_ISDIR(st.st_mode)) return HostError::kPathNotFound;
  currentDirectories_[resolved.drive - 1] = std::move(resolved.names);
  return HostError::kNone;
}

HostError PosixHost::CurrentDirectory(int drive, std::string* directory) {
  if (!DriveExists(drive)) return HostError::kInvalidDrive;
  *directory = JoinNames(currentDirectories_[drive - 1]);
  return HostError::kNone;
}

HostError PosixHost::HostPath(std::string_view path, std::string* host_path) {
  return Resolve(path, nullptr, host_path);
}

HostError PosixHost::StartProgram(std::string_view path, std::string_view parameters) {
  std::string program;
  if (HostError e = Resolve(path, nullptr, &program); e != HostError::kNone) return e;
  struct stat st;
  if (stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return HostError::kFileNotFound;
  bool windows = IsWindowsExecutable(program);
  std::string wine = windows ? FindOnPath("wine", std::getenv("PATH")) : std::string();
  // The program starts where the current drive's current directory is, as
  // a program started with no start-up directory of its own would.
  std::string workingDirectory;
  std::string current = JoinNames(currentDirectories_[currentDrive_ - 1]);
  if (HostPath(std::string(1, DriveLetter(currentDrive_)) + ":\\" + current, &workingDirectory) !=
      HostError::kNone) {
    workingDirectory.clear();
  }
  StartDetached(ProgramArguments(program, parameters, windows, wine), workingDirectory);
  return HostError::kNone;
}

}  // namespace varno
