/*
 * Answers name lookups from memory and goes to the disk only when it must. Find opens the
 * directory, lists it on first use and looks the name up by its folded key; a miss may lead to one
 * fresh reading. Two structures must change together: a path is in recent_ exactly while its entry
 * in directories_ holds a descriptor. Names outlive the handle, so a directory whose handle was
 * closed need not be read again.
 */
#include "host/directory_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/open_beneath.h"

namespace varno {
namespace {

// Directory handles kept open at once; the rest are opened again on use.
constexpr std::size_t kOpenDirectories = 64;

// Puts `name` among `reals`, kept sorted and without repeats.
void Insert(std::vector<std::string>& reals, const std::string& name) {
  // Find relies on this order for its binary search and for taking the front as the smallest name.
  auto at = std::lower_bound(reals.begin(), reals.end(), name);
  if (at == reals.end() || *at != name) reals.insert(at, name);
}

}  // namespace

DirectoryTree::DirectoryTree(int root, const NameFolding& folding)
    : root_(root), folding_(folding) {}

DirectoryTree::~DirectoryTree() { Forget(); }

void DirectoryTree::Forget() {
  for (auto& [path, entry] : directories_) {
    if (entry.fd >= 0) ::close(entry.fd);
  }
  directories_.clear();
  recent_.clear();
}

DirectoryTree::Directory& DirectoryTree::Entry(const std::string& directory) {
  return directories_[directory];
}

void DirectoryTree::Touch(const std::string& directory, Directory& entry) {
  (void)directory;
  if (entry.fd < 0) return;
  // Splicing moves the node without invalidating entry.recent.
  recent_.splice(recent_.begin(), recent_, entry.recent);
}

int DirectoryTree::Open(const std::string& directory) {
  Directory& entry = Entry(directory);
  if (entry.fd >= 0) {
    Touch(directory, entry);
    return entry.fd;
  }
  // The root gets a duplicate, so closing it when it is the oldest, or in Forget, leaves root_
  // open.
  const int fd = directory.empty()
                     ? ::fcntl(root_, F_DUPFD_CLOEXEC, 0)
                     : OpenBeneath(root_, directory, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
  if (fd < 0) {
    // Saved because the erase may change errno, which the caller reads.
    const int error = errno;
    // Drops the entry made above for a path that did not open; one already listed keeps its names.
    if (!entry.listed) directories_.erase(directory);
    errno = error;
    return -1;
  }
  // The oldest handle goes before the new one is added, so at most 64 are open. Its entry stays,
  // with names and listed intact.
  if (recent_.size() >= kOpenDirectories) {
    Directory& oldest = directories_[recent_.back()];
    ::close(oldest.fd);
    oldest.fd = -1;
    recent_.pop_back();
  }
  entry.fd = fd;
  recent_.push_front(directory);
  entry.recent = recent_.begin();
  return fd;
}

bool DirectoryTree::Knows(const std::string& directory) const {
  auto it = directories_.find(directory);
  // An entry alone proves nothing; it must have been opened or listed.
  return it != directories_.end() && (it->second.fd >= 0 || it->second.listed);
}

bool DirectoryTree::ReadStamp(int fd, Stamp* stamp) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  *stamp = Stamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                 st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
  return true;
}

bool DirectoryTree::List(Directory& entry) {
  // A second descriptor for reading: closedir closes it, and the tree's
  // own stays for opening names below.
  const int fd = ::openat(entry.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  Stamp stamp;
  // Taken before the names are read: a change during the reading then leaves an older stamp, and a
  // later miss notices it.
  ReadStamp(fd, &stamp);
  entry.names.clear();
  // readdir returns null both at the end and on an error; only errno tells them apart.
  errno = 0;
  while (dirent* item = ::readdir(dir)) {
    if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
    const std::string name(item->d_name);
    Insert(entry.names[folding_.Key(name)], name);
  }
  const bool ok = errno == 0;
  ::closedir(dir);
  // After a failed reading the next Find lists the directory again.
  entry.listed = ok;
  entry.changedByUs = false;
  entry.stamp = stamp;
  return ok;
}

void DirectoryTree::Refresh(Directory& entry) {
  Stamp now;
  if (ReadStamp(entry.fd, &now) && !(now == entry.stamp)) List(entry);
}

std::optional<std::string> DirectoryTree::Find(const std::string& directory,
                                                std::string_view name) {
  auto it = directories_.find(directory);
  if (it == directories_.end() || it->second.fd < 0) {
    if (Open(directory) < 0) return std::nullopt;
    // Open may have added the entry, so the earlier iterator cannot be used.
    it = directories_.find(directory);
  } else {
    Touch(directory, it->second);
  }
  Directory& entry = it->second;
  if (!entry.listed && !List(entry)) return std::nullopt;
  const std::string key = folding_.Key(name);
  for (int pass = 0; pass < 2; ++pass) {
    // Removed can leave an empty list behind, which counts as absent.
    if (auto found = entry.names.find(key); found != entry.names.end() && !found->second.empty()) {
      const std::vector<std::string>& reals = found->second;
      if (std::binary_search(reals.begin(), reals.end(), name,
                             [](std::string_view a, std::string_view b) { return a < b; }))
        return std::string(name);
      // With README and readme both present, "readme" finds itself, while "Readme" gets README, as
      // capitals sort first.
      return reals.front();
    }
    // Not there: perhaps someone else made it since the names were read.
    if (pass == 0 && !entry.changedByUs) Refresh(entry);
  }
  errno = ENOENT;
  return std::nullopt;
}

void DirectoryTree::Added(const std::string& directory, const std::string& name) {
  auto it = directories_.find(directory);
  // A directory not yet listed needs no note; its first listing will read the name from disk.
  if (it == directories_.end() || !it->second.listed) return;
  Directory& entry = it->second;
  Insert(entry.names[folding_.Key(name)], name);
  entry.changedByUs = true;
}

void DirectoryTree::Removed(const std::string& directory, const std::string& name) {
  auto it = directories_.find(directory);
  if (it == directories_.end()) return;
  Directory& entry = it->second;
  if (entry.listed) {
    auto found = entry.names.find(folding_.Key(name));
    if (found != entry.names.end()) {
      auto& reals = found->second;
      // Only this exact spelling goes; other names with the same folded form stay.
      reals.erase(std::remove(reals.begin(), reals.end(), name), reals.end());
    }
    entry.changedByUs = true;
  }
  // A directory that was removed is forgotten with everything below it:
  // itself, and the paths from "NAME/" up to (not including) "NAME0", '0'
  // being the character after '/'.
  const std::string below = directory.empty() ? name : directory + "/" + name;
  auto drop = [this](std::map<std::string, Directory>::iterator at) {
    if (at->second.fd >= 0) {
      ::close(at->second.fd);
      // entry.recent is valid only while a handle is held, hence inside this test.
      recent_.erase(at->second.recent);
    }
    return directories_.erase(at);
  };
  // Handled apart from the range, because a sibling such as "A-1" sorts between "A" and "A/" and
  // must stay.
  if (auto self = directories_.find(below); self != directories_.end()) drop(self);
  for (auto sub = directories_.lower_bound(below + "/");
       sub != directories_.end() && sub->first < below + "0";) {
    sub = drop(sub);
  }
}

}  // namespace varno
