/*
 * Answers host calls from one sorted map that holds files and directories of every drive under
 * their full folded path. Calls that work on a path first pass it through Resolve, which yields
 * the spelling to note and the key to look up, so a drive must be added before paths on it
 * resolve. An open handle keeps the file's key and a position, not a pointer, so each read or
 * write looks the file up again. The Add methods seed the map without noting an access, while
 * calls that note one do so before their checks, so failed attempts show up too.
 */
#include "support/memory_host.h"

#include <algorithm>
#include <cstring>

#include "host/dos_path.h"
#include "text/ascii.h"

namespace varno::testing {
namespace {

// Accepts both slashes and drops empty pieces, so "\SHEET\\DATA/" gives SHEET and DATA, and a bare
// "\" gives no names.
std::vector<std::string> SplitNames(std::string_view path) {
  std::vector<std::string> names;
  std::string name;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      if (!name.empty()) names.push_back(name);
      name.clear();
    } else {
      name += c;
    }
  }
  if (!name.empty()) names.push_back(name);
  return names;
}

// The status field has 32 bits. Larger sizes stick at 0xFFFFFFFF, since a plain cast would report
// a file of exactly 4 GiB as 0 bytes.
std::uint32_t SizeField(const std::string& bytes) {
  return bytes.size() >= 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes.size());
}

}  // namespace

void MemoryHost::AddDrive(char letter, FileSystemKind kind) {
  const int drive = DriveNumber(letter);
  drives_[drive] = kind;
  Node root;
  root.directory = true;
  root.info.attributes = kAttrDirectory;
  // The root is the one key that ends in a backslash and the only one three characters long.
  // Several methods tell it from other directories by that length.
  nodes_[KeyOf(std::string(1, letter) + ":\\")] = root;
  // Zero means no default has been chosen, so the first drive added becomes it and later ones
  // leave it alone.
  if (defaultDrive_ == 0) defaultDrive_ = drive;
}

// Walks down from the root and marks each level as a directory: "C:\A\B" makes "C:\A", then
// "C:\A\B". A path that does not resolve is ignored without a sign.
void MemoryHost::AddDirectory(std::string_view path) {
  std::string shown, key;
  if (!Resolve(path, &shown, &key)) return;
  std::string built = shown.substr(0, 3);
  for (const std::string& name : SplitNames(shown.substr(3))) {
    // The root already ends in a backslash, so a separator is needed only from the second name on.
    if (built.size() > 3) built += '\\';
    built += name;
    Node& node = nodes_[KeyOf(built)];
    node.directory = true;
    node.info.attributes = kAttrDirectory;
  }
}

void MemoryHost::AddFile(std::string_view path, std::string_view bytes, std::uint32_t attributes) {
  std::string shown, key;
  if (!Resolve(path, &shown, &key)) return;
  // The parents must be in the map, because Open, ReplaceFile and others refuse a name whose
  // parent directory is missing. ParentOf works on the shown spelling as well as on a key, and
  // AddDirectory does the folding.
  AddDirectory(ParentOf(shown));
  Node& node = nodes_[key];
  node.directory = false;
  node.bytes = std::string(bytes);
  node.info.attributes = attributes;
}

// The pointer leads into the map's own node. It survives the adding of other files and shows later
// writes, but dangles once this file is deleted or renamed away.
const std::string* MemoryHost::Contents(std::string_view path) const {
  std::string shown, key;
  if (!Resolve(path, &shown, &key)) return nullptr;
  auto it = nodes_.find(key);
  return it == nodes_.end() || it->second.directory ? nullptr : &it->second.bytes;
}

bool MemoryHost::Exists(std::string_view path) const {
  std::string shown, key;
  return Resolve(path, &shown, &key) && nodes_.count(key) != 0;
}

bool MemoryHost::HasDirectory(std::string_view path) const {
  std::string shown, key;
  if (!Resolve(path, &shown, &key)) return false;
  auto it = nodes_.find(key);
  return it != nodes_.end() && it->second.directory;
}

// A directory that is missing gives the same empty list as one with nothing in it.
std::vector<std::string> MemoryHost::NamesIn(std::string_view directory) const {
  std::vector<std::string> names;
  std::string shown, key;
  if (!Resolve(directory, &shown, &key)) return names;
  const std::string prefix = key.size() > 3 ? key + "\\" : key;
  // Keys that share a prefix stand together in the sorted map, so the walk can stop at the first
  // one that differs. Starting after the prefix skips the root's own node, whose key equals it.
  for (auto it = nodes_.upper_bound(prefix); it != nodes_.end(); ++it) {
    const std::string& name = it->first;
    if (name.compare(0, prefix.size(), prefix) != 0) break;
    // A further backslash means a deeper level: under "C:\SHEET\", the key "C:\SHEET\A.DAT" gives
    // A.DAT, while "C:\SHEET\SAMPLES\B.DAT" is passed over.
    if (name.find('\\', prefix.size()) == std::string::npos) {
      names.push_back(name.substr(prefix.size()));
    }
  }
  return names;
}

// Works on the text alone and does not ask whether the name exists. On failure both outputs are
// left as they were.
bool MemoryHost::Resolve(std::string_view path, std::string* shown, std::string* key) const {
  if (IsHostPath(path)) return false;
  int drive = defaultDrive_;
  if (path.size() >= 2 && path[1] == ':') {
    drive = DriveNumber(path[0]);
    path.remove_prefix(2);
  }
  if (drives_.count(drive) == 0) return false;
  std::vector<std::string> names;
  // Without a leading slash the path starts from the current directory of its own drive, which
  // need not be the default one. With DATA current on D:, "D:X.TXT" becomes "D:\DATA\X.TXT". A
  // drive with no entry starts at its root.
  if (path.empty() || (path[0] != '\\' && path[0] != '/')) {
    auto current = currentDirectory_.find(drive);
    if (current != currentDirectory_.end()) names = SplitNames(current->second);
  }
  for (const std::string& name : SplitNames(path)) {
    if (name == ".") continue;
    if (name == "..") {
      if (!names.empty()) names.pop_back();  // never above the root
      continue;
    }
    names.push_back(name);
  }
  std::string out(1, DriveLetter(drive));
  out += ":\\";
  // No separator follows the last name, so a result longer than three characters is never a root.
  // The size tests elsewhere depend on this.
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? "\\" : "") + names[i];
  *shown = out;
  *key = KeyOf(out);
  return true;
}

// Folding goes byte by byte and keeps the length, so an offset in the shown path fits the key too.
std::string MemoryHost::KeyOf(std::string_view shown) {
  std::string key(shown);
  for (char& c : key) c = AsciiUpper(c);
  return key;
}

// "C:\SHEET\A" gives "C:\SHEET", and "C:\SHEET" gives "C:\" with its backslash kept, as that is
// how the root is stored. The root is its own parent.
std::string MemoryHost::ParentOf(const std::string& key) {
  const std::size_t slash = key.rfind('\\');
  if (slash == std::string::npos || slash <= 2) return key.substr(0, 3);
  return key.substr(0, slash);
}

MemoryHost::Node* MemoryHost::Find(const std::string& key) {
  auto it = nodes_.find(key);
  return it == nodes_.end() ? nullptr : &it->second;
}

HostError MemoryHost::Open(std::string_view path, OpenMode mode, int* handle) {
  std::string shown, key;
  if (!Resolve(path, &shown, &key)) return HostError::kInvalidDrive;
  Note(mode == OpenMode::kCreateOrReplace ? "create" : "open", shown);
  Node* node = Find(key);
  Node* parent = Find(ParentOf(key));
  if (node == nullptr) {
    // A missing parent is reported ahead of a missing file, so callers can tell the two cases
    // apart.
    if (parent == nullptr || !parent->directory) return HostError::kPathNotFound;
    if (mode != OpenMode::kCreateOrReplace) return HostError::kFileNotFound;
    node = &nodes_[key];
  } else if (node->directory) {
    return HostError::kAccessDenied;
  } else if (mode != OpenMode::kReadOnly && (node->info.attributes & kAttrReadOnly) != 0) {
    return HostError::kAccessDenied;
  }
  // Only the bytes go; a file that was already there keeps its attributes and dates.
  if (mode == OpenMode::kCreateOrReplace) node->bytes.clear();
  *handle = nextHandle_++;
  // Numbers are not reused after Close, so a stale handle cannot reach a file opened later.
  open_[*handle] = OpenFile{key, 0, mode != OpenMode::kReadOnly};
  return HostError::kNone;
}

HostError MemoryHost::Close(int handle) {
  return open_.erase(handle) != 0 ? HostError::kNone : HostError::kInvalidHandle;
}

HostError MemoryHost::Read(int handle, void* buffer, std::size_t count, std::size_t* done) {
  auto it = open_.find(handle);
  if (it == open_.end()) return HostError::kInvalidHandle;
  Node* node = Find(it->second.key);
  // The file was deleted or renamed after it was opened.
  if (node == nullptr) return HostError::kInvalidHandle;
  // Seek may have left the position past the end, and without this limit the subtraction below
  // would wrap. With 10 bytes and position 8, a read of 5 gives 2; the next gives 0 and still
  // succeeds, which is how the end of the file shows.
  const std::uint64_t at = std::min<std::uint64_t>(it->second.position, node->bytes.size());
  const std::size_t n = std::min<std::size_t>(count, node->bytes.size() - at);
  std::memcpy(buffer, node->bytes.data() + at, n);
  it->second.position = at + n;
  *done = n;
  return HostError::kNone;
}

HostError MemoryHost::Write(int handle, const void* buffer, std::size_t count, std::size_t* done) {
  auto it = open_.find(handle);
  if (it == open_.end()) return HostError::kInvalidHandle;
  if (!it->second.writable) return HostError::kAccessDenied;
  Node* node = Find(it->second.key);
  if (node == nullptr) return HostError::kInvalidHandle;
  const std::uint64_t at = it->second.position;
  // Grows the file but never shortens it. Writing 5 bytes at position 15 of a 10-byte file makes
  // it 20 long, with zeros in bytes 10 to 14.
  if (node->bytes.size() < at + count) node->bytes.resize(at + count);
  std::memcpy(node->bytes.data() + at, buffer, count);
  it->second.position = at + count;
  *done = count;
  return HostError::kNone;
}

// Moving past the end is allowed and leaves the file's size alone until a write. A target before
// the start is refused and the old position stays.
HostError MemoryHost::Seek(int handle, std::int64_t offset, SeekOrigin origin,
                           std::int64_t* position) {
  auto it = open_.find(handle);
  if (it == open_.end()) return HostError::kInvalidHandle;
  const Node* node = Find(it->second.key);
  std::int64_t base = 0;
  if (origin == SeekOrigin::kCurrent) base = static_cast<std::int64_t>(it->second.position);
  // A file that has gone since it was opened counts as empty here, whereas Read and Write refuse
  // the handle.
  if (origin == SeekOrigin::kEnd) base = static_cast<std::int64_t>(node ? node->bytes.size() : 0);
  if (base + offset < 0) return HostError::kInvalidParameter;
  it->second.position = static_cast<std::uint64_t>(base + offset);
  *position = base + offset;
  return HostError::kNone;
}

HostError MemoryHost::QueryInfo(int handle, FileStatus3* info) {
  auto it = open_.find(handle);
  if (it == open_.end()) return HostError::kInvalidHandle;
  const Node* node = Find(it->second.key);
  if (node == nullptr) return HostError::kInvalidHandle;
  *info = node->info;
  // The size is worked out from the bytes at each query, because writes do not update the stored
  // status.
  info->fileSize = SizeField(node->bytes);
  return HostError::kNone;
}

HostError MemoryHost::SetInfo(int handle, const FileStatus3& info) {
  auto it = open_.find(handle);
  if (it == open_.end()) return HostError::kInvalidHandle;
  Node* node = Find(it->second.key);
  if (node == nullptr) return HostError::kInvalidHandle;
  node->info.lastAccessDate = info.lastAccessDate;
  node->info.lastAccessTime = info.lastAccessTime;
  node->info.lastWriteDate = info.lastWriteDate;
  node->info.lastWriteTime = info.lastWriteTime;
  // Only the read-only bit is taken from the caller; the other attribute bits stay, so a directory
  // bit passed in has no effect.
  node->info.attributes =
      (node->info.attributes & ~kAttrReadOnly) | (info.attributes & kAttrReadOnly);
  return HostError::kNone;
}

HostError MemoryHost::QueryPathInfo(std::string_view path, FileStatus3* info) {
  std::string shown, key;
  if (!Resolve(path, &shown, &key)) return HostError::kInvalidDrive;
  Note("query", shown);
  const Node* node = Find(key);
  if (node == nullptr) {
    const Node* parent = Find(ParentOf(key));
    return parent != nullptr && parent->directory ? HostError::kFileNotFound
                                                  : HostError::kPathNotFound;
  }
  *info = node->info;
  info->fileSize = node->directory ? 0 : SizeField(node->bytes);
  return HostError::kNone;
}

HostError MemoryHost::Delete(std::string_view path) {
  std::string shown, key;
  if (!Resolve(path, &shown, &key)) return HostError::kInvalidDrive;
  Note("delete", shown);
  const Node* node = Find(key);
  if (node == nullptr) return HostError::kFileNotFound;
  if (node->directory) return HostError::kAccessDenied;
  // Handles still open on the file stay in the table, but their next read or write finds no node
  // and fails.
  nodes_.erase(key);
  return HostError::kNone;
}

HostError MemoryHost::Rename(std::string_view from, std::string_view to) {
  std::string fromShown, fromKey, toShown, toKey;
  if (!Resolve(from, &fromShown, &fromKey) || !Resolve(to, &toShown, &toKey))
    return HostError::kInvalidDrive;
  Note("rename", fromShown + " -> " + toShown);
  // The first character of a key is the folded drive letter, so "c:" and "C:" count as one drive.
  if (fromKey[0] != toKey[0]) return HostError::kNotSameDevice;
  const Node* node = Find(fromKey);
  if (node == nullptr) return HostError::kFileNotFound;
  const Node* parent = Find(ParentOf(toKey));
  if (parent == nullptr || !parent->directory) return HostError::kPathNotFound;
  if (const Node* standing = Find(toKey); standing != nullptr && standing->directory)
    return HostError::kAccessDenied;
  // The node must be copied out before the erase, which frees what `node` points to. Erasing
  // before storing also lets a file be renamed to its own name in another case, where both keys
  // are equal. A file already at the target is overwritten.
  Node moved = *node;
  nodes_.erase(fromKey);
  nodes_[toKey] = std::move(moved);
  return HostError::kNone;
}

// Makes one level only, unlike AddDirectory, and a file of the same name also counts as existing.
HostError MemoryHost::CreateDirectory(std::string_view path) {
  std::string shown, key;
  if (!Resolve(path, &shown, &key)) return HostError::kInvalidDrive;
  Note("mkdir", shown);
  if (Find(key) != nullptr) return HostError::kFileExists;
  const Node* parent = Find(ParentOf(key));
  if (parent == nullptr || !parent->directory) return HostError::kPathNotFound;
  Node& node = nodes_[key];
  node.directory = true;
  node.info.attributes = kAttrDirectory;
  return HostError::kNone;
}

HostError MemoryHost::RemoveDirectory(std::string_view path) {
  std::string shown, key;
  if (!Resolve(path, &shown, &key)) return HostError::kInvalidDrive;
  Note("rmdir", shown);
  const Node* node = Find(key);
  if (node == nullptr) return HostError::kFileNotFound;
  // A key of three characters is a drive's root, which cannot be removed.
  if (!node->directory || key.size() <= 3) return HostError::kAccessDenied;
  auto next = nodes_.upper_bound(key);
  if (next != nodes_.end() && next->first.compare(0, key.size() + 1, key + "\\") == 0)
    return HostError::kAccessDenied;
  nodes_.erase(key);
  return HostError::kNone;
}

// The new file is placed beside `path`, so renaming it onto `path` stays on one drive, as Rename
// requires. For "C:\SHEET\PROG.EXE" the first name is "C:\SHEET\~TMP1.TMP". The counter moves on
// even when Open fails, and Open notes the file as a "create".
HostError MemoryHost::CreateTemporary(std::string_view path, int* handle, std::string* temporary) {
  std::string shown, key;
  if (!Resolve(path, &shown, &key)) return HostError::kInvalidDrive;
  const std::string parent = ParentOf(shown);
  std::string name =
      parent + (parent.size() > 3 ? "\\" : "") + "~TMP" + std::to_string(++temporaries_) + ".TMP";
  const HostError error = Open(name, OpenMode::kCreateOrReplace, handle);
  if (error == HostError::kNone) *temporary = name;
  return error;
}

HostError MemoryHost::ReplaceFile(std::string_view path, std::string_view bytes) {
  std::string shown, key;
  if (!Resolve(path, &shown, &key)) return HostError::kInvalidDrive;
  Note("replace", shown);
  const Node* parent = Find(ParentOf(key));
  if (parent == nullptr || !parent->directory) return HostError::kPathNotFound;
  // Makes the node when the file is new; an existing file keeps its attributes and dates.
  Node& node = nodes_[key];
  if (node.directory) return HostError::kAccessDenied;
  node.bytes = std::string(bytes);
  return HostError::kNone;
}

// Nothing is really held: two locks on one directory both succeed. The number comes from the
// counter that file handles use, so it never equals one of theirs.
HostError MemoryHost::LockDirectoryOf(std::string_view path, int* lock) {
  std::string shown, key;
  if (!Resolve(path, &shown, &key)) return HostError::kInvalidDrive;
  Note("lock", ParentOf(shown));
  *lock = nextHandle_++;
  return HostError::kNone;
}

bool MemoryHost::DriveExists(int drive) { return drives_.count(drive) != 0; }

HostError MemoryHost::DriveFileSystem(int drive, FileSystemKind* kind) {
  auto it = drives_.find(drive);
  if (it == drives_.end()) return HostError::kInvalidDrive;
  *kind = it->second;
  return HostError::kNone;
}

// Writing files does not lower the figure; a test sets it through `freeBytes`.
HostError MemoryHost::FreeSpace(int drive, std::uint64_t* bytes) {
  if (!DriveExists(drive)) return HostError::kInvalidDrive;
  *bytes = freeBytes;
  return HostError::kNone;
}

HostError MemoryHost::SetDefaultDrive(int drive) {
  if (!DriveExists(drive)) return HostError::kInvalidDrive;
  defaultDrive_ = drive;
  return HostError::kNone;
}

HostError MemoryHost::SetCurrentDirectory(std::string_view path) {
  std::string shown, key;
  if (!Resolve(path, &shown, &key)) return HostError::kPathNotFound;
  const Node* node = Find(key);
  if (node == nullptr || !node->directory) return HostError::kPathNotFound;
  // Kept per drive and without the "X:\" in front, so "C:\SHEET\DATA" is stored as "SHEET\DATA"
  // and the root as an empty string. The default drive does not change.
  currentDirectory_[DriveNumber(shown[0])] = shown.substr(3);
  return HostError::kNone;
}

HostError MemoryHost::CurrentDirectory(int drive, std::string* directory) {
  if (!DriveExists(drive)) return HostError::kInvalidDrive;
  auto it = currentDirectory_.find(drive);
  *directory = it == currentDirectory_.end() ? std::string() : it->second;
  return HostError::kNone;
}

HostError MemoryHost::HostPath(std::string_view, std::string*) {
  return HostError::kInvalidParameter;  // nothing here lies on the host
}

// Runs nothing and ignores the parameters; success means only that a file stands at the path.
HostError MemoryHost::StartProgram(std::string_view path, std::string_view) {
  std::string shown, key;
  if (!Resolve(path, &shown, &key)) return HostError::kFileNotFound;
  Note("start", shown);
  return Contents(path) != nullptr ? HostError::kNone : HostError::kFileNotFound;
}

}  // namespace varno::testing
