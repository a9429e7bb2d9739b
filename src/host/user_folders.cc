// The user's own folders as roots of the host (host.h, AddUserFolder): the
// records' state directory and the directories the desktop store writes
// to. Unlike a drive, nothing below such a folder is found case-blind or
// through a link, even one that stays inside: every directory on the way
// is opened with no link followed, and the last name is looked at, opened
// and removed without following one. A record that names a file there, or
// a planted link in ~/.local/share, then leads nowhere but where it says.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "host/open_beneath.h"
#include "host/posix_host.h"

namespace varno {
namespace {

// The retry covers an open interrupted by a signal; other failures return -1 with errno as openat
// left it, which callers read at once. `name` should be a single name, since O_NOFOLLOW guards
// just the last part of a path.
int OpenIn(int dir, const std::string& name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(dir, name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A link met on the way, or at the last name, is refused by name.
HostError ErrorOf(int error) {
  // Both codes mean that a step would have left the folder or passed through a link, and callers
  // get one answer for them.
  if (error == ELOOP || error == EXDEV) return HostError::kLinkLeavesDrive;
  return HostErrorFromErrno(error);
}

// Goes on after short writes: of 10 bytes with 4 taken, the next call gets the other 6. Returns
// false with errno set; empty input succeeds without a call.
bool WriteEverything(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so one is given here for the caller to report.
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The folder part of a path below a user folder: up to the first '\\'.
std::string_view FolderPart(std::string_view path) { return path.substr(0, path.find('\\')); }

}  // namespace

// Registers a folder under its path without trailing slashes: "/home/u/x//" becomes "/home/u/x",
// while "/" stays. Later paths must give the folder in exactly this form.
HostError PosixHost::AddUserFolder(std::string_view folder, bool create) {
  std::string key(folder);
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  // A backslash ends the folder part of a path, so a folder with one in its name could not be
  // found again. A NUL would cut the path short in the system calls.
  if (key.empty() || key[0] != '/' || key.find('\0') != std::string::npos ||
      key.find('\\') != std::string::npos)
    return HostError::kInvalidParameter;
  // The lookup itself adds an empty entry. Each failure below must erase it, or InUserFolder would
  // count a folder that was not opened.
  std::unique_ptr<Root>& slot = userFolders_[key];
  // A folder that is already open is kept, and its descriptor with it.
  if (slot && slot->fd >= 0) return HostError::kNone;
  if (create) {
    // For "/a/b" the levels are "/a" and "/a/b". Starting at 1 passes over the root directory,
    // which needs no making.
    for (std::size_t slash = 1; slash <= key.size(); ++slash) {
      if (slash != key.size() && key[slash] != '/') continue;
      const std::string level = key.substr(0, slash);
      if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
        // Saved first, since erasing the entry may change errno.
        const int error = errno;
        userFolders_.erase(key);
        return HostErrorFromErrno(error);
      }
    }
  }
  // The folder's own path is the user's (as HOME and XDG_*_HOME give it),
  // so the kernel resolves it as the user's shell would.
  const int fd = ::open(key.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    userFolders_.erase(key);
    return HostErrorFromErrno(error);
  }
  // `slot` still refers to the entry here, because each path that erases it has returned.
  slot = std::make_unique<Root>();
  slot->hostPath = key;
  slot->fd = fd;
  return HostError::kNone;
}

// Compares just the part before the first backslash, as a whole: with "/home/u/x" registered,
// "/home/u/x\a" is inside, but "/home/u/x/a" is not.
bool PosixHost::InUserFolder(std::string_view path) const {
  if (userFolders_.empty() || path.empty() || path[0] != '/') return false;
  return userFolders_.count(std::string(FolderPart(path))) != 0;
}

// Splits a path into its root, a directory part and a last name without touching the disk.
// "/home/u/x\a\b/c" gives the directory "a/b" and the name "c"; the folder alone leaves both
// empty. `*place` changes just on success, and its root pointer is borrowed from userFolders_.
HostError PosixHost::LocateInUserFolder(std::string_view path, UserPlace* place) {
  auto it = userFolders_.find(std::string(FolderPart(path)));
  if (it == userFolders_.end()) return HostError::kPathNotFound;
  UserPlace found;
  found.root = it->second.get();
  const std::size_t backslash = path.find('\\');
  std::string_view rest =
      backslash == std::string_view::npos ? std::string_view() : path.substr(backslash + 1);
  std::vector<std::string> names;
  while (!rest.empty()) {
    // Below the folder both separators count. With none left, find_first_of gives npos, and the
    // minimum makes the rest one name.
    const std::size_t end = std::min(rest.find_first_of("\\/"), rest.size());
    const std::string_view name = rest.substr(0, end);
    // Refused rather than resolved, so that names cannot climb out of the folder.
    if (name == "." || name == ".." || name.find('\0') != std::string_view::npos)
      return HostError::kPathNotFound;
    // Doubled or trailing separators give empty names, which are dropped: "a\\b\" is a and b.
    if (!name.empty()) names.emplace_back(name);
    // Steps over the separator too; the minimum stops at the end after the last name.
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  // Written as i + 1 < size so that an empty list does not wrap around below zero.
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    if (i > 0) found.directory += '/';
    found.directory += names[i];
  }
  if (!names.empty()) found.name = names.back();
  *place = std::move(found);
  return HostError::kNone;
}

// The caller must close `*fd`. ENOENT here concerns a directory on the way, hence kPathNotFound
// and not an error about the last name.
HostError PosixHost::OpenUserPlaceDirectory(const UserPlace& place, int* fd) {
  const int dir = OpenBeneathWithoutLinks(place.root->fd, place.directory,
                                          O_RDONLY | O_DIRECTORY | O_NONBLOCK);
  if (dir < 0) return errno == ENOENT ? HostError::kPathNotFound : ErrorOf(errno);
  *fd = dir;
  return HostError::kNone;
}

// Callers that get kNone know that `st` is not a link's. UserQueryPathInfo and CheckPrivate rely
// on this and do not test for links themselves.
HostError PosixHost::UserStat(const UserPlace& place, struct stat* st) {
  if (place.name.empty()) {
    return ::fstat(place.root->fd, st) == 0 ? HostError::kNone : HostErrorFromErrno(errno);
  }
  int dir = -1;
  if (HostError e = OpenUserPlaceDirectory(place, &dir); e != HostError::kNone) return e;
  const bool ok = ::fstatat(dir, place.name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
  const int error = errno;
  ::close(dir);
  if (!ok) return HostErrorFromErrno(error);
  return S_ISLNK(st->st_mode) ? HostError::kLinkLeavesDrive : HostError::kNone;
}

// The handle is the descriptor itself and also the key of its entry in openFiles_. A path that
// names just the folder is refused.
HostError PosixHost::UserOpen(std::string_view path, OpenMode mode, int* handle) {
  UserPlace place;
  if (HostError e = LocateInUserFolder(path, &place); e != HostError::kNone) return e;
  if (place.name.empty()) return HostError::kAccessDenied;
  int dir = -1;
  if (HostError e = OpenUserPlaceDirectory(place, &dir); e != HostError::kNone) return e;
  // Non-blocking, so that a FIFO at the name cannot hang the open; it is
  // refused below, as everything that is not a regular file is.
  const int access = (mode == OpenMode::kReadOnly ? O_RDONLY : O_RDWR) | O_NONBLOCK;
  int fd = -1;
  bool truncate = false;
  if (mode == OpenMode::kCreateOrReplace) {
    // O_EXCL tells a new file from an old one: a new one needs no cut, while EEXIST leads to a
    // plain open and a cut after the checks. An old file keeps its mode, as 0600 counts just for a
    // new one.
    fd = OpenIn(dir, place.name, access | O_CREAT | O_EXCL, 0600);
    truncate = fd < 0 && errno == EEXIST;
  }
  if (fd < 0 && (mode != OpenMode::kCreateOrReplace || truncate)) {
    fd = OpenIn(dir, place.name, access);
  }
  // Holds the errno of the last open tried; close could overwrite it.
  const int error = errno;
  ::close(dir);
  if (fd < 0) return ErrorOf(error);
  OpenFile file;
  file.root = place.root;
  file.readOnly = mode == OpenMode::kReadOnly;
  // fstat fills the status kept with the file and settles its type in one call. It is taken before
  // the cut, so for a replaced file it still has the old size.
  if (::fstat(fd, &file.status) != 0 || !S_ISREG(file.status.st_mode) ||
      (truncate && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return HostError::kAccessDenied;
  }
  // Keeps the permission bits without the file type: 0100644 becomes 0644.
  file.mode = file.status.st_mode & 07777;
  // Marked at the open, not at the first write.
  if (!file.readOnly) place.root->written = true;
  openFiles_[fd] = file;
  *handle = fd;
  return HostError::kNone;
}

// `*info` is filled just when the place could be looked at and is not a link.
HostError PosixHost::UserQueryPathInfo(std::string_view path, FileStatus3* info) {
  UserPlace place;
  if (HostError e = LocateInUserFolder(path, &place); e != HostError::kNone) return e;
  struct stat st;
  if (HostError e = UserStat(place, &st); e != HostError::kNone) return e;
  FillStatus(st, info);
  return HostError::kNone;
}

// Looks first, so that a directory gets kAccessDenied whatever errno unlinkat would choose. The
// look and the removal use the same open directory.
HostError PosixHost::UserDelete(std::string_view path) {
  UserPlace place;
  if (HostError e = LocateInUserFolder(path, &place); e != HostError::kNone) return e;
  if (place.name.empty()) return HostError::kAccessDenied;
  int dir = -1;
  if (HostError e = OpenUserPlaceDirectory(place, &dir); e != HostError::kNone) return e;
  struct stat st;
  HostError result = HostError::kNone;
  if (::fstatat(dir, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    result = HostErrorFromErrno(errno);
  } else if (S_ISDIR(st.st_mode)) {
    result = HostError::kAccessDenied;
  } else if (::unlinkat(dir, place.name.c_str(), 0) != 0) {  // a link itself, never its target
    result = HostErrorFromErrno(errno);
  }
  ::close(dir);
  if (result == HostError::kNone) place.root->written = true;
  return result;
}

// Three cases are told apart before the removal: a link, something else that is no directory, and
// a directory, which must be empty to go.
HostError PosixHost::UserRemoveDirectory(std::string_view path) {
  UserPlace place;
  if (HostError e = LocateInUserFolder(path, &place); e != HostError::kNone) return e;
  if (place.name.empty()) return HostError::kAccessDenied;  // the folder itself stays
  int dir = -1;
  if (HostError e = OpenUserPlaceDirectory(place, &dir); e != HostError::kNone) return e;
  struct stat st;
  HostError result = HostError::kNone;
  if (::fstatat(dir, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    result = HostErrorFromErrno(errno);
  } else if (S_ISLNK(st.st_mode)) {
    result = HostError::kLinkLeavesDrive;
  } else if (!S_ISDIR(st.st_mode)) {
    result = HostError::kAccessDenied;
  } else if (::unlinkat(dir, place.name.c_str(), AT_REMOVEDIR) != 0) {
    // A directory with entries in it may be reported with either code.
    result = errno == ENOTEMPTY || errno == EEXIST ? HostError::kAccessDenied
                                                   : HostErrorFromErrno(errno);
  }
  ::close(dir);
  if (result == HostError::kNone) place.root->written = true;
  return result;
}

HostError PosixHost::UserRename(std::string_view from, std::string_view to) {
  UserPlace source, target;
  // Tested before the paths are split, so that a move between a user folder and some other place
  // is kNotSameDevice and not a missing path.
  if (!InUserFolder(from) || !InUserFolder(to)) return HostError::kNotSameDevice;
  if (HostError e = LocateInUserFolder(from, &source); e != HostError::kNone) return e;
  if (HostError e = LocateInUserFolder(to, &target); e != HostError::kNone) return e;
  // Two registered folders count as two devices, even when they share a file system.
  if (source.root != target.root) return HostError::kNotSameDevice;
  if (source.name.empty() || target.name.empty()) return HostError::kAccessDenied;
  int sourceDir = -1, targetDir = -1;
  if (HostError e = OpenUserPlaceDirectory(source, &sourceDir); e != HostError::kNone) return e;
  // The first descriptor is open by now and has to be closed on this way out.
  if (HostError e = OpenUserPlaceDirectory(target, &targetDir); e != HostError::kNone) {
    ::close(sourceDir);
    return e;
  }
  // renameat moves a link itself and replaces one at the target, never
  // what it leads to.
  const bool ok =
      ::renameat(sourceDir, source.name.c_str(), targetDir, target.name.c_str()) == 0;
  const int error = errno;
  // Done after the move, so that the new entry survives a crash.
  if (ok) ::fsync(targetDir);
  ::close(sourceDir);
  ::close(targetDir);
  if (!ok) return HostErrorFromErrno(error);
  source.root->written = true;
  return HostError::kNone;
}

// The new directory is private to the user (0700). Parents are not made: a missing one ends in
// OpenUserPlaceDirectory.
HostError PosixHost::UserCreateDirectory(std::string_view path) {
  UserPlace place;
  if (HostError e = LocateInUserFolder(path, &place); e != HostError::kNone) return e;
  if (place.name.empty()) return HostError::kFileExists;
  int dir = -1;
  if (HostError e = OpenUserPlaceDirectory(place, &dir); e != HostError::kNone) return e;
  const bool ok = ::mkdirat(dir, place.name.c_str(), 0700) == 0;
  const int error = errno;
  ::close(dir);
  if (!ok) return HostErrorFromErrno(error);
  place.root->written = true;
  return HostError::kNone;
}

// The old file stays untouched until the rename at the end; on a failure before it the temporary
// is removed and the old contents remain.
HostError PosixHost::UserReplaceFile(std::string_view path, std::string_view bytes) {
  UserPlace place;
  if (HostError e = LocateInUserFolder(path, &place); e != HostError::kNone) return e;
  if (place.name.empty()) return HostError::kAccessDenied;
  int dir = -1;
  if (HostError e = OpenUserPlaceDirectory(place, &dir); e != HostError::kNone) return e;
  struct stat old {};
  const bool existed = ::fstatat(dir, place.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  HostError result = HostError::kNone;
  if (existed && S_ISLNK(old.st_mode)) result = HostError::kLinkLeavesDrive;
  if (existed && !S_ISLNK(old.st_mode) && !S_ISREG(old.st_mode)) result = HostError::kAccessDenied;
  // Relies on errno from the fstatat above, so no call may be put between them.
  if (!existed && errno != ENOENT) result = HostErrorFromErrno(errno);
  // A temporary beside it, under a name nobody can guess or plant first.
  std::string temporary;
  int fd = -1;
  // Ends with an open descriptor, with an error in `result`, or after 100 names that were all
  // taken, which the next line turns into kFileExists.
  for (int attempt = 0; result == HostError::kNone && fd < 0 && attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, ".~varno-%016llx",
                  static_cast<unsigned long long>(names_()));
    temporary = name;
    fd = OpenIn(dir, temporary, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno != EEXIST) result = HostErrorFromErrno(errno);
  }
  if (result == HostError::kNone && fd < 0) result = HostError::kFileExists;
  if (result != HostError::kNone) {
    ::close(dir);
    return result;
  }
  // The order matters: contents and mode are complete and synced before the rename, so the name
  // does not lead to a half-written file after a crash.
  bool ok = WriteEverything(fd, bytes);
  // The temporary is made with 0600, so the old file's permission bits are copied over; a file
  // that is new keeps 0600.
  if (ok && existed) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  if (ok) ok = ::fsync(fd) == 0;
  // Means something just when `ok` is false; it is taken before close can change errno.
  int error = errno;
  // Closed on success and failure alike. A failed close can report a lost write, so it counts as a
  // failure, but it does not hide an earlier reason.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::renameat(dir, temporary.c_str(), dir, place.name.c_str()) == 0) {
    ::fsync(dir);
    ::close(dir);
    place.root->written = true;
    return HostError::kNone;
  }
  // Here `ok` is true just when renameat was the step that failed.
  if (ok) error = errno;
  ::unlinkat(dir, temporary.c_str(), 0);
  ::close(dir);
  return HostErrorFromErrno(error);
}

// For the folder "/home/u/x", directory "a" and name "b" the result is "/home/u/x/a/b". The disk
// is not asked, so nothing need be there.
HostError PosixHost::UserHostPath(std::string_view path, std::string* hostPath) {
  UserPlace place;
  if (HostError e = LocateInUserFolder(path, &place); e != HostError::kNone) return e;
  std::string result = place.root->hostPath;
  if (!place.directory.empty()) result += "/" + place.directory;
  if (!place.name.empty()) result += "/" + place.name;
  *hostPath = std::move(result);
  return HostError::kNone;
}

// A path outside the user folders is kInvalidParameter. `*names` is replaced on success and left
// alone on failure; the order is that of readdir, not sorted.
HostError PosixHost::ListDirectory(std::string_view path, std::vector<std::string>* names) {
  if (!InUserFolder(path)) return HostError::kInvalidParameter;
  UserPlace place;
  if (HostError e = LocateInUserFolder(path, &place); e != HostError::kNone) return e;
  // The directory itself is the place's last name: opened as a directory
  // below its parent, no link followed.
  UserPlace whole = place;
  // Moves the last name into the directory part, so that the opening without links covers it as
  // well.
  if (!place.name.empty()) {
    whole.directory = place.directory.empty() ? place.name : place.directory + "/" + place.name;
  }
  int fd = -1;
  if (HostError e = OpenUserPlaceDirectory(whole, &fd); e != HostError::kNone) return e;
  // On success the stream takes over the descriptor, so closedir below is the one close it gets.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return HostErrorFromErrno(errno);
  }
  constexpr std::size_t kMostNames = 1 << 18;
  std::vector<std::string> found;
  HostError result = HostError::kNone;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // At 262144 names the listing fails as a whole instead of returning a part that looks
    // complete.
    if (found.size() >= kMostNames) {
      result = HostError::kNotEnoughMemory;
      break;
    }
    found.emplace_back(name);
  }
  ::closedir(dir);
  if (result == HostError::kNone) *names = std::move(found);
  return result;
}

HostError PosixHost::CheckPrivate(std::string_view path) {
  if (!InUserFolder(path)) return HostError::kInvalidParameter;
  UserPlace place;
  if (HostError e = LocateInUserFolder(path, &place); e != HostError::kNone) return e;
  struct stat st;
  if (HostError e = UserStat(place, &st); e != HostError::kNone) return e;
  // The owner must be the effective user, and neither group nor others may write: 0755 passes,
  // 0775 is refused. Read access for others is no obstacle.
  if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return HostError::kAccessDenied;
  return HostError::kNone;
}

// Takes an exclusive flock, made with the file if it is missing, and tries for up to
// `waitSeconds`. The file is left in place when the wait fails.
HostError PosixHost::LockFile(std::string_view path, int waitSeconds, int* lock) {
  if (!InUserFolder(path)) return HostError::kInvalidParameter;
  UserPlace place;
  if (HostError e = LocateInUserFolder(path, &place); e != HostError::kNone) return e;
  if (place.name.empty()) return HostError::kAccessDenied;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  for (;;) {
    int dir = -1;
    if (HostError e = OpenUserPlaceDirectory(place, &dir); e != HostError::kNone) return e;
    // Opened anew in each round: if the holder deleted the file, this makes or finds the next one
    // under the name.
    const int fd = OpenIn(dir, place.name, O_RDWR | O_CREAT | O_NONBLOCK, 0600);
    if (fd < 0) {
      const int error = errno;
      ::close(dir);
      return ErrorOf(error);
    }
    struct stat held, named;
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      ::close(fd);
      ::close(dir);
      return HostError::kAccessDenied;
    }
    int locked;
    do {
      // LOCK_NB keeps the call from blocking, so the deadline below can be kept.
      locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    const int lockError = errno;
    // The lock counts only on the file that still bears the name: the one
    // who held it may have deleted or renamed it meanwhile.
    const bool current = locked == 0 &&
                         ::fstatat(dir, place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                         named.st_dev == held.st_dev && named.st_ino == held.st_ino;
    ::close(dir);
    if (current) {
      // The host keeps the descriptor in its own list too, beside the copy given to the caller.
      locks_.push_back(fd);
      *lock = fd;
      return HostError::kNone;
    }
    ::close(fd);
    if (locked != 0 && lockError != EWOULDBLOCK) return HostErrorFromErrno(lockError);
    // Checked after a try, so even a wait of 0 seconds makes one.
    if (locked != 0 && std::chrono::steady_clock::now() >= deadline)
      return HostError::kSharingViolation;
    // Sleeps just when another holder has the lock. If the lock was won on a file that no longer
    // bears the name, closing it has released it and the next round starts at once.
    if (locked != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace varno
