#include "host/directory_root.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>

#ifdef __linux__
#include <sys/vfs.h>
#endif

#include "host/descriptor_file.h"
#include "host/open_beneath.h"
#include "host/posix_calls.h"

namespace varno {
namespace {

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

// A file found on the root's thread, opened and read on another: it opens
// its path below the root's descriptor, which it keeps open meanwhile, and
// touches nothing else of the root.
class FoundFile final : public DetachedFile {
 public:
  FoundFile(std::shared_ptr<const SharedDescriptor> root, std::string relative)
      : root_(std::move(root)), relative_(std::move(relative)) {}
  ~FoundFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  FoundFile(const FoundFile&) = delete;
  FoundFile& operator=(const FoundFile&) = delete;

  HostError Open(std::uint64_t* size) override {
    if (fd_ >= 0) return HostError::kInvalidHandle;
    // As a root opens a file to read: a link only where it leads below the
    // root, and O_NONBLOCK so that a FIFO put at the name hangs nothing.
    const int fd = OpenBeneath(root_->fd, relative_, O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return LookupError(errno);
    if (::fstat(fd, &opened_) != 0 || !S_ISREG(opened_.st_mode)) {
      ::close(fd);
      return HostError::kAccessDenied;
    }
    fd_ = fd;
    *size = static_cast<std::uint64_t>(opened_.st_size);
    return HostError::kNone;
  }

  HostError Read(void* buffer, std::size_t count, std::size_t* done) override {
    if (fd_ < 0) return HostError::kInvalidHandle;
    ssize_t got;
    do {
      got = ::read(fd_, buffer, std::min<std::size_t>(count, SSIZE_MAX));
    } while (got < 0 && errno == EINTR);
    if (got < 0) return LastError();
    *done = static_cast<std::size_t>(got);
    return HostError::kNone;
  }

  bool UnchangedSinceOpened() override {
    // The change time moves with every write, rename, link and unlink of
    // the file, and cannot be set back by anyone.
    struct stat now;
    if (fd_ < 0 || ::fstat(fd_, &now) != 0) return false;
    auto same = [](const timespec& a, const timespec& b) {
      return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return now.st_dev == opened_.st_dev && now.st_ino == opened_.st_ino &&
           now.st_nlink == opened_.st_nlink && now.st_size == opened_.st_size &&
           same(now.st_mtim, opened_.st_mtim) && same(now.st_ctim, opened_.st_ctim);
  }

 private:
  std::shared_ptr<const SharedDescriptor> root_;
  std::string relative_;
  int fd_ = -1;
  struct stat opened_ {};
};

}  // namespace

SharedDescriptor::~SharedDescriptor() { ::close(fd); }

DirectoryRoot::DirectoryRoot(std::string hostPath, Opening opening, const NameFolding& folding,
                             unsigned umask, std::mt19937_64& names)
    : given_(hostPath),
      hostPath_(std::move(hostPath)),
      opening_(opening),
      folding_(folding),
      umask_(umask),
      names_(names) {}

DirectoryRoot::~DirectoryRoot() { Forget(); }

HostError DirectoryRoot::Attach() {
  if (fd_ >= 0) return HostError::kNone;
  int fd = -1;
  if (opening_ == Opening::kAsMapped) {
    fd = OpenAt(AT_FDCWD, given_.c_str(), O_RDONLY | O_DIRECTORY);
  } else {
    std::string real;
    fd = OpenUserDirectory(given_, folding_, &real);
    if (fd >= 0) hostPath_ = real;
  }
  if (fd < 0) return LastError();
  fd_ = fd;
  shared_ = std::make_shared<const SharedDescriptor>(fd);
  tree_ = std::make_unique<DirectoryTree>(fd, folding_);
  return HostError::kNone;
}

void DirectoryRoot::Forget() {
  walked_.clear();
  unnamed_ = Unnamed::kUntried;  // another medium may be put in
  if (fd_ < 0) return;
  tree_.reset();
  shared_.reset();  // closes fd_, unless a file found to be read holds it yet
  fd_ = -1;
}

HostError DirectoryRoot::Find(const std::vector<std::string>& names, bool lenient, Place* place) {
  if (names.empty()) {
    place->exists = true;
    return HostError::kNone;
  }
  DirectoryTree& tree = *tree_;
  std::string directory;
  const std::size_t parents = names.size() - 1;
  std::string given;
  for (std::size_t i = 0; i < parents; ++i) {
    if (i > 0) given += '\\';
    given += names[i];
  }
  auto known = walked_.find(given);
  const bool remembered = known != walked_.end() && tree.Knows(known->second);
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
    if (walked_.size() >= kRemembered) walked_.clear();
    walked_[given] = directory;
  }
  bool lasting = false;
  if (std::optional<std::string> real = tree.Find(directory, names.back(), &lasting)) {
    place->name = *real;
    place->exists = true;
    place->lasting = lasting;
  } else if (errno == ENOENT) {
    place->lasting = lasting;
  } else {
    // The directory itself cannot be opened: a file on the way, a link out.
    if (!lenient) return LookupError(errno);
    place->missingParent = true;
  }
  return HostError::kNone;
}

std::unique_ptr<RootFile> DirectoryRoot::FileOf(int fd, bool readOnly, const struct stat& status) {
  return std::make_unique<DescriptorFile>(fd, readOnly, status, umask_, [this] { written_ = true; });
}

HostError DirectoryRoot::StatPlace(const Place& place, struct stat* st) {
  const int dir = DirectoryFd(place);
  if (dir < 0) return LookupError(errno);
  if (place.name.empty()) return ::fstat(dir, st) == 0 ? HostError::kNone : LastError();
  if (!place.exists) return HostError::kFileNotFound;
  if (::fstatat(dir, place.name.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0) return LastError();
  if (!S_ISLNK(st->st_mode)) return HostError::kNone;
  // A link: what it leads to, if that lies below the root.
  const int fd = OpenBeneath(fd_, place.Relative(), O_PATH);
  if (fd < 0) return LookupError(errno);
  const bool ok = ::fstat(fd, st) == 0;
  const int error = errno;
  ::close(fd);
  return ok ? HostError::kNone : HostErrorFromErrno(error);
}

HostError DirectoryRoot::Status(const Place& place, FileStatus3* info) {
  struct stat st;
  if (HostError e = StatPlace(place, &st); e != HostError::kNone) return e;
  FillStatus(st, info);
  return HostError::kNone;
}

bool DirectoryRoot::IsDirectory(const Place& place) {
  // A directory the host has worked in is known without asking again.
  if (place.name.empty() || (place.exists && tree_->Knows(place.Relative()))) return true;
  struct stat st;
  return StatPlace(place, &st) == HostError::kNone && S_ISDIR(st.st_mode);
}

HostError DirectoryRoot::OpenPlace(const Place& place, int flags, int* fd) {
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
    opened = OpenBeneath(fd_, place.Relative(), flags & ~(O_CREAT | O_EXCL));
    if (opened < 0) {
      if (flags & O_CREAT) return HostError::kAccessDenied;
      return LookupError(errno);
    }
  }
  if (opened < 0) return LastError();
  *fd = opened;
  return HostError::kNone;
}

HostError DirectoryRoot::Open(const Place& place, OpenMode mode, std::unique_ptr<RootFile>* file) {
  int flags = 0;
  switch (mode) {
    case OpenMode::kExisting: flags = O_RDWR; break;
    case OpenMode::kCreateOrReplace: flags = O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::kReadOnly: flags = O_RDONLY; break;
  }
  if (!place.exists && !(flags & O_CREAT)) return HostError::kFileNotFound;
  int fd = -1;
  if (HostError e = OpenPlace(place, flags, &fd); e != HostError::kNone) return e;
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return HostError::kAccessDenied;
  }
  if (flags & O_CREAT) {
    if (!place.exists) tree_->Added(place.directory, place.name);
    written_ = true;
  }
  *file = FileOf(fd, mode == OpenMode::kReadOnly, status);
  return HostError::kNone;
}

HostError DirectoryRoot::FindToRead(const Place& place, std::unique_ptr<DetachedFile>* file) {
  if (place.name.empty()) return HostError::kAccessDenied;  // a drive's root
  if (!place.exists) return HostError::kFileNotFound;
  *file = std::make_unique<FoundFile>(shared_, place.Relative());
  return HostError::kNone;
}

std::string DirectoryRoot::TemporaryName() {
  // ~VRNxxxx.TMP, 8.3 so that every file system takes it, its four
  // characters drawn at random: made exclusively, nobody can plant a file
  // or a link at the name beforehand.
  static const char kLetters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::uint64_t bits = names_();
  std::string name = "~VRN";
  for (int i = 0; i < 4; ++i, bits /= 36) name += kLetters[bits % 36];
  return name + ".TMP";
}

HostError DirectoryRoot::CreateUnique(const Place& beside, int* fd, std::string* name) {
  const int dir = DirectoryFd(beside);
  if (dir < 0) return LookupError(errno);
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    std::string candidate = TemporaryName();
    const int opened =
        OpenAt(dir, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0666);
    if (opened < 0 && errno == EEXIST) continue;
    if (opened < 0) return LastError();
    tree_->Added(beside.directory, candidate);
    written_ = true;
    *fd = opened;
    *name = std::move(candidate);
    return HostError::kNone;
  }
  return HostError::kFileExists;
}

HostError DirectoryRoot::LinkUnique(int fd, const Place& beside, std::string* name) {
  const int dir = DirectoryFd(beside);
  if (dir < 0) return LookupError(errno);
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    std::string candidate = TemporaryName();
    if (::linkat(fd, "", dir, candidate.c_str(), AT_EMPTY_PATH) != 0) {
      if (errno == EEXIST) continue;
      return LastError();
    }
    *name = std::move(candidate);
    return HostError::kNone;
  }
  return HostError::kFileExists;
}

bool DirectoryRoot::LinksUnnamedFiles(int dir) {
  if (unnamed_ != Unnamed::kUntried) return unnamed_ == Unnamed::kWorks;
  // Linking by descriptor is a privilege on older kernels: a file made
  // without a name could then never get one. One such file, linked under a
  // temporary name and removed again, tells.
  unnamed_ = Unnamed::kNone;
  const int probe = OpenAt(dir, ".", O_RDWR | O_TMPFILE | O_NOCTTY, 0600);
  if (probe < 0) return false;
  std::string name;
  for (int attempt = 0; attempt < kTemporaryAttempts && unnamed_ == Unnamed::kNone; ++attempt) {
    name = TemporaryName();
    if (::linkat(probe, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) {
      ::unlinkat(dir, name.c_str(), 0);
      unnamed_ = Unnamed::kWorks;
    } else if (errno != EEXIST) {
      break;
    }
  }
  ::close(probe);
  return unnamed_ == Unnamed::kWorks;
}

HostError DirectoryRoot::CreateUnnamed(const Place& beside, std::unique_ptr<RootFile>* file) {
  if (beside.name.empty() || unnamed_ == Unnamed::kNone) return HostError::kInvalidParameter;
  const int dir = DirectoryFd(beside);
  if (dir < 0) return LookupError(errno);
  if (!LinksUnnamedFiles(dir)) return HostError::kInvalidParameter;
  // Without O_EXCL the file may be given a name later.
  const int fd = OpenAt(dir, ".", O_RDWR | O_TMPFILE | O_NOCTTY, 0666);
  if (fd < 0) return LastError();
  written_ = true;
  struct stat status {};
  status.st_mode = S_IFREG | (0666 & ~umask_);
  *file = FileOf(fd, false, status);
  return HostError::kNone;
}

HostError DirectoryRoot::Publish(RootFile& file, const Place& place) {
  if (place.name.empty()) return HostError::kAccessDenied;
  const int fd = file.Descriptor();
  if (fd < 0) return HostError::kInvalidParameter;
  const int dir = DirectoryFd(place);
  if (dir < 0) return LookupError(errno);
  // The kernel makes the name exclusively: a link planted at it is never
  // followed, and a file standing there is not replaced by linkat.
  if (!place.exists && ::linkat(fd, "", dir, place.name.c_str(), AT_EMPTY_PATH) == 0) {
    tree_->Added(place.directory, place.name);
    written_ = true;
    return HostError::kNone;
  }
  if (!place.exists && errno != EEXIST) return LastError();
  // A name stands there: the file takes a temporary name and is renamed
  // over it, which replaces it in one step. A file once linked cannot be
  // linked by its descriptor again, so a failed rename leaves it for good
  // without a name.
  std::string temporary;
  if (HostError e = LinkUnique(fd, place, &temporary); e != HostError::kNone) return e;
  written_ = true;
  if (::renameat(dir, temporary.c_str(), dir, place.name.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(dir, temporary.c_str(), 0);
    return HostErrorFromErrno(error);
  }
  tree_->Added(place.directory, place.name);
  return HostError::kNone;
}

HostError DirectoryRoot::CreateTemporary(const Place& beside, std::unique_ptr<RootFile>* file,
                                         std::string* name) {
  if (beside.name.empty()) return HostError::kAccessDenied;
  int fd = -1;
  if (HostError e = CreateUnique(beside, &fd, name); e != HostError::kNone) return e;
  // What the new file is needs no fstat: CreateUnique made it a regular
  // file with these bits, and a writable file asks the kernel afresh
  // whenever its status is wanted.
  struct stat status {};
  status.st_mode = S_IFREG | (0666 & ~umask_);
  *file = FileOf(fd, false, status);
  return HostError::kNone;
}

HostError DirectoryRoot::ReplaceFile(const Place& place, std::string_view bytes) {
  if (place.name.empty()) return HostError::kAccessDenied;
  Place target = place;
  if (place.exists) {
    const int dir = DirectoryFd(place);
    if (dir < 0) return LookupError(errno);
    struct stat st;
    if (::fstatat(dir, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return LastError();
    if (S_ISLNK(st.st_mode)) {
      // Written through to where the link leads, if that is a file below
      // the root; the kernel tells where that is.
      const int fd = OpenBeneath(fd_, place.Relative(), O_PATH);
      if (fd < 0) return HostError::kLinkLeavesDrive;
      std::string led, base;
      const bool known = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                         PathOfDescriptor(fd, &led) && PathOfDescriptor(fd_, &base);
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
  // The new file keeps the old one's permissions, and reaches the disk
  // before it takes the old one's name.
  int error = FinishReplacement(fd, bytes, existed ? &old : nullptr);
  const bool ok = error == 0;
  const int targetDir = DirectoryFd(target);
  if (ok && targetDir >= 0 &&
      ::renameat(targetDir, temporary.c_str(), targetDir, target.name.c_str()) == 0) {
    tree_->Removed(target.directory, temporary);
    tree_->Added(target.directory, target.name);
    ::fsync(targetDir);
    return HostError::kNone;
  }
  if (ok) error = errno;  // the rename, or finding the directory again, failed
  if (targetDir >= 0) ::unlinkat(targetDir, temporary.c_str(), 0);
  tree_->Removed(target.directory, temporary);
  return HostErrorFromErrno(error);
}

HostError DirectoryRoot::LockDirectory(const Place& place, int* lock) {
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
  *lock = fd;
  return HostError::kNone;
}

HostError DirectoryRoot::Delete(const Place& place) {
  if (place.name.empty()) return HostError::kAccessDenied;
  if (!place.exists) return HostError::kFileNotFound;
  const int dir = DirectoryFd(place);
  if (dir < 0) return LookupError(errno);
  // Without AT_REMOVEDIR a directory is refused by the kernel itself
  // (EISDIR; EPERM where the system follows POSIX to the letter).
  if (::unlinkat(dir, place.name.c_str(), 0) != 0) {
    return errno == EISDIR || errno == EPERM ? HostError::kAccessDenied : LastError();
  }
  tree_->Removed(place.directory, place.name);
  written_ = true;
  return HostError::kNone;
}

HostError DirectoryRoot::RemoveDirectory(const Place& place) {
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
  tree_->Forget();
  walked_.clear();
  written_ = true;
  return HostError::kNone;
}

HostError DirectoryRoot::Rename(const Place& source, const Place& target) {
  if (source.name.empty() || target.name.empty()) return HostError::kAccessDenied;
  if (!source.exists) return HostError::kFileNotFound;
  const int sourceDir = DirectoryFd(source);
  if (sourceDir < 0) return LookupError(errno);
  const int targetDir = DirectoryFd(target);
  if (targetDir < 0) return LookupError(errno);
  // renameat replaces a link at the target itself, never what it leads to.
  if (::renameat(sourceDir, source.name.c_str(), targetDir, target.name.c_str()) != 0)
    return LastError();
  DirectoryTree& tree = *tree_;
  tree.Removed(source.directory, source.name);
  tree.Added(target.directory, target.name);
  written_ = true;
  return HostError::kNone;
}

HostError DirectoryRoot::MakeDirectory(const Place& place) {
  if (place.exists) return HostError::kFileExists;
  const int dir = DirectoryFd(place);
  if (dir < 0) return LookupError(errno);
  if (::mkdirat(dir, place.name.c_str(), 0777) != 0) return LastError();
  tree_->Made(place.directory, place.name);
  written_ = true;
  return HostError::kNone;
}

HostError DirectoryRoot::Describe(FileSystemKind* kind, std::uint64_t* freeBytes) {
#ifdef __linux__
  struct statfs fs;
  if (::fstatfs(fd_, &fs) != 0) return LastError();
  // vfat and msdos share one magic number; every other file system allows
  // blanks in names.
  constexpr long kMsdosSuperMagic = 0x4d44;
  *kind = fs.f_type == kMsdosSuperMagic ? FileSystemKind::kFat : FileSystemKind::kHpfs;
#else
  *kind = FileSystemKind::kHpfs;
#endif
  struct statvfs space;
  if (::fstatvfs(fd_, &space) != 0) return LastError();
  *freeBytes = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
  return HostError::kNone;
}

std::string DirectoryRoot::PathOf(const Place& place) const {
  const std::string& base = hostPath_;
  if (place.directory.empty() && place.name.empty()) return base.empty() ? "/" : base;
  // Built in one string: the record asks for the path of every file.
  const std::string_view prefix = base == "/" ? std::string_view() : std::string_view(base);
  std::string path;
  path.reserve(prefix.size() + place.directory.size() + place.name.size() + 2);
  path += prefix;
  path += '/';
  if (!place.directory.empty()) {
    path += place.directory;
    path += '/';
  }
  path += place.name;
  return path;
}

HostError DirectoryRoot::HostPathOf(const Place& place, std::string* path) {
  *path = PathOf(place);
  return HostError::kNone;
}

HostError DirectoryRoot::ProgramPath(const Place& place, std::string* path) {
  struct stat st;
  if (StatPlace(place, &st) != HostError::kNone || !S_ISREG(st.st_mode))
    return HostError::kFileNotFound;
  *path = PathOf(place);
  return HostError::kNone;
}

HostError DirectoryRoot::Flush() {
  if (!written_) return HostError::kNone;
  if (Attach() != HostError::kNone) return HostError::kNone;
  const HostError result = SyncFileSystem(fd_);
  written_ = false;
  return result;
}

}  // namespace varno
