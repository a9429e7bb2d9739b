#include "record/uninstaller.h"

#include <algorithm>

#include "host/dos_path.h"
#include "host/host_io.h"
#include "record/digest_as_recorded.h"
#include "stores/profile_store.h"

namespace varno {
namespace {

using Kind = InstallEvent::Kind;

// The marks the desktop store puts in every file it writes.
constexpr std::string_view kDesktopMark = "X-Varno-";
// Where the store puts the icons it converts (below the data folder): ours
// by their place.
constexpr std::string_view kIconsFolder = "varno/icons/";
constexpr std::size_t kMostDesktopFileBytes = 1 << 20;

bool Gone(HostError error) {
  return error == HostError::kFileNotFound || error == HostError::kPathNotFound;
}

// X:\ and nothing else: no host path, no drive-relative name, and only
// the drives the record has.
bool OnTheDrives(const std::string& path, const std::vector<RecordDrive>& drives) {
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return false;
  const int drive = DriveNumber(path[0]);
  if (drive == 0) return false;
  for (const RecordDrive& d : drives) {
    if (DriveNumber(d.letter) == drive) return true;
  }
  return false;
}

// Empty text counts as blank too, since the search then finds nothing.
bool IsBlankText(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

RemovalSize SizeOfRemoval(const InstallRecord& record, const XdgDirectories& user) {
  auto in = [](const std::string& path, const std::string& folder) {
    const std::size_t slash = path.rfind('/');
    return !folder.empty() && slash != std::string::npos && path.compare(0, slash, folder) == 0 &&
           slash == folder.size();
  };
  auto endsWith = [](const std::string& path, std::string_view end) {
    return path.size() > end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
  };
  const std::string menu = user.dataHome + "/applications";
  const std::string submenus = user.dataHome + "/desktop-directories";
  RemovalSize size;
  for (const RecordedEvent& e : record.events) {
    const std::string& path = e.event.path;
    switch (e.event.kind) {
      case Kind::kFile:
        ++size.files;
        size.bytes += e.event.size;
        break;
      case Kind::kDirectory: ++size.directories; break;
      case Kind::kDesktopFolder:
        // A folder of the desktop's own is one; the rest hold the others.
        if (in(path, user.desktop)) ++size.desktopFolders;
        break;
      case Kind::kDesktopFile:
        if (endsWith(path, ".desktop")) {
          ++(in(path, menu) ? size.menuEntries : size.launchers);
        } else if (endsWith(path, ".directory") && in(path, submenus)) {
          ++size.menuEntries;  // the submenu
        }
        break;
      case Kind::kProfileEntry: ++size.profileEntries; break;
      default: break;
    }
  }
  return size;
}

Uninstaller::Uninstaller(InstallRecord record, Host& host, XdgDirectories user)
    : record_(std::move(record)), user_(std::move(user)), host_(host),
      next_(record_.events.size()) {
  CodePage::Load(record_.header.codePage, &codePage_);
  // A folder that is not there holds nothing to take back.
  for (const std::string* folder : {&user_.desktop, &user_.dataHome, &user_.configHome}) {
    if (folder->empty()) continue;
    const HostError e = host_.AddUserFolder(*folder, /*create=*/false);
    // One that another user could have redirected is not acted in.
    if (e == HostError::kAccessDenied) refused_.push_back(*folder);
    else if (e != HostError::kNone) absent_.push_back(*folder);
  }
}

std::string Uninstaller::Why(HostError error) {
  if (error == HostError::kLinkLeavesDrive) return "reached through a link, which is not followed";
  return HostErrorName(error);
}

std::string Uninstaller::DrivePath(const std::string& path) const {
  return OnTheDrives(path, record_.header.drives) ? path : std::string();
}

std::string Uninstaller::DesktopPath(const std::string& path) const {
  // Below the folder that holds it most closely (the desktop may be the
  // home folder that holds the others), name by name.
  const std::string* best = nullptr;
  for (const std::string* folder : {&user_.desktop, &user_.dataHome, &user_.configHome}) {
    if (folder->empty() || path.size() <= folder->size() + 1 ||
        path.compare(0, folder->size(), *folder) != 0 || path[folder->size()] != '/')
      continue;
    if (best == nullptr || folder->size() > best->size()) best = folder;
  }
  if (best == nullptr || path.find('\\') != std::string::npos) return {};
  const std::string below = path.substr(best->size() + 1);
  for (std::size_t at = 0; at <= below.size();) {
    const std::size_t end = std::min(below.find('/', at), below.size());
    const std::string_view name = std::string_view(below).substr(at, end - at);
    if (name == "." || name == "..") return {};
    at = end + 1;
  }
  return *best + "\\" + below;
}

// Drive paths, groups and keys are bytes in the record's code page and are converted; desktop
// paths are passed on as they are. A profile entry reads like "C:\A.INI [Group] Key".
std::string Uninstaller::Shown(const RecordedEvent& e) const {
  const bool onDrive = e.event.kind != Kind::kDesktopFile && e.event.kind != Kind::kDesktopFolder;
  std::string shown =
      onDrive ? (codePage_ ? *codePage_ : CodePage::Default()).ToUtf8(e.event.path) : e.event.path;
  if (e.event.kind == Kind::kProfileEntry) {
    const CodePage& page = codePage_ ? *codePage_ : CodePage::Default();
    shown += " [" + page.ToUtf8(e.event.group) + "] " + page.ToUtf8(e.event.key);
  }
  return shown;
}

std::string Uninstaller::NextName() const {
  if (next_ == 0) return {};
  return Shown(record_.events[next_ - 1]);
}

// Keeps the line for the user and the event itself together; Remaining needs the event so that a
// later run can try it again.
void Uninstaller::Fail(const RecordedEvent& e, const std::string& why) {
  failed_.push_back(Shown(e) + ": " + why);
  failedEvents_.push_back(e);
}

void Uninstaller::Step() {
  TakeBackNext();
  if (next_ == 0) ahead_.reset();  // the threads' work is done
}

void Uninstaller::TakeBackNext() {
  if (next_ == 0) return;
  const RecordedEvent& e = record_.events[--next_];
  const bool desktop = e.event.kind == Kind::kDesktopFile || e.event.kind == Kind::kDesktopFolder;
  const bool changes = e.event.kind != Kind::kDestination && e.event.kind != Kind::kProgram;
  if (changes && !desktop && DrivePath(e.event.path).empty()) {
    return Fail(e, "refused: not a path on one of the record's drives");
  }
  const std::string desktopPath = desktop ? DesktopPath(e.event.path) : std::string();
  if (desktop && desktopPath.empty()) {
    return Fail(e, "refused: not in the user's desktop, data or configuration folders");
  }
  // Below a folder that is not there, nothing is left to take back (and
  // its path would be no user folder's for the host).
  const std::string folder =
      desktop ? desktopPath.substr(0, desktopPath.find('\\')) : std::string();
  if (desktop && std::find(absent_.begin(), absent_.end(), folder) != absent_.end()) return;
  if (desktop && std::find(refused_.begin(), refused_.end(), folder) != refused_.end()) {
    return Fail(e, "refused: " + folder +
                       " or a folder on its way belongs to another user, or others may "
                       "write to it");
  }
  switch (e.event.kind) {
    case Kind::kFile: RemoveFile(e); break;
    case Kind::kDirectory: RemoveDirectory(e); break;
    case Kind::kProfileEntry: RemoveProfileEntry(e); break;
    case Kind::kProfileCreated: RemoveProfileIfEmpty(e); break;
    case Kind::kDesktopFile: RemoveDesktopFile(e); break;
    case Kind::kDesktopFolder: RemoveDesktopFolder(e); break;
    case Kind::kDestination:
    case Kind::kProgram: break;  // nothing stays of them
  }
}

void Uninstaller::RemoveFile(const RecordedEvent& e) {
  if (!aheadTried_) {
    aheadTried_ = true;
    // The files Step takes to RemoveFile, found by what Step looks at.
    CheckAhead::Wanted wanted = [drives = record_.header.drives](const RecordedEvent& r) {
      return r.event.kind == Kind::kFile && OnTheDrives(r.event.path, drives);
    };
    // A few files are checked here sooner than threads are started.
    constexpr std::size_t kFilesWorthThreads = 32;
    std::size_t files = 0;
    for (std::size_t i = next_ + 1; i-- > 0 && files < kFilesWorthThreads;) {
      if (wanted(record_.events[i])) ++files;
    }
    const int threads = CheckAhead::ThreadsWorthStarting();
    if (threads > 0 && files >= kFilesWorthThreads) {
      ahead_ = std::make_unique<CheckAhead>(record_.events.data(), record_.events.size(),
                                            std::move(wanted), host_, threads);
    }
  }
  if (!RemoveCheckedFile(e)) CheckAndRemoveFile(e);
}

bool Uninstaller::RemoveCheckedFile(const RecordedEvent& e) {
  if (!ahead_) return false;
  bool stopped = false;
  CheckAhead::Checked checked = ahead_->Take(next_, serve_, &stopped);
  if (!stopped && checked.answer != CheckAhead::Answer::kUnknown && checked.bytes > 0 &&
      serve_ && !serve_(static_cast<std::size_t>(checked.bytes))) {
    stopped = true;
  }
  if (stopped) {
    // Stopped here: the file was not taken back.
    ahead_.reset();
    ++next_;
    return true;
  }
  // What was read counts only if the file has stayed as it was since: the
  // same race as checking it here, no wider.
  if (checked.answer == CheckAhead::Answer::kUnknown || !checked.file->UnchangedSinceOpened()) {
    ahead_->Release(std::move(checked.file));
    return false;
  }
  if (checked.answer == CheckAhead::Answer::kChanged) {
    kept_.push_back(Shown(e) + ": changed since it was installed");
  } else {
    DeleteFile(e);
  }
  ahead_->Release(std::move(checked.file));
  return true;
}

void Uninstaller::CheckAndRemoveFile(const RecordedEvent& e) {
  Host& host = host_;
  int handle = -1;
  HostError error = host.Open(e.event.path, OpenMode::kReadOnly, &handle);
  if (Gone(error)) {
    // Gone, unless a link that the host does not follow (it leads off the
    // drive, or nowhere) stands in its place: that is someone's, and said.
    if (host.NameExists(e.event.path)) {
      kept_.push_back(Shown(e) + ": replaced by a link that leads off its drive, so it stays");
    }
    return;
  }
  if (error != HostError::kNone) return Fail(e, HostErrorName(error));
  // A file of another size than recorded is changed, and is not read. One
  // of that size is read up to it (the end needs no read of its own); a
  // file that fits the buffer is then hashed in one call, a larger one a
  // buffer at a time. Reading stops once the file is longer than recorded.
  FileStatus3 info;
  const bool sized =
      host.QueryInfo(handle, &info) == HostError::kNone && info.fileSize != 0xFFFFFFFFu;
  if (sized && info.fileSize != e.event.size) {
    host.Close(handle);
    kept_.push_back(Shown(e) + ": changed since it was installed");
    return;
  }
  if (readBuffer_.empty()) readBuffer_.resize(1 << 16);
  DigestAsRecorded digest(e.event);
  bool streamed = false;
  std::uint64_t size = 0;
  std::size_t held = 0;  // read into the buffer, not yet hashed
  while (!sized || size < e.event.size) {
    if (held == readBuffer_.size()) {
      digest.Update(readBuffer_.data(), held);
      streamed = true;
      held = 0;
    }
    std::size_t got = 0;
    error = host.Read(handle, readBuffer_.data() + held, readBuffer_.size() - held, &got);
    if (error != HostError::kNone || got == 0) break;
    held += got;
    size += got;
    if (size > e.event.size) break;
    if (serve_ && !serve_(got)) {
      // Stopped here: the file was not taken back.
      host.Close(handle);
      ++next_;
      return;
    }
  }
  host.Close(handle);
  if (error != HostError::kNone) return Fail(e, HostErrorName(error));
  bool same = size == e.event.size;
  if (same && streamed) {
    digest.Update(readBuffer_.data(), held);
    same = digest.Matches();
  } else if (same) {
    same = digest.MatchesWhole(readBuffer_.data(), held);
  }
  if (!same) {
    kept_.push_back(Shown(e) + ": changed since it was installed");
    return;
  }
  DeleteFile(e);
}

void Uninstaller::DeleteFile(const RecordedEvent& e) {
  // A read-only file (as copies of read-only source files are) goes too:
  // it was installed so.
  const HostError error = host_.Delete(e.event.path);
  if (error != HostError::kNone && error != HostError::kFileNotFound) {
    return Fail(e, HostErrorName(error));
  }
  ++removed_;
}

void Uninstaller::RemoveDirectory(const RecordedEvent& e) {
  FileStatus3 info;
  HostError error = host_.QueryPathInfo(e.event.path, &info);
  if (Gone(error) || (error == HostError::kNone && !(info.attributes & kAttrDirectory))) return;
  if (error != HostError::kNone) return Fail(e, HostErrorName(error));
  error = host_.RemoveDirectory(e.event.path);
  if (error == HostError::kNone) {
    ++removed_;
  } else if (error == HostError::kAccessDenied) {
    KeepNotEmpty(e);
  } else {
    Fail(e, HostErrorName(error));
  }
}

void Uninstaller::KeepNotEmpty(const RecordedEvent& e) {
  kept_.push_back(Shown(e) + ": not empty, so it stays");
  KeepWhenHoldingFailed(e);
}

void Uninstaller::KeepWhenHoldingFailed(const RecordedEvent& e) {
  // What holds a change that failed (a directory, a profile) stays recorded
  // with it, so that taking the rest back later takes it too; otherwise
  // what is left in it is the user's.
  const std::string& path = e.event.path;
  for (const RecordedEvent& failed : failedEvents_) {
    const std::string& in = failed.event.path;
    const bool below = in.size() > path.size() && in.compare(0, path.size(), path) == 0 &&
                       (in[path.size()] == '\\' || in[path.size()] == '/');
    if (below || (in == path && failed.event.kind == Kind::kProfileEntry)) {
      failedEvents_.push_back(e);
      return;
    }
  }
}

void Uninstaller::RemoveProfileEntry(const RecordedEvent& e) {
  // Opening would make a missing profile.
  FileStatus3 info;
  const HostError error = host_.QueryPathInfo(e.event.path, &info);
  if (Gone(error)) return;
  if (error != HostError::kNone) return Fail(e, HostErrorName(error));
  std::unique_ptr<Profile> profile;
  const Problem opened =
      Profile::Open(host_, e.event.path, &profile, codePage_ ? codePage_.get() : nullptr);
  if (!opened.ok()) {
    if (opened.kind() == Problem::Kind::kNotFound) return;  // gone with its directory
    return Fail(e, "the profile cannot be opened");
  }
  std::optional<std::string> value = profile->Find(e.event.group, e.event.key);
  if (!value) return;  // taken out already
  if (*value != e.event.value) {
    kept_.push_back(Shown(e) + ": changed since it was installed");
    return;
  }
  const bool ok = e.event.lineExisted
                      ? profile->WriteString(e.event.group, e.event.key, "")
                      : profile->RemoveString(e.event.group, e.event.key, e.event.groupAdded,
                                              e.event.separatorAdded);
  if (!ok) return Fail(e, "the profile cannot be written");
  ++removed_;
}

void Uninstaller::RemoveProfileIfEmpty(const RecordedEvent& e) {
  FileStatus3 info;
  HostError error = host_.QueryPathInfo(e.event.path, &info);
  if (Gone(error)) return;
  std::string bytes;
  if (error == HostError::kNone &&
      ReadWholeFile(host_, e.event.path, kAnyFileSize, &bytes) != HostError::kNone)
    error = HostError::kGeneralFailure;
  if (error != HostError::kNone) return Fail(e, HostErrorName(error));
  // A profile the installation made goes when nothing is left in it; what
  // someone else wrote there keeps it.
  if (!IsBlankText(bytes)) return KeepWhenHoldingFailed(e);
  error = host_.Delete(e.event.path);
  if (error != HostError::kNone && error != HostError::kFileNotFound) {
    return Fail(e, HostErrorName(error));
  }
  ++removed_;
}

void Uninstaller::RemoveDesktopFile(const RecordedEvent& e) {
  const std::string path = DesktopPath(e.event.path);
  FileStatus3 info;
  HostError error = host_.QueryPathInfo(path, &info);
  if (Gone(error)) return;
  if (error != HostError::kNone) return Fail(e, Why(error));
  if (info.attributes & kAttrDirectory) return Fail(e, "refused: a folder, not a file");
  // An icon the store converted is ours by its place; every other file by
  // the marks the store writes in it.
  const std::string icons = user_.dataHome + "\\" + std::string(kIconsFolder);
  if (path.compare(0, icons.size(), icons) != 0) {
    std::string text;
    if (info.fileSize <= kMostDesktopFileBytes &&
        ReadWholeFile(host_, path, kMostDesktopFileBytes, &text) != HostError::kNone) {
      return Fail(e, "cannot be read");
    }
    if (text.find(kDesktopMark) == std::string::npos) {
      kept_.push_back(Shown(e) + ": no longer carries the installer's marks");
      return;
    }
  }
  error = host_.Delete(path);
  if (error != HostError::kNone && error != HostError::kFileNotFound) return Fail(e, Why(error));
  ++removed_;
}

void Uninstaller::RemoveDesktopFolder(const RecordedEvent& e) {
  const std::string path = DesktopPath(e.event.path);
  FileStatus3 info;
  HostError error = host_.QueryPathInfo(path, &info);
  if (Gone(error)) return;
  if (error != HostError::kNone) return Fail(e, Why(error));
  if (!(info.attributes & kAttrDirectory)) return Fail(e, "refused: a file, not a folder");
  error = host_.RemoveDirectory(path);
  if (error == HostError::kNone) {
    ++removed_;
  } else if (error == HostError::kAccessDenied) {
    KeepNotEmpty(e);
  } else if (!Gone(error)) {
    Fail(e, Why(error));
  }
}

// The failed events all lie at or after next_ and were collected newest first, so reading them in
// reverse restores the recorded order, which a later backward run depends on. With events 0 to 4,
// three steps done and 4 and 2 failed, the result is 0, 1, 2, 4.
InstallRecord Uninstaller::Remaining() const {
  InstallRecord remaining;
  remaining.header = record_.header;
  remaining.events.assign(record_.events.begin(),
                          record_.events.begin() + static_cast<std::ptrdiff_t>(next_));
  // Failed ones in the order they were made.
  for (auto it = failedEvents_.rbegin(); it != failedEvents_.rend(); ++it) {
    remaining.events.push_back(*it);
  }
  return remaining;
}

}  // namespace varno
