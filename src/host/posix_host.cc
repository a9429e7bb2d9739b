/*
 * Carries out calls on files, names, drives and programs by turning a path into a Place, which is
 * a root and what was found below it, and handing the work to that root. Locate makes the Place,
 * choosing between the start directory, a host directory, a user folder and a drive. Drive and
 * host roots are made on first use and then stay, since Places and `unnamed_` hold plain pointers
 * to them. Open files are kept in `files_` by handle and held locks in `locks_`; the destructor
 * releases what is left of both.
 */
#include "host/posix_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#ifdef __linux__
#include <sys/random.h>
#endif

#include "host/directory_root.h"
#include "host/image_root.h"
#include "host/program_start.h"
#include "host/user_folder_root.h"

namespace varno {
namespace {

// The system path of the directory that holds `path`: up to its last
// separator, or its drive ("C:"), or nothing.
std::string_view DirectoryPart(std::string_view path) {
  // The separator stays on, so that a name can be appended directly: "C:\dir\a.txt" gives
  // "C:\dir\", "C:a.txt" gives "C:", and "a.txt" gives nothing.
  const std::size_t slash = path.find_last_of("\\/");
  if (slash != std::string_view::npos) return path.substr(0, slash + 1);
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  return {};
}

// The folder part of a path below a user folder: up to the first '\\'.
std::string_view FolderPart(std::string_view path) { return path.substr(0, path.find('\\')); }

}  // namespace

PosixHost::PosixHost(DriveMap drives, std::uint64_t temporaryNameSeed)
    : drives_(std::move(drives)) {
  // umask can only be read by setting it; put it straight back.
  mode_t mask = umask(022);
  umask(mask);
  processUmask_ = mask;
  // A seed other than 0 is used as given, so the sequence drawn from `names_` can be repeated. 0
  // asks for a random one: from getrandom first, and from std::random_device when that fails,
  // returns too few bytes or happens to yield 0.
  std::uint64_t seed = temporaryNameSeed;
#ifdef __linux__
  if (seed == 0 && getrandom(&seed, sizeof seed, 0) != static_cast<ssize_t>(sizeof seed)) seed = 0;
#endif
  if (seed == 0) seed = std::random_device{}();
  names_.seed(seed);
}

PosixHost::~PosixHost() {
  // The files go while the roots they came from still exist: the destructor's body runs before any
  // member is destroyed.
  files_.clear();
  for (int lock : locks_) ::close(lock);
}

// --- Roots and places.

HostError PosixHost::DriveRoot(int drive, Root** root) {
  // This lookup also guards the array index further down: a number without a mapping is turned
  // away before `drive - 1` is used.
  const std::string* directory = drives_.Find(drive);
  if (directory == nullptr) return HostError::kInvalidDrive;
  if (drives_.CreateWhenNeeded(drive)) {
    // Make the directory and its missing parents, private to the user as
    // the XDG rules ask for directories they make.
    for (std::size_t slash = 1; slash <= directory->size(); ++slash) {
      // Starting at 1 skips the leading '/'. For "/home/u/x" the loop stops at 5, 7 and 9 and
      // makes "/home", "/home/u" and "/home/u/x"; the end of the string counts as a separator. A
      // level that exists already (EEXIST) is passed over.
      if (slash != directory->size() && (*directory)[slash] != '/') continue;
      std::string level = directory->substr(0, slash);
      if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return LastError();
    }
    // From now on the directory counts as an ordinary mapping and is not made again if it
    // disappears. The pointer is fetched anew because Set may have replaced the string it pointed
    // to.
    drives_.Set(drive, *directory, /*createWhenNeeded=*/false);
    directory = drives_.Find(drive);
  }
  std::unique_ptr<Root>& slot = driveRoots_[static_cast<std::size_t>(drive - 1)];
  if (!slot) {
    if (drives_.IsImage(drive)) {
      slot = std::make_unique<ImageRoot>(*directory, folding_, codePage_);
    } else {
      slot = std::make_unique<DirectoryRoot>(*directory, DirectoryRoot::Opening::kAsMapped,
                                             folding_, processUmask_, names_);
    }
  }
  // Attach runs on every call, not only for a new root, because ForgetMedia makes roots drop what
  // they hold. When it fails the root stays in its slot, and the next call tries again.
  if (HostError e = slot->Attach(); e != HostError::kNone) return e;
  *root = slot.get();
  return HostError::kNone;
}

HostError PosixHost::HostRoot(std::string_view userDirectory, Root** root) {
  // Without its trailing slashes "/data/" finds the same root as "/data". That matters beyond
  // saving work: Rename and Publish compare roots by address.
  std::string key(userDirectory);
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  std::unique_ptr<Root>& slot = hostRoots_[key];
  if (!slot) {
    // A disk image the user names stands for the directory it holds.
    struct stat st;
    // stat follows links, so a link to an image counts as an image. The choice is made once for
    // each key; a name that cannot be examined becomes a DirectoryRoot, and Attach has to report
    // what is wrong.
    if (::stat(key.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      slot = std::make_unique<ImageRoot>(key, folding_, codePage_);
    } else {
      slot = std::make_unique<DirectoryRoot>(key, DirectoryRoot::Opening::kAsTheUserNamedIt,
                                             folding_, processUmask_, names_);
    }
  }
  if (HostError e = slot->Attach(); e != HostError::kNone) return e;
  *root = slot.get();
  return HostError::kNone;
}

bool PosixHost::InUserFolder(std::string_view path) const {
  if (userFolders_.empty() || path.empty() || path[0] != '/') return false;
  // The text before the first '\\' must equal a registered folder exactly. With "/u/cfg" added,
  // "/u/cfg\a" lies in it, but "/u/cfg/a" does not: it has no '\\', so the whole of it is looked
  // up as a folder.
  return userFolders_.count(std::string(FolderPart(path))) != 0;
}

HostError PosixHost::AddUserFolder(std::string_view folder, bool create) {
  const ChangeScope change(*this);
  std::string key(folder);
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  // A '\\' in the folder's own name is refused because FolderPart ends the folder at the first
  // one, so such a key could never be found again.
  if (key.empty() || key[0] != '/' || key.find('\0') != std::string::npos ||
      key.find('\\') != std::string::npos)
    return HostError::kInvalidParameter;
  // Adding a folder a second time succeeds without calling Make, so `create` has no effect then. A
  // folder enters the map only after Make succeeded.
  if (userFolders_.count(key) != 0) return HostError::kNone;
  std::unique_ptr<UserFolderRoot> root;
  if (HostError e = UserFolderRoot::Make(key, create, processUmask_, names_, &root);
      e != HostError::kNone)
    return e;
  userFolders_[key] = std::move(root);
  return HostError::kNone;
}

// Below a user folder the names are taken exactly as given, the folder's
// path up to the first '\\', the names after it split at '\\' and '/'.
HostError PosixHost::LocateInUserFolder(std::string_view path, Place* place) {
  auto it = userFolders_.find(std::string(FolderPart(path)));
  if (it == userFolders_.end()) return HostError::kPathNotFound;
  const std::size_t backslash = path.find('\\');
  // A path without '\\' names the folder itself and leaves `names` empty.
  std::string_view rest =
      backslash == std::string_view::npos ? std::string_view() : path.substr(backslash + 1);
  std::vector<std::string> names;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find_first_of("\\/"), rest.size());
    const std::string_view name = rest.substr(0, end);
    // "." and ".." are refused rather than resolved, so no name can lead upwards. Empty names from
    // doubled separators are dropped: "sub\\/x" gives "sub" and "x".
    if (name == "." || name == ".." || name.find('\0') != std::string_view::npos)
      return HostError::kPathNotFound;
    if (!name.empty()) names.emplace_back(name);
    // The last name has no separator after it, so `end + 1` would pass the end of the text; the
    // minimum keeps remove_prefix within its bounds.
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  Place found;
  found.root = it->second.get();
  if (HostError e = found.root->Find(names, false, &found); e != HostError::kNone) return e;
  *place = std::move(found);
  return HostError::kNone;
}

// The order of the tests matters. User folders come before the general host paths, because their
// names must not be split or converted as those are. After that a path without a drive goes to the
// start directory if that stands for the current drive, a host path to its own root, and
// everything else through ResolvePath. *place is written only on success.
HostError PosixHost::Locate(std::string_view path, Place* place, bool lenient) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return HostError::kPathNotFound;
  if (lastValid_ && lastPath_ == path) {
    *place = lastPlace_;
    return HostError::kNone;
  }
  if (InUserFolder(path)) return LocateInUserFolder(path, place);
  Root* root = nullptr;
  std::vector<std::string> names;
  int drive = 0;
  // The names below a host directory: `tail` is a path from a drive's root
  // (the names view this text), which can never climb out of it.
  auto namesBelow = [&](std::string_view tail) {
    // The drive letter is a dummy that gives SplitSystemPath a complete path to split; it is not
    // looked up. AppendNames runs while `fromRoot` is alive, which the views in `split` depend on.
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
    // `startDirectory_` came from realpath and is in the host's encoding already, so it is not
    // converted, unlike the user's part of a host path below.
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
      // "/data/x.txt" becomes the root "/data" and the name "x.txt", just as "/data\x.txt" would,
      // and "/x.txt" becomes "/" and "x.txt". A path ending in "." or "..", or "/" alone, is kept
      // whole as the root with no names below it, which leaves those dots to the host to resolve.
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
    // A path relative to its drive starts from that drive's entry in `currentDirectories_`, kept
    // in the system's encoding. The conversion to UTF-8 therefore has to wait until the names are
    // complete.
    if (!ResolvePath(path, currentDrive_, current, &resolved)) return HostError::kPathNotFound;
    drive = resolved.drive;
    if (HostError e = DriveRoot(drive, &root); e != HostError::kNone) return e;
    names = std::move(resolved.names);
  }
  // The system's names in the host's encoding.
  for (std::string& name : names) name = codePage_->ToUtf8(name);
  Place found;
  found.root = root;
  found.drive = drive;
  if (HostError e = root->Find(names, lenient, &found); e != HostError::kNone) return e;
  // Only a path that names its drive and starts at its root (or a host
  // path) means the same whatever the current drive and directories. A
  // place found with no directory missing on the way is what a lenient
  // lookup would find too.
  const bool absolute = IsHostPath(path) || (path.size() >= 3 && path[1] == ':' &&
                                            (path[2] == '\\' || path[2] == '/'));
  if (found.lasting && absolute && !found.missingParent) {
    // A single lookup is remembered. Changing the current drive or directory need not discard it,
    // as "C:a" and "a" never get this far: the third character must be a separator. The copy is
    // taken before `found` is moved out.
    lastPath_.assign(path);
    lastPlace_ = found;
    lastValid_ = true;
  }
  *place = std::move(found);
  return HostError::kNone;
}

// --- Files.

int PosixHost::Adopt(std::unique_ptr<RootFile> file) {
  const int fd = file->Descriptor();
  // A file with a descriptor uses it as its handle; one without, such as a file on an image, gets
  // a number from the counter. Callers must not take a handle for a descriptor: CopyRange asks the
  // file for its descriptor instead.
  const int handle = fd >= 0 ? fd : nextHandle_++;
  files_[handle] = std::move(file);
  return handle;
}

// The pointer is borrowed and lasts until Close removes the entry; null means the handle is not
// open.
RootFile* PosixHost::FileOf(int handle) {
  auto it = files_.find(handle);
  return it == files_.end() ? nullptr : it->second.get();
}

HostError PosixHost::Open(std::string_view path, OpenMode mode, int* handle) {
  const ChangeScope change(*this, mode == OpenMode::kCreateOrReplace);
  Place place;
  if (HostError e = Locate(path, &place); e != HostError::kNone) return e;
  std::unique_ptr<RootFile> file;
  if (HostError e = place.root->Open(place, mode, &file); e != HostError::kNone) return e;
  *handle = Adopt(std::move(file));
  return HostError::kNone;
}

HostError PosixHost::Close(int handle) {
  auto it = files_.find(handle);
  if (it == files_.end()) return HostError::kInvalidHandle;
  // Both entries go before the descriptor is closed, since the kernel may give its number to the
  // next file. A stale entry in `unnamed_` would let Publish accept that other file. The handle is
  // gone even when Close reports an error.
  unnamed_.erase(handle);
  std::unique_ptr<RootFile> file = std::move(it->second);
  files_.erase(it);
  return file->Close();
}

HostError PosixHost::Read(int handle, void* buffer, std::size_t count, std::size_t* done) {
  RootFile* file = FileOf(handle);
  return file ? file->Read(buffer, count, done) : HostError::kInvalidHandle;
}

HostError PosixHost::ReadAt(int handle, std::uint64_t offset, void* buffer, std::size_t count,
                            std::size_t* done) {
  RootFile* file = FileOf(handle);
  return file ? file->ReadAt(offset, buffer, count, done) : HostError::kInvalidHandle;
}

HostError PosixHost::Write(int handle, const void* buffer, std::size_t count,
                           std::size_t* done) {
  RootFile* file = FileOf(handle);
  return file ? file->Write(buffer, count, done) : HostError::kInvalidHandle;
}

// Copies from the current position of one file to that of the other and moves both. It may copy
// less than asked, and *done is 0 at the end of the source, so a caller has to loop.
// kInvalidParameter is no final failure: it tells the caller to use Read and Write instead.
HostError PosixHost::CopyRange(int from, int to, std::size_t count, std::size_t* done) {
  RootFile* source = FileOf(from);
  if (source == nullptr) return HostError::kInvalidHandle;
  // Without a descriptor (from an image) the bytes go through the caller.
  if (source->Descriptor() < 0) return HostError::kInvalidParameter;
  RootFile* target = FileOf(to);
  if (target == nullptr || target->Descriptor() < 0) return HostError::kInvalidHandle;
  // The target is told before the kernel writes to it and again afterwards with the count, because
  // these bytes do not pass through its own Write.
  target->WillWrite();
  // Where the kernel can, it copies between the two files itself, which
  // saves passing every byte through user space twice. A failed call has
  // copied nothing and moved neither position.
  count = std::min<std::size_t>(count, SSIZE_MAX);
  ssize_t copied;
  do {
    copied = ::copy_file_range(source->Descriptor(), nullptr, target->Descriptor(), nullptr,
                               count, 0);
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
  target->Wrote(*done);
  return HostError::kNone;
}

HostError PosixHost::Seek(int handle, std::int64_t offset, SeekOrigin origin,
                          std::int64_t* position) {
  RootFile* file = FileOf(handle);
  return file ? file->Seek(offset, origin, position) : HostError::kInvalidHandle;
}

HostError PosixHost::QueryInfo(int handle, FileStatus3* info) {
  RootFile* file = FileOf(handle);
  return file ? file->QueryInfo(info) : HostError::kInvalidHandle;
}

HostError PosixHost::SetInfo(int handle, const FileStatus3& info) {
  RootFile* file = FileOf(handle);
  return file ? file->SetInfo(info) : HostError::kInvalidHandle;
}

// Makes no handle: nothing enters `files_`, and the caller owns what it gets.
HostError PosixHost::FindToRead(std::string_view path, std::unique_ptr<DetachedFile>* file) {
  Place place;
  if (HostError e = Locate(path, &place); e != HostError::kNone) return e;
  return place.root->FindToRead(place, file);
}

HostError PosixHost::DetachWriting(int handle, std::unique_ptr<DetachedWriter>* writer) {
  RootFile* file = FileOf(handle);
  if (file == nullptr) return HostError::kInvalidHandle;
  std::unique_ptr<DetachedWriter> detached = file->DetachWriter();
  // A null writer means that this file cannot be written apart from its handle. On success the
  // handle stays in `files_` and still has to be closed.
  if (!detached) return HostError::kInvalidParameter;
  *writer = std::move(detached);
  return HostError::kNone;
}

// --- Names.

HostError PosixHost::QueryPathInfo(std::string_view path, FileStatus3* info) {
  Place place;
  if (HostError e = Locate(path, &place); e != HostError::kNone) return e;
  return place.root->Status(place, info);
}

bool PosixHost::IsDirectory(std::string_view path) {
  Place place;
  // Any failure to look the path up counts as "no", so callers cannot tell a missing name from an
  // error; QueryPathInfo can.
  return Locate(path, &place) == HostError::kNone && place.root->IsDirectory(place);
}

bool PosixHost::NameExists(std::string_view path) {
  Place place;
  return Locate(path, &place) == HostError::kNone && place.root->NameExists(place);
}

HostError PosixHost::ListDirectory(std::string_view path, std::vector<std::string>* names) {
  if (!InUserFolder(path)) return HostError::kInvalidParameter;
  Place place;
  if (HostError e = Locate(path, &place); e != HostError::kNone) return e;
  return place.root->ListDirectory(place, names);
}

HostError PosixHost::Delete(std::string_view path) {
  const ChangeScope change(*this);
  Place place;
  if (HostError e = Locate(path, &place); e != HostError::kNone) return e;
  return place.root->Delete(place);
}

HostError PosixHost::RemoveDirectory(std::string_view path) {
  const ChangeScope change(*this);
  Place place;
  if (HostError e = Locate(path, &place); e != HostError::kNone) return e;
  return place.root->RemoveDirectory(place);
}

HostError PosixHost::Rename(std::string_view from, std::string_view to) {
  const ChangeScope change(*this);
  // Two drives may share one host file system, where rename would succeed;
  // a move between drives is refused all the same, before either is looked
  // at.
  auto driveOf = [this](std::string_view path) {
    if (IsHostPath(path)) return 0;  // a host directory, the start directory, a user folder
    if (path.size() >= 2 && path[1] == ':') return DriveNumber(path[0]);
    return currentDrive_;
  };
  // "C:\a" to "D:\b" compares 3 with 4 and is refused. Host paths all count as 0 and pass, so
  // their roots are compared below: "/a/x" and "/b/y" have the roots "/a" and "/b".
  if (driveOf(from) != driveOf(to)) return HostError::kNotSameDevice;
  Place source, target;
  if (HostError e = Locate(from, &source); e != HostError::kNone) return e;
  if (HostError e = Locate(to, &target); e != HostError::kNone) return e;
  if (source.root != target.root) {
    return source.root->ReadOnly() || target.root->ReadOnly() ? HostError::kWriteProtect
                                                              : HostError::kNotSameDevice;
  }
  return source.root->Rename(source, target);
}

HostError PosixHost::CreateDirectory(std::string_view path) {
  const ChangeScope change(*this);
  Place place;
  if (HostError e = Locate(path, &place); e != HostError::kNone) return e;
  return place.root->MakeDirectory(place);
}

// --- Writing files whole.

HostError PosixHost::CreateTemporary(std::string_view path, int* handle,
                                     std::string* temporary) {
  const ChangeScope change(*this);
  Place place;
  if (HostError e = Locate(path, &place); e != HostError::kNone) return e;
  std::unique_ptr<RootFile> file;
  std::string name;
  if (HostError e = place.root->CreateTemporary(place, &file, &name); e != HostError::kNone)
    return e;
  *handle = Adopt(std::move(file));
  *temporary = std::string(DirectoryPart(path)) + name;
  return HostError::kNone;
}

HostError PosixHost::CreateUnnamed(std::string_view path, int* handle) {
  Place place;
  if (HostError e = Locate(path, &place); e != HostError::kNone) return e;
  std::unique_ptr<RootFile> file;
  if (HostError e = place.root->CreateUnnamed(place, &file); e != HostError::kNone) return e;
  *handle = Adopt(std::move(file));
  // Remembers the root, because Publish may only give the file a name below the same one.
  unnamed_[*handle] = place.root;
  return HostError::kNone;
}

HostError PosixHost::Publish(int handle, std::string_view path) {
  const ChangeScope change(*this);
  // Only a file without a name: linking any other would give it a second.
  auto it = unnamed_.find(handle);
  if (it == unnamed_.end()) return HostError::kInvalidParameter;
  Place place;
  if (HostError e = Locate(path, &place); e != HostError::kNone) return e;
  if (place.root != it->second) return HostError::kNotSameDevice;
  // FileOf cannot return null here: CreateUnnamed fills both maps and Close empties both. The
  // entry goes only after success, so a failed Publish can be tried again under another name,
  // while a second one after success gets kInvalidParameter.
  if (HostError e = place.root->Publish(*FileOf(handle), place); e != HostError::kNone) return e;
  unnamed_.erase(it);
  return HostError::kNone;
}

HostError PosixHost::ReplaceFile(std::string_view path, std::string_view bytes) {
  const ChangeScope change(*this);
  Place place;
  if (HostError e = Locate(path, &place); e != HostError::kNone) return e;
  return place.root->ReplaceFile(place, bytes);
}

HostError PosixHost::LockDirectoryOf(std::string_view path, int* lock) {
  Place place;
  if (HostError e = Locate(path, &place); e != HostError::kNone) return e;
  if (HostError e = place.root->LockDirectory(place, lock); e != HostError::kNone) return e;
  // From here the host owns the descriptor, and Unlock or the destructor closes it.
  locks_.push_back(*lock);
  return HostError::kNone;
}

HostError PosixHost::LockFile(std::string_view path, int waitSeconds, int* lock) {
  const ChangeScope change(*this);
  if (!InUserFolder(path)) return HostError::kInvalidParameter;
  Place place;
  if (HostError e = Locate(path, &place); e != HostError::kNone) return e;
  if (HostError e = place.root->LockFile(place, waitSeconds, lock); e != HostError::kNone)
    return e;
  locks_.push_back(*lock);
  return HostError::kNone;
}

HostError PosixHost::CheckPrivate(std::string_view path) {
  if (!InUserFolder(path)) return HostError::kInvalidParameter;
  Place place;
  if (HostError e = Locate(path, &place); e != HostError::kNone) return e;
  return place.root->CheckPrivate(place);
}

void PosixHost::Unlock(int lock) {
  // Only a lock still on the list is closed. A second Unlock of the same number does nothing, so
  // it cannot close a file that has been given that number since.
  auto it = std::find(locks_.begin(), locks_.end(), lock);
  if (it == locks_.end()) return;
  locks_.erase(it);
  ::close(lock);  // closing the last descriptor releases the lock
}

HostError PosixHost::Flush() {
  HostError result = HostError::kNone;
  auto flush = [&](Root& root) {
    // The first error is the one returned, but the remaining roots are still flushed.
    if (HostError e = root.Flush(); e != HostError::kNone && result == HostError::kNone) result = e;
  };
  for (auto& root : driveRoots_) {
    if (root) flush(*root);
  }
  for (auto& [path, root] : hostRoots_) flush(*root);
  for (auto& [path, root] : userFolders_) flush(*root);
  return result;
}

// The roots themselves stay, as pointers to them may be held; DriveRoot and HostRoot attach them
// again at the next lookup. User folders are left out because LocateInUserFolder uses their roots
// without attaching them.
void PosixHost::ForgetMedia() {
  const ChangeScope change(*this);
  for (auto& root : driveRoots_) {
    if (root) root->Forget();
  }
  for (auto& [path, root] : hostRoots_) root->Forget();
}

// --- Drives and current directories.

bool PosixHost::DriveExists(int drive) { return drives_.Find(drive) != nullptr; }

HostError PosixHost::DriveFileSystem(int drive, FileSystemKind* kind) {
  Root* root = nullptr;
  // Asking about a drive may create its directory, since DriveRoot does so for a mapping marked
  // that way. DriveExists looks at the mapping alone.
  if (HostError e = DriveRoot(drive, &root); e != HostError::kNone) return e;
  std::uint64_t free = 0;
  return root->Describe(kind, &free);
}

HostError PosixHost::FreeSpace(int drive, std::uint64_t* bytes) {
  Root* root = nullptr;
  if (HostError e = DriveRoot(drive, &root); e != HostError::kNone) return e;
  FileSystemKind kind;
  return root->Describe(&kind, bytes);
}

HostError PosixHost::SetDefaultDrive(int drive) {
  if (!DriveExists(drive)) return HostError::kInvalidDrive;
  currentDrive_ = drive;
  // `startDirectory_` has a meaning only while `currentDrive_` is 0, so choosing a drive clears
  // it.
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
    // A directory still to be made on first use is passed over, so that choosing a start directory
    // does not create it.
    if (mapped == nullptr || drives_.CreateWhenNeeded(drive)) continue;
    if (::realpath(mapped->c_str(), resolved) == nullptr) continue;
    std::string base = resolved;
    // The closing '/' keeps "/home/u" from matching "/home/u2". With C: at "/home/u" and D: at
    // "/home/u/docs", the start "/home/u/docs" matches bases of 8 and 13 characters, and D: wins.
    // On equal lengths the lower drive is kept.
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
  // When the start directory is the drive's own, `bestLength` is one more than its size because of
  // the added '/', and substr would throw; the current directory is then the drive's root.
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
  // Nothing has been changed up to here, so a name that cannot be converted never leaves a
  // half-built current directory behind.
  currentDrive_ = best;
  currentDirectories_[static_cast<std::size_t>(best - 1)] = std::move(names);
  startDirectory_.clear();
  return HostError::kNone;
}

// 0 means that the start directory stands for the current drive.
int PosixHost::DefaultDrive() { return currentDrive_; }

HostError PosixHost::SetCurrentDirectory(std::string_view path) {
  if (IsHostPath(path)) return HostError::kPathNotFound;
  // With no current drive, a path without a letter has no entry in `currentDirectories_` that it
  // could change.
  if (currentDrive_ == 0 && !(path.size() >= 2 && path[1] == ':')) return HostError::kPathNotFound;
  ResolvedPath resolved;
  auto current = [this](int d) {
    return d >= 1 && d <= 26 ? currentDirectories_[static_cast<std::size_t>(d - 1)]
                             : std::vector<std::string>();
  };
  if (!ResolvePath(path, currentDrive_, current, &resolved)) return HostError::kPathNotFound;
  Place place;
  FileStatus3 info;
  HostError e = Locate(path, &place);
  if (e == HostError::kNone) e = place.root->Status(place, &info);
  // The last name missing is reported like a missing directory on the way, since all of the path
  // has to be a directory.
  if (e == HostError::kFileNotFound) return HostError::kPathNotFound;
  if (e != HostError::kNone) return e;
  if (!(info.attributes & kAttrDirectory)) return HostError::kPathNotFound;
  // Only the directory of the path's own drive changes: "D:\x" leaves the current drive as it was.
  // The names are stored unconverted, as ResolvePath expects them.
  currentDirectories_[static_cast<std::size_t>(resolved.drive - 1)] = std::move(resolved.names);
  return HostError::kNone;
}

HostError PosixHost::CurrentDirectory(int drive, std::string* directory) {
  // The result has neither drive nor leading '\\'; StartProgram puts "C:\" or the like before it.
  if (!DriveExists(drive)) return HostError::kInvalidDrive;
  *directory = JoinNames(currentDirectories_[static_cast<std::size_t>(drive - 1)]);
  return HostError::kNone;
}

// --- Bridges to the host.

HostError PosixHost::HostPath(std::string_view path, std::string* host_path) {
  Place place;
  if (HostError e = Locate(path, &place, /*lenient=*/true); e != HostError::kNone) return e;
  return place.root->HostPathOf(place, host_path);
}

HostError PosixHost::StartProgram(std::string_view path, std::string_view parameters) {
  const ChangeScope change(*this);
  Place place;
  std::string program;
  // Every failure to find the program becomes kFileNotFound, including a program on an image,
  // which has no path the host could run.
  if (Locate(path, &place) != HostError::kNone ||
      place.root->ProgramPath(place, &program) != HostError::kNone)
    return HostError::kFileNotFound;
  bool windows = IsWindowsExecutable(program);
  std::string wine = windows ? FindOnPath("wine", std::getenv("PATH")) : std::string();
  // The program starts where the current drive's current directory is, as
  // a program started with no start-up directory of its own would.
  std::string workingDirectory = startDirectory_;
  if (currentDrive_ != 0) {
    std::string current =
        JoinNames(currentDirectories_[static_cast<std::size_t>(currentDrive_ - 1)]);
    // A current directory without a host path, as on an image, does not stop the program: it is
    // started with an empty working directory.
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
