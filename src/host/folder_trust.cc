#include "host/folder_trust.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varno {
namespace {

bool OursOrRoots(const struct stat& st) { return st.st_uid == ::geteuid() || st.st_uid == 0; }

// Whether only the running user (and root) can change what a directory
// holds: owned by one of them, and writable by no one else, unless it is
// sticky, where others can neither rename nor delete our names.
bool OnlyOursToChange(const struct stat& st) {
  const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0;
  return OursOrRoots(st) && !othersWrite;
}

}  // namespace

bool OthersCouldRedirect(const std::string& folder, int fd) {
  // The path as given, a name at a time, no link followed at the last: the
  // directory that holds a link decides who could have put it there, and
  // in a sticky one (where anyone may make one) the link's owner does.
  for (std::size_t end = 1; end <= folder.size(); ++end) {
    if (end != folder.size() && folder[end] != '/') continue;
    struct stat st;
    if (::lstat(folder.substr(0, end).c_str(), &st) != 0) return true;
    if (S_ISDIR(st.st_mode) && !OnlyOursToChange(st)) return true;
    if (S_ISLNK(st.st_mode) && !OursOrRoots(st)) return true;
  }
  // Where the kernel arrived, up to /.
  int dir = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  for (int depth = 0; dir >= 0 && depth < 4096; ++depth) {
    struct stat st, up;
    const int parent = ::openat(dir, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = ::fstat(dir, &st) == 0 && OnlyOursToChange(st) && parent >= 0 &&
                    ::fstat(parent, &up) == 0;
    ::close(dir);
    if (ok && up.st_dev == st.st_dev && up.st_ino == st.st_ino) {
      ::close(parent);
      return false;  // reached / and all was ours
    }
    if (!ok) {
      if (parent >= 0) ::close(parent);
      return true;
    }
    dir = parent;
  }
  if (dir >= 0) ::close(dir);
  return true;
}

bool OthersCouldRedirect(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool redirectable = OthersCouldRedirect(folder, fd);
  ::close(fd);
  return redirectable;
}

}  // namespace varno
