#include "host/directory_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/open_beneath.h"
#include "text/ascii.h"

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
    : root_(root), folding_(folding), last_(directories_.end()) {}

DirectoryTree::~DirectoryTree() { Forget(); }

void DirectoryTree::Forget() {
  for (auto& [path, entry] : directories_) {
    if (entry.fd >= 0) ::close(entry.fd);
  }
  directories_.clear();
  recent_.clear();
  last_ = directories_.end();
}

DirectoryTree::Directories::iterator DirectoryTree::Lookup(const std::string& directory) {
  if (last_ != directories_.end() && last_->first == directory) return last_;
  const auto it = directories_.find(directory);
  if (it != directories_.end()) last_ = it;
  return it;
}

void DirectoryTree::Erase(Directories::iterator at) {
  if (at == last_) last_ = directories_.end();
  directories_.erase(at);
}

DirectoryTree::Directory& DirectoryTree::Entry(const std::string& directory) {
  auto it = Lookup(directory);
  if (it == directories_.end()) it = last_ = directories_.try_emplace(directory).first;
  return it->second;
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
  const int fd = directory.empty()
                     ? ::fcntl(root_, F_DUPFD_CLOEXEC, 0)
                     : OpenBeneath(root_, directory, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    if (!entry.listed) {
      if (auto at = Lookup(directory); at != directories_.end()) Erase(at);
    }
    errno = error;
    return -1;
  }
  if (recent_.size() >= kOpenDirectories) {
    Directory& oldest = Entry(recent_.back());
    ::close(oldest.fd);
    oldest.fd = -1;
    recent_.pop_back();
  }
  entry.fd = fd;
  recent_.push_front(directory);
  entry.recent = recent_.begin();
  return fd;
}

bool DirectoryTree::Knows(const std::string& directory) {
  auto it = Lookup(directory);
  return it != directories_.end() &&
         (it->second.fd >= 0 || it->second.listed || it->second.large);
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
  ReadStamp(fd, &stamp);
  entry.names.clear();
  errno = 0;
  std::size_t count = 0;
  while (dirent* item = ::readdir(dir)) {
    if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
    // Past the budget the rest is not read.
    if (++count > kListedNames) break;
    const std::string name(item->d_name);
    Insert(entry.names[folding_.Key(name)], name);
  }
  const bool ok = errno == 0;
  ::closedir(dir);
  if (count > kListedNames) {
    MakeLarge(entry);
    return true;
  }
  entry.listed = ok;
  entry.changedByUs = false;
  entry.stamp = stamp;
  return ok;
}

void DirectoryTree::MakeLarge(Directory& entry) {
  entry.names.clear();
  entry.missing.clear();
  entry.listed = false;
  entry.large = true;
}

std::optional<std::string> DirectoryTree::Probe(Directory& entry, std::string_view name) {
  // As a listing would, "." and ".." name nothing, nor does a name that
  // holds a separator or a NUL.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    errno = ENOENT;
    return std::nullopt;
  }
  std::string lower(name);
  for (char& c : lower) c = AsciiLower(c);
  // Upper case before lower: where both stand, the smaller name wins, as
  // it does in a listed directory.
  const std::string forms[] = {std::string(name), folding_.Key(name), lower};
  // Someone else may have made it since, unless the host alone changes
  // the directory.
  const std::string& key = forms[1];
  if (!entry.changedByUs) entry.missing.clear();
  if (entry.missing.count(key) != 0) {
    errno = ENOENT;
    return std::nullopt;
  }
  for (std::size_t i = 0; i < std::size(forms); ++i) {
    if (i > 0 && (forms[i] == forms[0] || (i == 2 && forms[2] == forms[1]))) continue;
    struct stat st;
    if (::fstatat(entry.fd, forms[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return forms[i];
    if (errno != ENOENT) return std::nullopt;
  }
  if (entry.missing.size() >= kListedNames) entry.missing.clear();
  entry.missing.insert(key);
  errno = ENOENT;
  return std::nullopt;
}

void DirectoryTree::Refresh(Directory& entry) {
  Stamp now;
  if (ReadStamp(entry.fd, &now) && !(now == entry.stamp)) List(entry);
}

std::optional<std::string> DirectoryTree::Find(const std::string& directory,
                                                std::string_view name, bool* lasting) {
  bool ignored = false;
  if (lasting == nullptr) lasting = &ignored;
  *lasting = false;
  auto it = Lookup(directory);
  if (it == directories_.end() || it->second.fd < 0) {
    if (Open(directory) < 0) return std::nullopt;
    it = Lookup(directory);
  } else {
    Touch(directory, it->second);
  }
  Directory& entry = it->second;
  if (!entry.listed && !entry.large && !List(entry)) return std::nullopt;
  if (entry.large) {
    std::optional<std::string> real = Probe(entry, name);
    *lasting = !real && entry.changedByUs;
    return real;
  }
  const std::string key = folding_.Key(name);
  for (int pass = 0; pass < 2; ++pass) {
    if (auto found = entry.names.find(key); found != entry.names.end() && !found->second.empty()) {
      *lasting = true;
      const std::vector<std::string>& reals = found->second;
      if (std::binary_search(reals.begin(), reals.end(), name,
                             [](std::string_view a, std::string_view b) { return a < b; }))
        return std::string(name);
      return reals.front();
    }
    // Not there: perhaps someone else made it since the names were read.
    if (pass == 0 && !entry.changedByUs) Refresh(entry);
  }
  *lasting = entry.changedByUs;
  errno = ENOENT;
  return std::nullopt;
}

void DirectoryTree::Added(const std::string& directory, const std::string& name) {
  auto it = Lookup(directory);
  if (it == directories_.end()) return;
  Directory& entry = it->second;
  if (entry.large) {
    entry.missing.erase(folding_.Key(name));
    entry.changedByUs = true;
    return;
  }
  if (!entry.listed) return;
  Insert(entry.names[folding_.Key(name)], name);
  entry.changedByUs = true;
  if (entry.names.size() > kListedNames) MakeLarge(entry);
}

void DirectoryTree::Made(const std::string& directory, const std::string& name) {
  // Whatever was known at that path (and below it) was of a directory that
  // is gone, since mkdir made a new one: its handle would reach the old.
  Removed(directory, name);
  Added(directory, name);
  Directory& made = Entry(directory.empty() ? name : directory + "/" + name);
  made.listed = true;
  made.changedByUs = true;
}

void DirectoryTree::Removed(const std::string& directory, const std::string& name) {
  auto it = Lookup(directory);
  if (it == directories_.end()) return;
  Directory& entry = it->second;
  if (entry.listed) {
    auto found = entry.names.find(folding_.Key(name));
    if (found != entry.names.end()) {
      auto& reals = found->second;
      reals.erase(std::remove(reals.begin(), reals.end(), name), reals.end());
      // No key stays without a name: the keys count the names kept.
      if (reals.empty()) entry.names.erase(found);
    }
    entry.changedByUs = true;
  } else if (entry.large) {
    entry.changedByUs = true;
  }
  // A directory that was removed is forgotten with everything below it:
  // itself, and the paths from "NAME/" up to (not including) "NAME0", '0'
  // being the character after '/'.
  const std::string below = directory.empty() ? name : directory + "/" + name;
  auto drop = [this](Directories::iterator at) {
    if (at->second.fd >= 0) {
      ::close(at->second.fd);
      recent_.erase(at->second.recent);
    }
    if (at == last_) last_ = directories_.end();
    return directories_.erase(at);
  };
  if (auto self = directories_.find(below); self != directories_.end()) drop(self);
  for (auto sub = directories_.lower_bound(below + "/");
       sub != directories_.end() && sub->first < below + "0";) {
    sub = drop(sub);
  }
}

}  // namespace varno
