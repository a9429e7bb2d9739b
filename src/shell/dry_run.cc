/*
 * Runs an installation against a pretended file system and prints what it would do. DryRunHost
 * passes reads on to the real host and enters changes in its own books: madeFiles_ and
 * madeDirectories_ for what the run made, gone_ for real files it took away, files_ for open
 * pretended handles. Path lookups consult these books before the real host, so later steps see the
 * results of earlier ones. Paths must go through Key before they are entered or looked up.
 * DryRunListing shares no state with the host; it turns events and desktop objects into lines of
 * text.
 */
#include "shell/dry_run.h"

#include <algorithm>
#include <cstring>

namespace varno {

// --- The host

std::string DryRunHost::Key(std::string_view path) {
  // Brings different spellings of a path to one key: a-z become capitals, '/' becomes '\', runs of
  // '\' shrink to one and trailing ones go. "c:/tallybrd//data/" gives "C:\TALLYBRD\DATA". The
  // limit of 3 characters keeps the backslash of a root such as "C:\".
  std::string key;
  for (char c : path) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '\\' && !key.empty() && key.back() == '\\') continue;
    key += c;
  }
  while (key.size() > 3 && key.back() == '\\') key.pop_back();
  return key;
}

HostError DryRunHost::Open(std::string_view path, OpenMode mode, int* handle) {
  const std::string key = Key(path);
  // Reading a file the run did not make is the one case in which Open returns a real handle. The
  // handle methods tell the two kinds apart by looking in files_.
  if (mode == OpenMode::kReadOnly && !madeFiles_.count(key)) {
    // The real file is still in place, so without this test a file the run deleted or renamed
    // would open again.
    if (gone_.count(key)) return HostError::kFileNotFound;
    return ForwardingHost::Open(path, mode, handle);
  }
  if (mode == OpenMode::kExisting && !madeFiles_.count(key)) {
    // Opening a real file for change yields a pretended handle that starts with the real size, so
    // the file itself is not touched. It enters madeFiles_ with the first Write, not here.
    FileStatus3 info;
    if (gone_.count(key) || ForwardingHost::QueryPathInfo(path, &info) != HostError::kNone) {
      return HostError::kFileNotFound;
    }
    files_[nextHandle_] = {key, info.fileSize, 0};
  } else {
    // Creating starts at 0 bytes even if the run made the file before; otherwise a made file keeps
    // its recorded size.
    const std::uint64_t size = mode == OpenMode::kCreateOrReplace ? 0 : madeFiles_[key];
    files_[nextHandle_] = {key, size, 0};
    madeFiles_[key] = size;
  }
  // A name that was deleted and is now made again must no longer count as gone.
  gone_.erase(key);
  *handle = nextHandle_++;
  return HostError::kNone;
}

HostError DryRunHost::Close(int handle) {
  auto found = files_.find(handle);
  if (found == files_.end()) return ForwardingHost::Close(handle);
  // Only the handle is dropped. The size stays in madeFiles_, so the file can be opened and
  // queried afterwards.
  files_.erase(found);
  return HostError::kNone;
}

HostError DryRunHost::Read(int handle, void* buffer, std::size_t count, std::size_t* done) {
  if (!IsPretend(handle)) return ForwardingHost::Read(handle, buffer, count, done);
  // What was written is not kept: a pretended file reads as zeros.
  PretendFile& f = files_[handle];
  // The test against the size comes first because the subtraction is unsigned and would wrap once
  // Seek has gone past the end. With size 356, position 300 and count 100, n is 56; at the end it
  // is 0, still with kNone.
  const std::size_t n = f.position >= f.size ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(count, f.size - f.position));
  std::memset(buffer, 0, n);
  f.position += n;
  *done = n;
  return HostError::kNone;
}

HostError DryRunHost::ReadAt(int handle, std::uint64_t offset, void* buffer, std::size_t count,
                             std::size_t* done) {
  if (!IsPretend(handle)) return ForwardingHost::ReadAt(handle, offset, buffer, count, done);
  const PretendFile& f = files_[handle];
  // Counts from the given offset and leaves the handle's position alone, unlike Read.
  const std::size_t n = offset >= f.size ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(count, f.size - offset));
  std::memset(buffer, 0, n);
  *done = n;
  return HostError::kNone;
}

HostError DryRunHost::Write(int handle, const void* buffer, std::size_t count, std::size_t* done) {
  if (!IsPretend(handle)) return HostError::kWriteProtect;  // never through a real handle
  (void)buffer;
  PretendFile& f = files_[handle];
  f.position += count;
  // The file grows only when the write passes its end: 20 bytes at position 10 of a 100-byte file
  // leave the size at 100.
  f.size = std::max(f.size, f.position);
  // Recorded with each write, so QueryPathInfo gives the current size even before the handle is
  // closed.
  madeFiles_[f.key] = f.size;
  *done = count;
  return HostError::kNone;
}

HostError DryRunHost::CopyRange(int from, int to, std::size_t count, std::size_t* done) {
  (void)from;
  (void)to;
  (void)count;
  (void)done;
  return HostError::kInvalidParameter;  // the caller reads and writes instead
}

HostError DryRunHost::Seek(int handle, std::int64_t offset, SeekOrigin origin, std::int64_t* position) {
  if (!IsPretend(handle)) return ForwardingHost::Seek(handle, offset, origin, position);
  PretendFile& f = files_[handle];
  const std::int64_t base = origin == SeekOrigin::kStart     ? 0
                            : origin == SeekOrigin::kCurrent ? static_cast<std::int64_t>(f.position)
                                                             : static_cast<std::int64_t>(f.size);
  // A target before the start is refused and the position stays put. One past the end is accepted,
  // and the size changes only with the next Write. From the end of a 100-byte file, offset -20
  // gives 80.
  if (base + offset < 0) return HostError::kInvalidParameter;
  f.position = static_cast<std::uint64_t>(base + offset);
  *position = static_cast<std::int64_t>(f.position);
  return HostError::kNone;
}

HostError DryRunHost::QueryInfo(int handle, FileStatus3* info) {
  if (!IsPretend(handle)) return ForwardingHost::QueryInfo(handle, info);
  *info = FileStatus3{};
  // The size is counted in 64 bits but reported in 32, so a larger one is capped at 0xFFFFFFFF
  // instead of wrapping to a small number.
  info->fileSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(files_[handle].size, 0xFFFFFFFFu));
  return HostError::kNone;
}

HostError DryRunHost::SetInfo(int handle, const FileStatus3& info) {
  (void)info;
  // The new information is dropped, so a later QueryInfo does not show it.
  return IsPretend(handle) ? HostError::kNone : HostError::kWriteProtect;
}

HostError DryRunHost::QueryPathInfo(std::string_view path, FileStatus3* info) {
  const std::string key = Key(path);
  // What the run made is looked up before gone_ and the real host, so a pretended entry hides a
  // real one of the same name.
  if (madeDirectories_.count(key)) {
    *info = FileStatus3{};
    info->attributes = kAttrDirectory;
    return HostError::kNone;
  }
  if (auto found = madeFiles_.find(key); found != madeFiles_.end()) {
    *info = FileStatus3{};
    info->fileSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(found->second, 0xFFFFFFFFu));
    return HostError::kNone;
  }
  if (gone_.count(key)) return HostError::kFileNotFound;
  return ForwardingHost::QueryPathInfo(path, info);
}

bool DryRunHost::IsDirectory(std::string_view path) {
  FileStatus3 info;
  // Goes through this class's QueryPathInfo, so directories that exist only in the run count as
  // well.
  return QueryPathInfo(path, &info) == HostError::kNone && (info.attributes & kAttrDirectory) != 0;
}

HostError DryRunHost::Delete(std::string_view path) {
  const std::string key = Key(path);
  if (madeFiles_.erase(key) == 0) gone_.insert(key);
  return HostError::kNone;
}

HostError DryRunHost::Rename(std::string_view from, std::string_view to) {
  const std::string source = Key(from), target = Key(to);
  FileStatus3 info;
  // The lookup covers pretended and real files alike, and it also supplies the size that the new
  // name takes over.
  if (QueryPathInfo(from, &info) != HostError::kNone) return HostError::kFileNotFound;
  madeFiles_[target] = info.fileSize;
  if (madeFiles_.erase(source) == 0) gone_.insert(source);
  gone_.erase(target);
  return HostError::kNone;
}

HostError DryRunHost::CreateDirectory(std::string_view path) {
  FileStatus3 info;
  // Covers real and pretended entries, so creating the same directory twice reports kFileExists
  // the second time.
  if (QueryPathInfo(path, &info) == HostError::kNone) return HostError::kFileExists;
  madeDirectories_.insert(Key(path));
  return HostError::kNone;
}

HostError DryRunHost::RemoveDirectory(std::string_view path) {
  madeDirectories_.erase(Key(path));
  return HostError::kNone;
}

HostError DryRunHost::CreateTemporary(std::string_view path, int* handle, std::string* temporary) {
  std::string name(path);
  // The temporary goes beside the file it is for: the first one for "C:\TALLYBRD\README.TXT" is
  // "C:\TALLYBRD\~DRYRUN0.TMP". The counter keeps the names apart within a run.
  const std::size_t slash = name.find_last_of("\\/");
  name = (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) + "~DRYRUN" +
         std::to_string(nextTemporary_++) + ".TMP";
  const HostError error = Open(name, OpenMode::kCreateOrReplace, handle);
  if (error == HostError::kNone) *temporary = name;
  return error;
}

HostError DryRunHost::ReplaceFile(std::string_view path, std::string_view bytes) {
  // Only the length of the bytes is kept, with no handle involved.
  madeFiles_[Key(path)] = bytes.size();
  gone_.erase(Key(path));
  return HostError::kNone;
}

HostError DryRunHost::LockDirectoryOf(std::string_view path, int* lock) {
  (void)path;
  *lock = -1;
  // Nothing is locked, and Unlock ignores the -1 handed out here.
  return HostError::kNone;
}

HostError DryRunHost::AddUserFolder(std::string_view folder, bool create) {
  (void)create;  // a folder that is missing stays missing
  return ForwardingHost::AddUserFolder(folder, false);
}

HostError DryRunHost::LockFile(std::string_view path, int waitSeconds, int* lock) {
  (void)path;
  (void)waitSeconds;
  *lock = -1;
  return HostError::kNone;
}

HostError DryRunHost::SetCurrentDirectory(std::string_view path) {
  // Such a directory exists only in this object's books, and the host below could not enter it.
  if (madeDirectories_.count(Key(path))) return HostError::kNone;
  return ForwardingHost::SetCurrentDirectory(path);
}

HostError DryRunHost::StartProgram(std::string_view path, std::string_view parameters) {
  (void)path;
  (void)parameters;
  return HostError::kNone;  // the listing says what would start
}

// --- The listing

void DryRunListing::Note(const InstallEvent& event) {
  using Kind = InstallEvent::Kind;
  switch (event.kind) {
    case Kind::kDirectory:
      out_ << "create directory " << Text(event.path) << "\n";
      break;
    case Kind::kProfileCreated:
      out_ << "create profile " << Text(event.path) << "\n";
      break;
    case Kind::kProfileEntry:
      out_ << "profile " << Text(event.path) << ": [" << Text(event.group) << "] " << Text(event.key) << "="
           << Text(event.value) << "\n";
      break;
    default:
      break;  // files and the program are reported as they are done
  }
}

void DryRunListing::Report(const RunEvent& event) {
  using Kind = RunEvent::Kind;
  switch (event.kind) {
    case Kind::kFileCopied:
      out_ << "copy " << Text(event.path) << " (" << event.size << " bytes)\n";
      break;
    case Kind::kFileExpanded:
      out_ << "expand " << Text(event.path) << " (" << event.size << " bytes)\n";
      break;
    case Kind::kFileKept:
      out_ << "keep " << Text(event.path) << " (" << Text(event.by) << ")\n";
      break;
    case Kind::kDiskAnswered:
      // An empty answer prints no line.
      if (!event.text.empty()) out_ << "disk " << Text(event.text) << "\n";
      break;
    case Kind::kProgramStarted:
      out_ << "start " << Text(event.path) << (event.text.empty() ? "" : " ") << Text(event.text) << "\n";
      break;
    default:
      break;
  }
}

std::uint32_t DryRunListing::CreateObject(std::string_view objectClass, std::string_view title,
                                          std::string_view setup, std::string_view location,
                                          std::uint32_t flags) {
  (void)location;
  (void)flags;
  // Any class other than WPFolder is listed as a launcher.
  if (objectClass == "WPFolder") {
    out_ << "desktop folder \"" << Text(title) << "\"\n";
  } else {
    std::string exe, directory;
    // The keys may come in any order; one that is missing leaves its part of the line empty.
    for (const auto& [key, value] : ParseSetupString(setup)) {
      if (key == "EXENAME") exe = value;
      if (key == "STARTUPDIR") directory = value;
    }
    out_ << "launcher \"" << Text(title) << "\": " << Text(exe) << " in " << Text(directory) << "\n";
  }
  // Ids count up from 1, so each object gets its own and the first is not 0.
  return nextObject_++;
}

}  // namespace varno
