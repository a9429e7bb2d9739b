#include "host/posix_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>
#include <cstdlib>
#include <cstring>

#ifdef __linux__
#include <sys/random.h>
#include <sys/vfs.h>
#endif

#include "host/open_beneath.h"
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

// A name below a root that cannot be reached from it (a link that leads out
// of the drive) is as good as missing.
HostError LookupError(int error) {
  return LeavesTheDirectory(error) ? HostError::kFileNotFound : HostErrorFromErrno(error);
}

std::string Join(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  std::string joined = directory;
  joined += '/';
  joined += name;
  return joined;
}

std::uint32_t Clamp32(std::int64_t value) {
  if (value < 0) return 0;
  return value > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

}  // namespace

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

namespace {

// The standard information of an entry of a disk image: read-only, since
// the image is.
void FillImageStatus(const ImageEntry& entry, FileStatus3* info) {
  FileStatus3 result;
  const FatStamp written =
      entry.wallClock ? PackFatStampWallClock(entry.modified) : PackFatStamp(entry.modified);
  result.creationDate = result.lastAccessDate = result.lastWriteDate = written.date;
  result.creationTime = result.lastAccessTime = result.lastWriteTime = written.time;
  result.fileSize = Clamp32(static_cast<std::int64_t>(std::min<std::uint64_t>(entry.size, INT64_MAX)));
  result.allocatedSize = result.fileSize;
  // The image's own attributes: a file is read-only when the image says so
  // (not merely because the image cannot be written), and its permission
  // bits travel when the image keeps them.
  if (entry.readOnly || (entry.mode != 0 && !(entry.mode & 0200))) result.attributes = kAttrReadOnly;
  if (entry.mode != 0)
    result.attributes |= kAttrHostModePresent | ((entry.mode & 0777) << kAttrHostModeShift);
  if (entry.directory) result.attributes |= kAttrDirectory;
  if (entry.hidden) result.attributes |= kAttrHidden;
  if (entry.system) result.attributes |= kAttrSystem;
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

int OpenAt(int dir, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(dir, name, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The host path an open descriptor names, as the kernel tells it.
bool PathOfDescriptor(int fd, std::string* path) {
  char buffer[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return false;
  path->assign(buffer, static_cast<std::size_t>(n));
  return true;
}

// Opens a directory the user named (on the command line, at a disk prompt,
// with --drive): the user's own path, so the kernel resolves it as the
// user's shell would, links and all. A name the kernel does not find is
// looked for case-blind, level by level, as names on drives are. *real is
// the path that was opened.
int OpenUserDirectory(std::string_view path, const NameFolding& folding, std::string* real) {
  const std::string exact(path);
  int fd = OpenAt(AT_FDCWD, exact.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0 || errno != ENOENT) {
    *real = exact;
    return fd;
  }
  std::string current = "/";
  std::size_t at = 0;
  while (at < path.size()) {
    while (at < path.size() && path[at] == '/') ++at;
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (end == at) break;
    const std::string name(path.substr(at, end - at));
    std::string found = name;
    if (name != "." && name != "..") {
      if (DIR* dir = ::opendir(current.c_str())) {
        const std::string key = folding.Key(name);
        bool any = false;
        while (dirent* item = ::readdir(dir)) {
          const std::string candidate(item->d_name);
          if (candidate == name) {
            found = candidate;
            any = true;
            break;
          }
          if (folding.Key(candidate) == key && (!any || candidate < found)) {
            found = candidate;
            any = true;
          }
        }
        ::closedir(dir);
      }
    }
    current = current == "/" ? "/" + found : current + "/" + found;
    at = end;
  }
  *real = current;
  return OpenAt(AT_FDCWD, current.c_str(), O_RDONLY | O_DIRECTORY);
}

// The system path of the directory that holds `path`: up to its last
// separator, or its drive ("C:"), or nothing.
std::string_view DirectoryPart(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash != std::string_view::npos) return path.substr(0, slash + 1);
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  return {};
}

bool WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string PosixHost::Place::Relative() const { return Join(directory, name); }

PosixHost::PosixHost(DriveMap drives, std::uint64_t temporaryNameSeed)
    : drives_(std::move(drives)) {
  // umask can only be read by setting it; put it straight back.
  mode_t mask = umask(022);
  umask(mask);
  processUmask_ = mask;
  std::uint64_t seed = temporaryNameSeed;
#ifdef __linux__
  if (seed == 0 && getrandom(&seed, sizeof seed, 0) != static_cast<ssize_t>(sizeof seed)) seed = 0;
#endif
  if (seed == 0) seed = std::random_device{}();
  names_.seed(seed);
}

PosixHost::~PosixHost() {
  for (auto& [fd, file] : openFiles_) ::close(fd);
  for (int lock : locks_) ::close(lock);
  for (auto& root : driveRoots_) {
    if (root && root->fd >= 0) {
      root->tree.reset();
      ::close(root->fd);
    }
  }
  for (auto& [path, root] : userFolders_) ::close(root->fd);
  for (auto& [path, root] : hostRoots_) {
    if (root->fd >= 0) {
      root->tree.reset();
      ::close(root->fd);
    }
  }
}

HostError PosixHost::OpenRoot(Root& root) {
  if (root.isImage) {
    if (root.image) return HostError::kNone;
    std::string error;
    root.image = ImageDrive::Open(root.hostPath, folding_, *codePage_, &error);
    return root.image ? HostError::kNone : HostError::kGeneralFailure;
  }
  if (root.fd >= 0) return HostError::kNone;
  const int fd = OpenAt(AT_FDCWD, root.hostPath.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return LastError();
  root.fd = fd;
  root.tree = std::make_unique<DirectoryTree>(fd, folding_);
  return HostError::kNone;
}

HostError PosixHost::DriveRoot(int drive, Root** root) {
  const std::string* directory = drives_.Find(drive);
  if (directory == nullptr) return HostError::kInvalidDrive;
  if (drives_.CreateWhenNeeded(drive)) {
    // Make the directory and its missing parents, private to the user as
    // the XDG rules ask for directories they make.
    for (std::size_t slash = 1; slash <= directory->size(); ++slash) {
      if (slash != directory->size() && (*directory)[slash] != '/') continue;
      std::string level = directory->substr(0, slash);
      if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return LastError();
    }
    drives_.Set(drive, *directory, /*createWhenNeeded=*/false);
    directory = drives_.Find(drive);
  }
  std::unique_ptr<Root>& slot = driveRoots_[static_cast<std::size_t>(drive - 1)];
  if (!slot) {
    slot = std::make_unique<Root>();
    slot->hostPath = *directory;
    slot->isImage = drives_.IsImage(drive);
  }
  if (HostError e = OpenRoot(*slot); e != HostError::kNone) return e;
  *root = slot.get();
  return HostError::kNone;
}

HostError PosixHost::HostRoot(std::string_view userDirectory, Root** root) {
  std::string key(userDirectory);
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  std::unique_ptr<Root>& slot = hostRoots_[key];
  if (!slot) slot = std::make_unique<Root>();
  // A disk image the user names stands for the directory it holds.
  struct stat st;
  if (!slot->isImage && ::stat(key.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    slot->isImage = true;
    slot->hostPath = key;
  }
  if (slot->isImage) {
    if (HostError e = OpenRoot(*slot); e != HostError::kNone) return e;
  } else if (slot->fd < 0) {
    std::string real;
    const int fd = OpenUserDirectory(key, folding_, &real);
    if (fd < 0) return LastError();
    slot->hostPath = real;
    slot->fd = fd;
    slot->tree = std::make_unique<DirectoryTree>(fd, folding_);
  }
  *root = slot.get();
  return HostError::kNone;
}

HostError PosixHost::Locate(std::string_view path, Place* place, bool lenient) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return HostError::kPathNotFound;
  Root* root = nullptr;
  std::vector<std::string> names;
  int drive = 0;
  // The names below a host directory: `tail` is a path from a drive's root
  // (the names view this text), which can never climb out of it.
  auto namesBelow = [&](std::string_view tail) {
    const std::string fromRoot = "X:" + std::string(tail);  // the split's names view it
    SplitPath split;
    if (!SplitSystemPath(fromRoot, &split)) return false;
    AppendNames(names, split.names);
    return true;
  };
  if (currentDrive_ == 0 && !IsHostPath(path) && !(path.size() >= 2 && path[1] == ':')) {
    // A name without a drive, while the start directory stands for the
    // current drive, lies below that directory (a leading '\\' means its
    // root).
    if (!namesBelow(path[0] == '\\' ? std::string(path) : "\\" + std::string(path)))
      return HostError::kPathNotFound;
    if (HostError e = HostRoot(startDirectory_, &root); e != HostError::kNone) return e;
  } else if (IsHostPath(path)) {
    // The user's part, written with '/', ends at the first '\\'; what
    // follows is below it.
    const std::size_t backslash = path.find('\\');
    std::string_view user = path.substr(0, backslash);
    while (user.size() > 1 && user.back() == '/') user.remove_suffix(1);
    if (backslash == std::string_view::npos) {
      // All of it is the user's: the root is its directory, the name its
      // last part.
      const std::size_t slash = user.rfind('/');
      const std::string_view last = user.substr(slash + 1);
      if (!last.empty() && last != "." && last != "..") {
        names.emplace_back(last);
        user = slash == 0 ? std::string_view("/") : user.substr(0, slash);
      }
    } else if (!namesBelow(path.substr(backslash))) {
      return HostError::kPathNotFound;
    }
    if (HostError e = HostRoot(codePage_->ToUtf8(user), &root); e != HostError::kNone) return e;
  } else {
    ResolvedPath resolved;
    auto current = [this](int d) {
      return d >= 1 && d <= 26 ? currentDirectories_[static_cast<std::size_t>(d - 1)]
                               : std::vector<std::string>();
    };
    if (!ResolvePath(path, currentDrive_, current, &resolved)) return HostError::kPathNotFound;
    drive = resolved.drive;
    if (HostError e = DriveRoot(drive, &root); e != HostError::kNone) return e;
    names = std::move(resolved.names);
  }
  // The system's names in the host's encoding.
  for (std::string& name : names) name = codePage_->ToUtf8(name);
  Place found;
  found.drive = drive;
  if (HostError e = Walk(*root, names, &found, lenient); e != HostError::kNone) return e;
  *place = std::move(found);
  return HostError::kNone;
}

HostError PosixHost::Walk(Root& root, const std::vector<std::string>& names, Place* place,
                          bool lenient) {
  place->root = &root;
  if (root.image) {
    // On an image: the directory first, then the name in it.
    std::vector<std::string> parents(names.begin(), names.end() - (names.empty() ? 0 : 1));
    ImageEntry directory;
    if (HostError e = root.image->Find(parents, &directory); e != HostError::kNone) {
      if (!lenient) return e;
      place->missingParent = true;
    }
    for (const std::string& name : parents) place->directory = Join(place->directory, name);
    if (names.empty()) {
      place->exists = true;
      place->entry = directory;
      return HostError::kNone;
    }
    place->name = names.back();
    if (place->missingParent) return HostError::kNone;
    if (!directory.directory) {
      if (!lenient) return HostError::kPathNotFound;
      place->missingParent = true;
      return HostError::kNone;
    }
    HostError e = root.image->Find(names, &place->entry);
    if (e == HostError::kNone) {
      place->exists = true;
      place->name = place->entry.name;
    } else if (e != HostError::kFileNotFound && !lenient) {
      return e;
    }
    return HostError::kNone;
  }
  if (names.empty()) {
    place->exists = true;
    return HostError::kNone;
  }
  DirectoryTree& tree = *root.tree;
  std::string directory;
  const std::size_t parents = names.size() - 1;
  std::string given;
  for (std::size_t i = 0; i < parents; ++i) {
    if (i > 0) given += '\\';
    given += names[i];
  }
  auto known = root.walked.find(given);
  const bool remembered = known != root.walked.end() && tree.Knows(known->second);
  if (remembered) directory = known->second;
  for (std::size_t i = 0; !remembered && i < parents; ++i) {
    if (place->missingParent) {
      directory = Join(directory, names[i]);
      continue;
    }
    std::optional<std::string> real = tree.Find(directory, names[i]);
    if (!real) {
      if (!lenient) return LookupError(errno);
      place->missingParent = true;
      real = names[i];
    }
    directory = Join(directory, *real);
  }
  place->directory = directory;
  place->name = names.back();
  if (place->missingParent) return HostError::kNone;
  if (!remembered) {
    constexpr std::size_t kRemembered = 1024;
    if (root.walked.size() >= kRemembered) root.walked.clear();
    root.walked[given] = directory;
  }
  if (std::optional<std::string> real = tree.Find(directory, names.back())) {
    place->name = *real;
    place->exists = true;
  } else if (errno != ENOENT) {
    // The directory itself cannot be opened: a file on the way, a link out.
    if (!lenient) return LookupError(errno);
    place->missingParent = true;
  }
  return HostError::kNone;
}

int PosixHost::DirectoryFd(const Place& place) { return place.root->tree->Open(place.directory); }

HostError PosixHost::StatPlace(const Place& place, struct stat* st) {
  const int dir = DirectoryFd(place);
  if (dir < 0) return LookupError(errno);
  if (place.name.empty()) return ::fstat(dir, st) == 0 ? HostError::kNone : LastError();
  if (!place.exists) return HostError::kFileNotFound;
  if (::fstatat(dir, place.name.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0) return LastError();
  if (!S_ISLNK(st->st_mode)) return HostError::kNone;
  // A link: what it leads to, if that lies below the root.
  const int fd = OpenBeneath(place.root->fd, place.Relative(), O_PATH);
  if (fd < 0) return LookupError(errno);
  const bool ok = ::fstat(fd, st) == 0;
  const int error = errno;
  ::close(fd);
  return ok ? HostError::kNone : HostErrorFromErrno(error);
}

HostError PosixHost::OpenPlace(const Place& place, int flags, int* fd) {
  if (place.name.empty()) return HostError::kAccessDenied;  // a drive's root
  const int dir = DirectoryFd(place);
  if (dir < 0) return LookupError(errno);
  // O_NONBLOCK keeps a FIFO from hanging the open; reads and writes of
  // regular files do not heed it.
  flags |= O_NOCTTY | O_NONBLOCK;
  int opened = OpenAt(dir, place.name.c_str(), flags | O_NOFOLLOW, 0666);
  if (opened < 0 && errno == ELOOP) {
    // A link: opened only where it leads below the root, and a file is
    // never created through one.
    opened = OpenBeneath(place.root->fd, place.Relative(), flags & ~(O_CREAT | O_EXCL));
    if (opened < 0) {
      if (flags & O_CREAT) return HostError::kAccessDenied;
      return LookupError(errno);
    }
  }
  if (opened < 0) return LastError();
  *fd = opened;
  return HostError::kNone;
}

HostError PosixHost::CreateUnique(const Place& beside, int* fd, std::string* name) {
  const int dir = DirectoryFd(beside);
  if (dir < 0) return LookupError(errno);
  // ~VRNxxxx.TMP, 8.3 so that every file system takes it, its four
  // characters drawn at random: together with O_EXCL, nobody can plant a
  // file or a link at the name beforehand.
  static const char kLetters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::uint64_t bits = names_();
    std::string candidate = "~VRN";
    for (int i = 0; i < 4; ++i, bits /= 36) candidate += kLetters[bits % 36];
    candidate += ".TMP";
    const int opened =
        OpenAt(dir, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0666);
    if (opened < 0 && errno == EEXIST) continue;
    if (opened < 0) return LastError();
    beside.root->tree->Added(beside.directory, candidate);
    beside.root->written = true;
    *fd = opened;
    *name = std::move(candidate);
    return HostError::kNone;
  }
  return HostError::kFileExists;
}

std::string PosixHost::HostPathOf(const Place& place) const {
  const std::string relative = place.Relative();
  const std::string& base = place.root->hostPath;
  if (relative.empty()) return base.empty() ? "/" : base;
  return (base == "/" ? std::string() : base) + "/" + relative;
}

// --- Files.

HostError PosixHost::Open(std::string_view path, OpenMode mode, int* handle) {
  if (InUserFolder(path)) return UserOpen(path, mode, handle);
  Place place;
  if (HostError e = Locate(path, &place); e != HostError::kNone) return e;
  int flags = 0;
  switch (mode) {
    case OpenMode::kExisting: flags = O_RDWR; break;
    case OpenMode::kCreateOrReplace: flags = O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::kReadOnly: flags = O_RDONLY; break;
  }
  if (!place.exists && !(flags & O_CREAT)) return HostError::kFileNotFound;
  if (place.root->isImage) {
    // An image is read-only: its files open for reading and nothing else.
    if (!place.exists) return HostError::kWriteProtect;
    if (place.name.empty() || place.entry.directory) return HostError::kAccessDenied;
    if (mode != OpenMode::kReadOnly) return HostError::kWriteProtect;
    const int image = nextImageHandle_++;
    imageFiles_[image] = ImageFile{place.root, place.entry, 0};
    *handle = image;
    return HostError::kNone;
  }
  int fd = -1;
  if (HostError e = OpenPlace(place, flags, &fd); e != HostError::kNone) return e;
  OpenFile file;
  file.root = place.root;
  file.readOnly = mode == OpenMode::kReadOnly;
  if (::fstat(fd, &file.status) != 0 || !S_ISREG(file.status.st_mode)) {
    ::close(fd);
    return HostError::kAccessDenied;
  }
  file.mode = file.status.st_mode & 07777;
  if (flags & O_CREAT) {
    if (!place.exists) place.root->tree->Added(place.directory, place.name);
    place.root->written = true;
  }
  openFiles_[fd] = file;
  *handle = fd;
  return HostError::kNone;
}

PosixHost::ImageFile* PosixHost::ImageFileOf(int handle) {
  auto it = imageFiles_.find(handle);
  return it == imageFiles_.end() ? nullptr : &it->second;
}

HostError PosixHost::Close(int handle) {
  if (imageFiles_.erase(handle) != 0) return HostError::kNone;
  auto it = openFiles_.find(handle);
  if (it == openFiles_.end()) return HostError::kInvalidHandle;
  openFiles_.erase(it);
  // Linux releases the descriptor even when close reports an error, so
  // close is never retried.
  if (::close(handle) != 0 && errno != EINTR) return LastError();
  return HostError::kNone;
}

HostError PosixHost::Read(int handle, void* buffer, std::size_t count, std::size_t* done) {
  if (ImageFile* image = ImageFileOf(handle)) {
    std::size_t got = 0;
    if (HostError e = image->root->image->Read(image->entry, image->position, buffer, count, &got);
        e != HostError::kNone)
      return e;
    image->position += got;
    *done = got;
    return HostError::kNone;
  }
  if (!IsOpen(handle)) return HostError::kInvalidHandle;
  count = std::min<std::size_t>(count, SSIZE_MAX);
  ssize_t got;
  do {
    got = ::read(handle, buffer, count);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return LastError();
  *done = static_cast<std::size_t>(got);
  return HostError::kNone;
}

HostError PosixHost::ReadAt(int handle, std::uint64_t offset, void* buffer, std::size_t count,
                            std::size_t* done) {
  if (ImageFile* image = ImageFileOf(handle))
    return image->root->image->Read(image->entry, offset, buffer, count, done);
  if (!IsOpen(handle)) return HostError::kInvalidHandle;
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
    return HostError::kInvalidParameter;
  count = std::min<std::size_t>(count, SSIZE_MAX);
  ssize_t got;
  do {
    got = ::pread(handle, buffer, count, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  if (got < 0) return LastError();
  *done = static_cast<std::size_t>(got);
  return HostError::kNone;
}

// Every few megabytes a file's new bytes are sent on to the disk while the
// copy goes on, so that the sync at the end of the copy finds little left
// to wait for instead of the whole file. Only a hint: a failure shows
// again at that sync.
constexpr std::uint64_t kWritebackStep = 8u << 20;

void PosixHost::StartWriteback(int handle, OpenFile& file, std::size_t added) {
  file.unstarted += added;
  if (file.unstarted < kWritebackStep) return;
  file.unstarted = 0;
#ifdef __linux__
  ::sync_file_range(handle, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)handle;
#endif
}

HostError PosixHost::Write(int handle, const void* buffer, std::size_t count,
                           std::size_t* done) {
  if (ImageFileOf(handle) != nullptr) return HostError::kWriteProtect;
  auto it = openFiles_.find(handle);
  if (it == openFiles_.end()) return HostError::kInvalidHandle;
  it->second.root->written = true;
  count = std::min<std::size_t>(count, SSIZE_MAX);
  ssize_t put;
  do {
    put = ::write(handle, buffer, count);
  } while (put < 0 && errno == EINTR);
  if (put < 0) return LastError();
  *done = static_cast<std::size_t>(put);
  StartWriteback(handle, it->second, *done);
  return HostError::kNone;
}

HostError PosixHost::CopyRange(int from, int to, std::size_t count, std::size_t* done) {
  // From an image the bytes go through the caller.
  if (ImageFileOf(from) != nullptr) return HostError::kInvalidParameter;
  if (!IsOpen(from)) return HostError::kInvalidHandle;
  auto it = openFiles_.find(to);
  if (it == openFiles_.end()) return HostError::kInvalidHandle;
  it->second.root->written = true;
  // Where the kernel can, it copies between the two files itself, which
  // saves passing every byte through user space twice. A failed call has
  // copied nothing and moved neither position.
  count = std::min<std::size_t>(count, SSIZE_MAX);
  ssize_t copied;
  do {
    copied = ::copy_file_range(from, nullptr, to, nullptr, count, 0);
  } while (copied < 0 && errno == EINTR);
  if (copied < 0) {
    // The file systems and kernels that cannot copy this way: the caller
    // reads and writes instead.
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
        errno == EBADF)
      return HostError::kInvalidParameter;
    return LastError();
  }
  *done = static_cast<std::size_t>(copied);
  StartWriteback(to, it->second, *done);
  return HostError::kNone;
}

HostError PosixHost::Seek(int handle, std::int64_t offset, SeekOrigin origin,
                          std::int64_t* position) {
  if (ImageFile* image = ImageFileOf(handle)) {
    const std::int64_t base = origin == SeekOrigin::kStart ? 0
                              : origin == SeekOrigin::kCurrent
                                  ? static_cast<std::int64_t>(image->position)
                                  : static_cast<std::int64_t>(image->entry.size);
    if (offset < 0 ? base < -offset : base > INT64_MAX - offset) return HostError::kInvalidParameter;
    image->position = static_cast<std::uint64_t>(base + offset);
    *position = base + offset;
    return HostError::kNone;
  }
  if (!IsOpen(handle)) return HostError::kInvalidHandle;
  int whence = origin == SeekOrigin::kStart ? SEEK_SET
               : origin == SeekOrigin::kCurrent ? SEEK_CUR
                                                : SEEK_END;
  off_t result = ::lseek(handle, static_cast<off_t>(offset), whence);
  if (result < 0) return LastError();
  *position = result;
  return HostError::kNone;
}

HostError PosixHost::QueryInfo(int handle, FileStatus3* info) {
  if (ImageFile* image = ImageFileOf(handle)) {
    FillImageStatus(image->entry, info);
    return HostError::kNone;
  }
  auto it = openFiles_.find(handle);
  if (it == openFiles_.end()) return HostError::kInvalidHandle;
  // A file opened for reading only is a source: what it was when opened
  // is what it is.
  if (it->second.readOnly) {
    FillStatus(it->second.status, info);
    return HostError::kNone;
  }
  struct stat st;
  if (::fstat(handle, &st) != 0) return LastError();
  FillStatus(st, info);
  return HostError::kNone;
}

HostError PosixHost::SetInfo(int handle, const FileStatus3& info) {
  if (ImageFileOf(handle) != nullptr) return HostError::kWriteProtect;
  auto it = openFiles_.find(handle);
  if (it == openFiles_.end()) return HostError::kInvalidHandle;
  timespec times[2] = {StampTime(info.lastAccessDate, info.lastAccessTime),
                       StampTime(info.lastWriteDate, info.lastWriteTime)};
  HostError result = HostError::kNone;
  if (::futimens(handle, times) != 0) result = LastError();

  // Only the rwx bits travel: set-user-ID and the like from a distribution
  // medium are never given to an installed file.
  mode_t mode;
  if (info.attributes & kAttrHostModePresent) {
    mode = ((info.attributes & kAttrHostModeMask) >> kAttrHostModeShift) & ~processUmask_;
  } else {
    struct stat st;
    if (::fstat(handle, &st) != 0) return LastError();
    mode = st.st_mode & 0777;
  }
  if (info.attributes & kAttrReadOnly) {
    mode &= ~static_cast<mode_t>(0222);
  } else {
    mode |= S_IWUSR;
  }
  // A file that has these bits already (a new file usually has) is spared
  // the call.
  if (mode != it->second.mode) {
    if (::fchmod(handle, mode) == 0) {
      it->second.mode = mode;
    } else if (result == HostError::kNone) {
      result = LastError();
    }
  }
  return result;
}

// --- Names.

HostError PosixHost::QueryPathInfo(std::string_view path, FileStatus3* info) {
  if (InUserFolder(path)) return UserQueryPathInfo(path, info);
  Place place;
  if (HostError e = Locate(path, &place); e != HostError::kNone) return e;
  if (place.root->isImage) {
    if (!place.exists) return HostError::kFileNotFound;
    FillImageStatus(place.entry, info);
    return HostError::kNone;
  }
  struct stat st;
  if (HostError e = StatPlace(place, &st); e != HostError::kNone) return e;
  FillStatus(st, info);
  return HostError::kNone;
}

bool PosixHost::IsDirectory(std::string_view path) {
  if (InUserFolder(path)) return Host::IsDirectory(path);
  Place place;
  if (Locate(path, &place) != HostError::kNone) return false;
  if (place.root->isImage) return place.exists && place.entry.directory;
  // A directory the host has worked in is known without asking again.
  if (place.name.empty() || (place.exists && place.root->tree->Knows(place.Relative())))
    return true;
  struct stat st;
  return StatPlace(place, &st) == HostError::kNone && S_ISDIR(st.st_mode);
}

bool PosixHost::NameExists(std::string_view path) {
  if (InUserFolder(path)) return Host::NameExists(path);
  Place place;
  // The directory's listing has every name in it, a link's too.
  return Locate(path, &place) == HostError::kNone && (place.exists || place.name.empty());
}

HostError PosixHost::Delete(std::string_view path) {
  if (InUserFolder(path)) return UserDelete(path);
  Place place;
  if (HostError e = Locate(path, &place); e != HostError::kNone) return e;
  if (place.root->isImage) return HostError::kWriteProtect;
  if (place.name.empty()) return HostError::kAccessDenied;
  if (!place.exists) return HostError::kFileNotFound;
  const int dir = DirectoryFd(place);
  if (dir < 0) return LookupError(errno);
  struct stat st;
  if (::fstatat(dir, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return LastError();
  if (S_ISDIR(st.st_mode)) return HostError::kAccessDenied;
  if (::unlinkat(dir, place.name.c_str(), 0) != 0) return LastError();
  place.root->tree->Removed(place.directory, place.name);
  place.root->written = true;
  return HostError::kNone;
}

HostError PosixHost::RemoveDirectory(std::string_view path) {
  if (InUserFolder(path)) return UserRemoveDirectory(path);
  Place place;
  if (HostError e = Locate(path, &place); e != HostError::kNone) return e;
  if (place.root->isImage) return HostError::kWriteProtect;
  if (place.name.empty()) return HostError::kAccessDenied;  // a drive's root stays
  if (!place.exists) return HostError::kFileNotFound;
  const int dir = DirectoryFd(place);
  if (dir < 0) return LookupError(errno);
  struct stat st;
  if (::fstatat(dir, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return LastError();
  if (!S_ISDIR(st.st_mode)) return HostError::kAccessDenied;  // a link is never followed
  if (::unlinkat(dir, place.name.c_str(), AT_REMOVEDIR) != 0) {
    return errno == ENOTEMPTY || errno == EEXIST ? HostError::kAccessDenied : LastError();
  }
  // What is known below the directory is gone with it.
  place.root->tree->Forget();
  place.root->walked.clear();
  place.root->written = true;
  return HostError::kNone;
}

HostError PosixHost::Rename(std::string_view from, std::string_view to) {
  if (InUserFolder(from) || InUserFolder(to)) return UserRename(from, to);
  // Two drives may share one host file system, where rename would succeed;
  // a move between drives is refused all the same, before either is looked
  // at.
  auto driveOf = [this](std::string_view path) {
    if (IsHostPath(path)) return 0;  // a host directory, or the start directory

    if (path.size() >= 2 && path[1] == ':') return DriveNumber(path[0]);
    return currentDrive_;
  };
  if (driveOf(from) != driveOf(to)) return HostError::kNotSameDevice;
  Place source, target;
  if (HostError e = Locate(from, &source); e != HostError::kNone) return e;
  if (HostError e = Locate(to, &target); e != HostError::kNone) return e;
  if (source.root->isImage || target.root->isImage) return HostError::kWriteProtect;
  if (source.root != target.root) return HostError::kNotSameDevice;
  if (source.name.empty() || target.name.empty()) return HostError::kAccessDenied;
  if (!source.exists) return HostError::kFileNotFound;
  const int sourceDir = DirectoryFd(source);
  if (sourceDir < 0) return LookupError(errno);
  const int targetDir = DirectoryFd(target);
  if (targetDir < 0) return LookupError(errno);
  // renameat replaces a link at the target itself, never what it leads to.
  if (::renameat(sourceDir, source.name.c_str(), targetDir, target.name.c_str()) != 0)
    return LastError();
  DirectoryTree& tree = *source.root->tree;
  tree.Removed(source.directory, source.name);
  tree.Added(target.directory, target.name);
  source.root->written = true;
  return HostError::kNone;
}

HostError PosixHost::CreateDirectory(std::string_view path) {
  if (InUserFolder(path)) return UserCreateDirectory(path);
  Place place;
  if (HostError e = Locate(path, &place); e != HostError::kNone) return e;
  if (place.root->isImage) return HostError::kWriteProtect;
  if (place.exists) return HostError::kFileExists;
  const int dir = DirectoryFd(place);
  if (dir < 0) return LookupError(errno);
  if (::mkdirat(dir, place.name.c_str(), 0777) != 0) return LastError();
  place.root->tree->Added(place.directory, place.name);
  place.root->written = true;
  return HostError::kNone;
}

// --- Writing files whole.

HostError PosixHost::CreateTemporary(std::string_view path, int* handle,
                                     std::string* temporary) {
  // The user's folders are written whole through ReplaceFile alone.
  if (InUserFolder(path)) return HostError::kInvalidParameter;
  Place place;
  if (HostError e = Locate(path, &place); e != HostError::kNone) return e;
  if (place.root->isImage) return HostError::kWriteProtect;
  if (place.name.empty()) return HostError::kAccessDenied;
  int fd = -1;
  std::string name;
  if (HostError e = CreateUnique(place, &fd, &name); e != HostError::kNone) return e;
  OpenFile file;
  file.root = place.root;
  file.mode = 0666 & ~processUmask_;  // as CreateUnique made it
  openFiles_[fd] = file;
  *handle = fd;
  *temporary = std::string(DirectoryPart(path)) + name;
  return HostError::kNone;
}

HostError PosixHost::ReplaceFile(std::string_view path, std::string_view bytes) {
  if (InUserFolder(path)) return UserReplaceFile(path, bytes);
  Place place;
  if (HostError e = Locate(path, &place); e != HostError::kNone) return e;
  if (place.root->isImage) return HostError::kWriteProtect;
  if (place.name.empty()) return HostError::kAccessDenied;
  Root& root = *place.root;
  Place target = place;
  if (place.exists) {
    const int dir = DirectoryFd(place);
    if (dir < 0) return LookupError(errno);
    struct stat st;
    if (::fstatat(dir, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return LastError();
    if (S_ISLNK(st.st_mode)) {
      // Written through to where the link leads, if that is a file below
      // the root; the kernel tells where that is.
      const int fd = OpenBeneath(root.fd, place.Relative(), O_PATH);
      if (fd < 0) return HostError::kLinkLeavesDrive;
      std::string led, base;
      const bool known = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                         PathOfDescriptor(fd, &led) && PathOfDescriptor(root.fd, &base);
      ::close(fd);
      if (!known) return HostError::kLinkLeavesDrive;
      if (base != "/") base += '/';
      if (led.compare(0, base.size(), base) != 0) return HostError::kLinkLeavesDrive;
      const std::string relative = led.substr(base.size());
      const std::size_t slash = relative.rfind('/');
      target.directory = slash == std::string::npos ? std::string() : relative.substr(0, slash);
      target.name = relative.substr(slash + 1);
    } else if (!S_ISREG(st.st_mode)) {
      return HostError::kAccessDenied;
    }
  }
  const int dir = DirectoryFd(target);
  if (dir < 0) return LookupError(errno);
  struct stat old {};
  const bool existed = target.exists && ::fstatat(dir, target.name.c_str(), &old, 0) == 0;
  int fd = -1;
  std::string temporary;
  if (HostError e = CreateUnique(target, &fd, &temporary); e != HostError::kNone) return e;
  bool ok = WriteAllTo(fd, bytes);
  // The new file keeps the old one's permissions, and reaches the disk
  // before it takes the old one's name.
  if (ok && existed) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  if (ok) ok = ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  const int targetDir = DirectoryFd(target);
  if (ok && targetDir >= 0 &&
      ::renameat(targetDir, temporary.c_str(), targetDir, target.name.c_str()) == 0) {
    root.tree->Removed(target.directory, temporary);
    root.tree->Added(target.directory, target.name);
    ::fsync(targetDir);
    return HostError::kNone;
  }
  if (ok) error = errno;  // the rename, or finding the directory again, failed
  if (targetDir >= 0) ::unlinkat(targetDir, temporary.c_str(), 0);
  root.tree->Removed(target.directory, temporary);
  return HostErrorFromErrno(error);
}

HostError PosixHost::LockDirectoryOf(std::string_view path, int* lock) {
  if (InUserFolder(path)) return HostError::kInvalidParameter;  // LockFile there
  Place place;
  if (HostError e = Locate(path, &place); e != HostError::kNone) return e;
  if (place.root->isImage) return HostError::kWriteProtect;
  const int dir = DirectoryFd(place);
  if (dir < 0) return LookupError(errno);
  // A descriptor of its own: the lock lives as long as it does, whatever
  // the directory tree does with its handles.
  const int fd = OpenAt(dir, ".", O_RDONLY | O_DIRECTORY);
  if (fd < 0) return LastError();
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int error = errno;
    ::close(fd);
    return HostErrorFromErrno(error);
  }
  locks_.push_back(fd);
  *lock = fd;
  return HostError::kNone;
}

void PosixHost::Unlock(int lock) {
  auto it = std::find(locks_.begin(), locks_.end(), lock);
  if (it == locks_.end()) return;
  locks_.erase(it);
  ::close(lock);  // closing the last descriptor releases the lock
}

HostError PosixHost::Flush() {
  HostError result = HostError::kNone;
  auto flush = [&](Root& root) {
    if (!root.written) return;
    if (OpenRoot(root) != HostError::kNone) return;
#ifdef __linux__
    if (::syncfs(root.fd) != 0 && result == HostError::kNone) result = LastError();
#else
    ::sync();
#endif
    root.written = false;
  };
  for (auto& root : driveRoots_) {
    if (root) flush(*root);
  }
  for (auto& [path, root] : hostRoots_) flush(*root);
  for (auto& [path, root] : userFolders_) flush(*root);
  return result;
}

void PosixHost::ForgetMedia() {
  auto forget = [](Root& root) {
    root.walked.clear();
    root.image.reset();
    if (root.fd < 0) return;
    root.tree.reset();
    ::close(root.fd);
    root.fd = -1;
  };
  for (auto& root : driveRoots_) {
    if (root) forget(*root);
  }
  for (auto& [path, root] : hostRoots_) forget(*root);
}

// --- Drives and current directories.

bool PosixHost::DriveExists(int drive) { return drives_.Find(drive) != nullptr; }

HostError PosixHost::DriveFileSystem(int drive, FileSystemKind* kind) {
  Root* root = nullptr;
  if (HostError e = DriveRoot(drive, &root); e != HostError::kNone) return e;
  if (root->isImage) {
    *kind = FileSystemKind::kFat;  // 8.3 names, and read-only anyway
    return HostError::kNone;
  }
#ifdef __linux__
  struct statfs fs;
  if (::fstatfs(root->fd, &fs) != 0) return LastError();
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
  Root* root = nullptr;
  if (HostError e = DriveRoot(drive, &root); e != HostError::kNone) return e;
  if (root->isImage) {
    *bytes = 0;
    return HostError::kNone;
  }
  struct statvfs fs;
  if (::fstatvfs(root->fd, &fs) != 0) return LastError();
  *bytes = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
  return HostError::kNone;
}

HostError PosixHost::SetDefaultDrive(int drive) {
  if (!DriveExists(drive)) return HostError::kInvalidDrive;
  currentDrive_ = drive;
  startDirectory_.clear();
  return HostError::kNone;
}

HostError PosixHost::SetStartDirectory(std::string_view hostDirectory) {
  if (!IsHostPath(hostDirectory)) return HostError::kPathNotFound;
  char resolved[PATH_MAX];
  const std::string given(hostDirectory);
  if (::realpath(given.c_str(), resolved) == nullptr) return LastError();
  const std::string start = resolved;
  // The drive whose directory holds the start directory most closely.
  int best = 0;
  std::size_t bestLength = 0;
  for (int drive = 1; drive <= 26; ++drive) {
    const std::string* mapped = drives_.Find(drive);
    if (mapped == nullptr || drives_.CreateWhenNeeded(drive)) continue;
    if (::realpath(mapped->c_str(), resolved) == nullptr) continue;
    std::string base = resolved;
    if (base != "/") base += '/';
    const bool inside = start + "/" == base || start.compare(0, base.size(), base) == 0;
    if (inside && base.size() > bestLength) {
      best = drive;
      bestLength = base.size();
    }
  }
  if (best == 0) {
    currentDrive_ = 0;
    startDirectory_ = start;
    return HostError::kNone;
  }
  // The names below the drive's directory, as the system writes them; a
  // name the code page cannot write leaves the start directory standing
  // for the current drive instead.
  std::vector<std::string> names;
  std::string_view below = bestLength < start.size() ? std::string_view(start).substr(bestLength)
                                                     : std::string_view();
  while (!below.empty()) {
    const std::size_t slash = below.find('/');
    bool complete = false;
    names.push_back(codePage_->FromUtf8(below.substr(0, slash), &complete));
    if (!complete) {
      currentDrive_ = 0;
      startDirectory_ = start;
      return HostError::kNone;
    }
    below.remove_prefix(slash == std::string_view::npos ? below.size() : slash + 1);
  }
  currentDrive_ = best;
  currentDirectories_[static_cast<std::size_t>(best - 1)] = std::move(names);
  startDirectory_.clear();
  return HostError::kNone;
}

int PosixHost::DefaultDrive() { return currentDrive_; }

HostError PosixHost::SetCurrentDirectory(std::string_view path) {
  if (IsHostPath(path)) return HostError::kPathNotFound;
  if (currentDrive_ == 0 && !(path.size() >= 2 && path[1] == ':')) return HostError::kPathNotFound;
  ResolvedPath resolved;
  auto current = [this](int d) {
    return d >= 1 && d <= 26 ? currentDirectories_[static_cast<std::size_t>(d - 1)]
                             : std::vector<std::string>();
  };
  if (!ResolvePath(path, currentDrive_, current, &resolved)) return HostError::kPathNotFound;
  Place place;
  HostError e = Locate(path, &place);
  bool directory = false;
  if (e == HostError::kNone && place.root->isImage) {
    directory = place.exists && place.entry.directory;
  } else if (e == HostError::kNone) {
    struct stat st;
    e = StatPlace(place, &st);
    directory = e == HostError::kNone && S_ISDIR(st.st_mode);
  }
  if (e == HostError::kFileNotFound) return HostError::kPathNotFound;
  if (e != HostError::kNone) return e;
  if (!directory) return HostError::kPathNotFound;
  currentDirectories_[static_cast<std::size_t>(resolved.drive - 1)] = std::move(resolved.names);
  return HostError::kNone;
}

HostError PosixHost::CurrentDirectory(int drive, std::string* directory) {
  if (!DriveExists(drive)) return HostError::kInvalidDrive;
  *directory = JoinNames(currentDirectories_[static_cast<std::size_t>(drive - 1)]);
  return HostError::kNone;
}

// --- Bridges to the host.

HostError PosixHost::HostPath(std::string_view path, std::string* host_path) {
  if (InUserFolder(path)) return UserHostPath(path, host_path);
  Place place;
  if (HostError e = Locate(path, &place, /*lenient=*/true); e != HostError::kNone) return e;
  // What lies on an image has no path of the host's own.
  if (place.root->isImage) return HostError::kAccessDenied;
  *host_path = HostPathOf(place);
  return HostError::kNone;
}

HostError PosixHost::StartProgram(std::string_view path, std::string_view parameters) {
  Place place;
  struct stat st;
  if (Locate(path, &place) != HostError::kNone || place.root->isImage ||
      StatPlace(place, &st) != HostError::kNone || !S_ISREG(st.st_mode))
    return HostError::kFileNotFound;
  const std::string program = HostPathOf(place);
  bool windows = IsWindowsExecutable(program);
  std::string wine = windows ? FindOnPath("wine", std::getenv("PATH")) : std::string();
  // The program starts where the current drive's current directory is, as
  // a program started with no start-up directory of its own would.
  std::string workingDirectory = startDirectory_;
  if (currentDrive_ != 0) {
    std::string current =
        JoinNames(currentDirectories_[static_cast<std::size_t>(currentDrive_ - 1)]);
    if (HostPath(std::string(1, DriveLetter(currentDrive_)) + ":\\" + current,
                 &workingDirectory) != HostError::kNone) {
      workingDirectory.clear();
    }
  }
  StartDetached(ProgramArguments(program, codePage_->ToUtf8(parameters), windows, wine),
                workingDirectory);
  return HostError::kNone;
}

}  // namespace varno
