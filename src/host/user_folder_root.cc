/*
 * Works on one host folder through a descriptor that Make opens and the destructor closes. Find
 * splits a list of names into a Place, a directory part and a last name, without touching the
 * disk. Operations on a name then open that directory afresh below the descriptor with
 * OpenDirectory and act on the last name relative to it, so a check and the act after it stay in
 * one directory even if a folder above is renamed meanwhile. Opening for writing, deleting,
 * renaming, making and replacing set a flag, shared with the files handed out, that tells Flush
 * whether there is anything to sync.
 */
#include "host/user_folder_root.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "host/descriptor_file.h"
#include "host/folder_trust.h"
#include "host/open_beneath.h"
#include "host/posix_calls.h"

namespace varno {
namespace {

// Opens one name in `dir`, again when a signal interrupts the call. O_NOFOLLOW makes a link at
// that name fail with ELOOP, and O_CLOEXEC keeps the descriptor from programs started later.
// `mode` counts just with O_CREAT.
int OpenIn(int dir, const std::string& name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(dir, name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A link met on the way, or at the last name, is refused by name.
HostError ErrorOf(int error) {
  // ELOOP is how an open with O_NOFOLLOW reports a link at the name; EXDEV gets the same answer.
  if (error == ELOOP || error == EXDEV) return HostError::kLinkLeavesDrive;
  return HostErrorFromErrno(error);
}

}  // namespace

// Files and locks handed out have descriptors of their own, which this leaves open.
UserFolderRoot::~UserFolderRoot() {
  if (fd_ >= 0) ::close(fd_);
}

// `*root` is set just on success. The root keeps a reference to `names`, so the generator must
// outlive it.
HostError UserFolderRoot::Make(const std::string& folder, bool create, unsigned umask,
                               std::mt19937_64& names, std::unique_ptr<UserFolderRoot>* root) {
  // Nothing is made, or used, where another user could redirect it: the
  // deepest part of the path that is there is looked at before anything
  // is made below it.
  std::string there = folder;
  // Cuts one name at a time: with "/home/u" there, "/home/u/a/b" becomes "/home/u/a", then
  // "/home/u". The maximum with 1 keeps the slash of "/", where the loop stops.
  while (there.size() > 1 && ::access(there.c_str(), F_OK) != 0)
    there.erase(std::max<std::size_t>(there.rfind('/'), 1));
  const int thereFd = ::open(there.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (thereFd < 0) return LastError();
  if (OthersCouldRedirect(there, thereFd)) {
    ::close(thereFd);
    return HostError::kAccessDenied;
  }
  if (there == folder) {
    // The folder is there: opened and looked at once, it is the root.
    root->reset(new UserFolderRoot(folder, thereFd, umask, names));
    return HostError::kNone;
  }
  ::close(thereFd);
  // Without `create`, a folder that is missing falls through to the open below, which gives the
  // reason.
  if (create) {
    // Makes each level from the top: "/a/b" gives "/a" at slash 2 and "/a/b" at slash 4, the end
    // of the path. A level that is there already is passed over; if it is no directory, the next
    // mkdir or the open fails.
    for (std::size_t slash = 1; slash <= folder.size(); ++slash) {
      if (slash != folder.size() && folder[slash] != '/') continue;
      const std::string level = folder.substr(0, slash);
      if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return LastError();
    }
  }
  // The folder's own path is the user's (as HOME and XDG_*_HOME give it),
  // so the kernel resolves it as the user's shell would.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  // The first look covered just the part that was there before; the folder itself is judged here,
  // on the descriptor that will be kept.
  if (OthersCouldRedirect(folder, fd)) {
    ::close(fd);
    return HostError::kAccessDenied;
  }
  root->reset(new UserFolderRoot(folder, fd, umask, names));
  return HostError::kNone;
}

// The names a, b, c give a directory part of a and b and the last name c. The directory part is
// added to what `place` already holds, so `place` must come in fresh.
HostError UserFolderRoot::Find(const std::vector<std::string>& names, bool lenient, Place* place) {
  (void)lenient;
  // Names are taken exactly: whether they exist is each operation's
  // business, with no link followed on the way.
  for (std::size_t i = 0; i + 1 < names.size(); ++i) place->directory = Join(place->directory, names[i]);
  if (!names.empty()) place->name = names.back();
  // An empty list stands for the folder itself, which is open and so exists; for other places the
  // flag stays false without a look at the disk.
  place->exists = names.empty();
  return HostError::kNone;
}

// A directory missing on the way becomes kPathNotFound, which keeps it apart from a last name that
// is missing. `*fd` is set just on success.
HostError UserFolderRoot::OpenDirectory(const Place& place, int* fd) {
  const int dir = OpenBeneathWithoutLinks(fd_, place.directory,
                                          O_RDONLY | O_DIRECTORY | O_NONBLOCK);
  if (dir < 0) return errno == ENOENT ? HostError::kPathNotFound : ErrorOf(errno);
  *fd = dir;
  return HostError::kNone;
}

// An empty name means the folder itself, read through its own descriptor. For a link, `st` holds
// the link's own status although an error is returned.
HostError UserFolderRoot::StatPlace(const Place& place, struct stat* st) {
  if (place.name.empty()) {
    return ::fstat(fd_, st) == 0 ? HostError::kNone : HostErrorFromErrno(errno);
  }
  int dir = -1;
  if (HostError e = OpenDirectory(place, &dir); e != HostError::kNone) return e;
  const bool ok = ::fstatat(dir, place.name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
  // Kept before close, which may change errno.
  const int error = errno;
  ::close(dir);
  if (!ok) return HostErrorFromErrno(error);
  return S_ISLNK(st->st_mode) ? HostError::kLinkLeavesDrive : HostError::kNone;
}

HostError UserFolderRoot::Status(const Place& place, FileStatus3* info) {
  struct stat st;
  if (HostError e = StatPlace(place, &st); e != HostError::kNone) return e;
  FillStatus(st, info);
  return HostError::kNone;
}

// Just the two "not found" errors count as absence. A link, or a place that cannot be looked at,
// counts as taken, so a caller does not think the name is free.
bool UserFolderRoot::NameExists(const Place& place) {
  FileStatus3 info;
  const HostError error = Status(place, &info);
  return error != HostError::kFileNotFound && error != HostError::kPathNotFound;
}

// False for a link that leads to a directory too, since StatPlace returns an error for links.
bool UserFolderRoot::IsDirectory(const Place& place) {
  struct stat st;
  return StatPlace(place, &st) == HostError::kNone && S_ISDIR(st.st_mode);
}

// kCreateOrReplace first tries to create the file exclusively, and opens what is there just when
// that fails with EEXIST. The other modes open an existing file and never create one.
HostError UserFolderRoot::Open(const Place& place, OpenMode mode, std::unique_ptr<RootFile>* file) {
  if (place.name.empty()) return HostError::kAccessDenied;
  int dir = -1;
  if (HostError e = OpenDirectory(place, &dir); e != HostError::kNone) return e;
  // Non-blocking, so that a FIFO at the name cannot hang the open; it is
  // refused below, as everything that is not a regular file is.
  const int access = (mode == OpenMode::kReadOnly ? O_RDONLY : O_RDWR) | O_NONBLOCK;
  int fd = -1;
  bool truncate = false;
  if (mode == OpenMode::kCreateOrReplace) {
    // A link at the name also gives EEXIST here; the second open then fails on it with ELOOP.
    // Other failures skip the second open, so their errno is the one reported.
    fd = OpenIn(dir, place.name, access | O_CREAT | O_EXCL, 0600);
    truncate = fd < 0 && errno == EEXIST;
  }
  if (fd < 0 && (mode != OpenMode::kCreateOrReplace || truncate)) {
    fd = OpenIn(dir, place.name, access);
  }
  const int error = errno;
  ::close(dir);
  if (fd < 0) return ErrorOf(error);
  struct stat status;
  // The type is checked on the open descriptor before the cut to length zero, so nothing but a
  // regular file is emptied. O_TRUNC in the open would act before this check.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      (truncate && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return HostError::kAccessDenied;
  }
  const bool readOnly = mode == OpenMode::kReadOnly;
  // Set at the open, before a byte is written. The file also gets a callback that can set the flag
  // again after a Flush; it captures `this`, so it may run only while the root lives.
  if (!readOnly) written_ = true;
  *file = std::make_unique<DescriptorFile>(fd, readOnly, status, umask_, [this] { written_ = true; });
  return HostError::kNone;
}

// Unlike Open and Status, this accepts a link, so a planted one can be removed. Directories are
// refused before unlinkat is tried.
HostError UserFolderRoot::Delete(const Place& place) {
  if (place.name.empty()) return HostError::kAccessDenied;
  int dir = -1;
  if (HostError e = OpenDirectory(place, &dir); e != HostError::kNone) return e;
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
  if (result == HostError::kNone) written_ = true;
  return result;
}

HostError UserFolderRoot::RemoveDirectory(const Place& place) {
  if (place.name.empty()) return HostError::kAccessDenied;  // the folder itself stays
  int dir = -1;
  if (HostError e = OpenDirectory(place, &dir); e != HostError::kNone) return e;
  struct stat st;
  HostError result = HostError::kNone;
  if (::fstatat(dir, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    result = HostErrorFromErrno(errno);
  } else if (S_ISLNK(st.st_mode)) {
    result = HostError::kLinkLeavesDrive;
  } else if (!S_ISDIR(st.st_mode)) {
    result = HostError::kAccessDenied;
  } else if (::unlinkat(dir, place.name.c_str(), AT_REMOVEDIR) != 0) {
    // POSIX allows either code for a directory that is not empty.
    result = errno == ENOTEMPTY || errno == EEXIST ? HostError::kAccessDenied
                                                   : HostErrorFromErrno(errno);
  }
  ::close(dir);
  if (result == HostError::kNone) written_ = true;
  return result;
}

// Both directories are open before anything moves, so a missing target directory leaves the source
// as it was.
HostError UserFolderRoot::Rename(const Place& source, const Place& target) {
  if (source.name.empty() || target.name.empty()) return HostError::kAccessDenied;
  int sourceDir = -1, targetDir = -1;
  if (HostError e = OpenDirectory(source, &sourceDir); e != HostError::kNone) return e;
  if (HostError e = OpenDirectory(target, &targetDir); e != HostError::kNone) {
    ::close(sourceDir);
    return e;
  }
  // renameat moves a link itself and replaces one at the target, never
  // what it leads to.
  const bool ok =
      ::renameat(sourceDir, source.name.c_str(), targetDir, target.name.c_str()) == 0;
  const int error = errno;
  // Brings the new entry to the disk; the outcome reported is that of renameat alone.
  if (ok) ::fsync(targetDir);
  ::close(sourceDir);
  ::close(targetDir);
  if (!ok) return HostErrorFromErrno(error);
  written_ = true;
  return HostError::kNone;
}

// Makes one level: a missing parent is kPathNotFound. An empty name is the folder itself, which is
// there already.
HostError UserFolderRoot::MakeDirectory(const Place& place) {
  if (place.name.empty()) return HostError::kFileExists;
  int dir = -1;
  if (HostError e = OpenDirectory(place, &dir); e != HostError::kNone) return e;
  const bool ok = ::mkdirat(dir, place.name.c_str(), 0700) == 0;
  const int error = errno;
  ::close(dir);
  if (!ok) return HostErrorFromErrno(error);
  written_ = true;
  return HostError::kNone;
}

// Writes a new file beside the old one and renames it into place, so a reader of the name finds
// the old contents or the new ones, not a mixture.
HostError UserFolderRoot::ReplaceFile(const Place& place, std::string_view bytes) {
  if (place.name.empty()) return HostError::kAccessDenied;
  int dir = -1;
  if (HostError e = OpenDirectory(place, &dir); e != HostError::kNone) return e;
  struct stat old {};
  const bool existed = ::fstatat(dir, place.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  HostError result = HostError::kNone;
  if (existed && S_ISLNK(old.st_mode)) result = HostError::kLinkLeavesDrive;
  if (existed && !S_ISLNK(old.st_mode) && !S_ISREG(old.st_mode)) result = HostError::kAccessDenied;
  // errno is still that of fstatat, as no call has come between; ENOENT just means a new file.
  if (!existed && errno != ENOENT) result = HostErrorFromErrno(errno);
  // A temporary beside it, under a name nobody can guess or plant first.
  std::string temporary;
  int fd = -1;
  // A name that is taken gives EEXIST and another try; a different error lands in `result` and
  // ends the loop. The name is 8 characters and 16 hex digits, 24 in all, which fits the 32 bytes.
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
  // Gives 0 or an errno value. The old file's status goes along just when there was one.
  int error = FinishReplacement(fd, bytes, existed ? &old : nullptr);
  const bool ok = error == 0;
  if (ok && ::renameat(dir, temporary.c_str(), dir, place.name.c_str()) == 0) {
    ::fsync(dir);
    ::close(dir);
    written_ = true;
    return HostError::kNone;
  }
  // `ok` still true here means that the rename failed, so its errno is taken before unlinkat can
  // change it.
  if (ok) error = errno;
  ::unlinkat(dir, temporary.c_str(), 0);
  ::close(dir);
  return HostErrorFromErrno(error);
}

HostError UserFolderRoot::CheckPrivate(const Place& place) {
  struct stat st;
  if (HostError e = StatPlace(place, &st); e != HostError::kNone) return e;
  // Mode 0644 passes, as 0644 & 0022 is 0; 0664 leaves 0020 and is refused. Directories are held
  // to the same rule, but not to the link count below, which is often above one for them.
  if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return HostError::kAccessDenied;
  // A file of ours has one name: a second is a hard link to some other
  // file (a system file's, planted at a journal's name, would be written).
  if (S_ISREG(st.st_mode) && st.st_nlink != 1) return HostError::kAccessDenied;
  return HostError::kNone;
}

// Opens and tries anew in each round, because the name may lead to another file by then. On
// success the caller gets the descriptor, and the lock lasts as long as it stays open.
HostError UserFolderRoot::LockFile(const Place& place, int waitSeconds, int* lock) {
  if (place.name.empty()) return HostError::kAccessDenied;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  for (;;) {
    int dir = -1;
    if (HostError e = OpenDirectory(place, &dir); e != HostError::kNone) return e;
    const int fd = OpenIn(dir, place.name, O_RDWR | O_CREAT | O_NONBLOCK, 0600);
    if (fd < 0) {
      const int error = errno;
      ::close(dir);
      return ErrorOf(error);
    }
    // `held` is the file that was opened and locked, `named` what bears the name now.
    struct stat held, named;
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      ::close(fd);
      ::close(dir);
      return HostError::kAccessDenied;
    }
    int locked;
    do {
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
      *lock = fd;
      return HostError::kNone;
    }
    ::close(fd);
    if (locked != 0 && lockError != EWOULDBLOCK) return HostErrorFromErrno(lockError);
    // With `waitSeconds` 0 the first refusal already ends the wait. A lock won on a file that lost
    // its name skips both the deadline and the sleep and goes straight to the next round.
    if (locked != 0 && std::chrono::steady_clock::now() >= deadline)
      return HostError::kSharingViolation;
    if (locked != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

HostError UserFolderRoot::ListDirectory(const Place& place, std::vector<std::string>* names) {
  // The directory itself is the place's last name: opened as a directory
  // below its parent, no link followed.
  Place whole = place;
  // Directory "a" and name "b" give "a/b". With an empty name the place's directory is listed as
  // it is.
  if (!place.name.empty()) {
    whole.directory = place.directory.empty() ? place.name : place.directory + "/" + place.name;
  }
  int fd = -1;
  if (HostError e = OpenDirectory(whole, &fd); e != HostError::kNone) return e;
  // From here the stream owns `fd`, and closedir closes it.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return HostErrorFromErrno(errno);
  }
  // 262144 names; a directory with more fails as a whole, and `*names` stays as it was.
  constexpr std::size_t kMostNames = 1 << 18;
  std::vector<std::string> found;
  HostError result = HostError::kNone;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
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

// The kind is fixed, whatever the host's file system is. The free space is what an unprivileged
// user may still take, widened to 64 bits before the multiplication.
HostError UserFolderRoot::Describe(FileSystemKind* kind, std::uint64_t* freeBytes) {
  struct statvfs space;
  if (::fstatvfs(fd_, &space) != 0) return LastError();
  *kind = FileSystemKind::kHpfs;
  *freeBytes = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
  return HostError::kNone;
}

// Joins text without a look at the disk, so the path may name nothing.
HostError UserFolderRoot::HostPathOf(const Place& place, std::string* path) {
  std::string result = folder_;
  if (!place.directory.empty()) result += "/" + place.directory;
  if (!place.name.empty()) result += "/" + place.name;
  *path = std::move(result);
  return HostError::kNone;
}

// A link, a directory and a failed look all come back as kFileNotFound.
HostError UserFolderRoot::ProgramPath(const Place& place, std::string* path) {
  struct stat st;
  if (StatPlace(place, &st) != HostError::kNone || !S_ISREG(st.st_mode))
    return HostError::kFileNotFound;
  return HostPathOf(place, path);
}

// Returns at once when nothing has set the flag since the last call.
HostError UserFolderRoot::Flush() {
  if (!written_) return HostError::kNone;
  const HostError result = SyncFileSystem(fd_);
  written_ = false;
  return result;
}

}  // namespace varno
