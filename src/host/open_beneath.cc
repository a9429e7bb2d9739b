#include "host/open_beneath.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#ifdef __linux__
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

namespace varno {
namespace {

int RetryOnInterrupt(int (*open)(int, const char*, int, unsigned), int dir, const char* name,
                     int flags, unsigned mode) {
  int fd;
  do {
    fd = open(dir, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int PlainOpenAt(int dir, const char* name, int flags, unsigned mode) {
  return ::openat(dir, name, flags, mode);
}

// The walk for kernels without openat2: every directory on the way is
// opened with O_NOFOLLOW, and so is the last name, so no link is followed.
// ".." cannot occur: the host layer resolves it before.
int Walk(int root, std::string_view relative, int flags, unsigned mode) {
  int dir = root;
  // The descriptor this walk opened itself and must close, or -1; `root` stays the caller's and is
  // not closed here.
  int owned = -1;
  for (;;) {
    const std::size_t slash = relative.find('/');
    const std::string name(relative.substr(0, slash));
    if (name == "..") {
      if (owned >= 0) ::close(owned);
      errno = EXDEV;
      return -1;
    }
    if (slash == std::string_view::npos) {
      const int fd = RetryOnInterrupt(PlainOpenAt, dir, name.c_str(),
                                      flags | O_NOFOLLOW | O_CLOEXEC, mode);
      // close may overwrite errno, so the open's own error is kept across it.
      const int error = errno;
      if (owned >= 0) ::close(owned);
      errno = error;
      return fd;
    }
    const int next = RetryOnInterrupt(PlainOpenAt, dir, name.c_str(),
                                      O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    const int error = errno;
    if (owned >= 0) ::close(owned);
    if (next < 0) {
      errno = error;
      return -1;
    }
    dir = owned = next;
    // For "a/b/c" the first pass opens "a" and leaves "b/c"; the last finds no slash and opens "c"
    // with the caller's flags.
    relative.remove_prefix(slash + 1);
  }
}

// `noLinks`: no link at all, not only none that leaves `root`.
int OpenBelow(int root, std::string_view relative, int flags, unsigned mode, bool noLinks) {
  const std::string path = relative.empty() ? std::string(".") : std::string(relative);
  (void)noLinks;  // the walk below follows no link anyway
#if defined(__linux__) && defined(SYS_openat2)
  // Files are opened on several threads at once (detached_file.h).
  static std::atomic<bool> haveOpenat2{true};
  if (haveOpenat2.load(std::memory_order_relaxed)) {
    open_how how{};
    how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
    // The kernel refuses a mode without O_CREAT or O_TMPFILE.
    if (flags & (O_CREAT | O_TMPFILE)) how.mode = mode;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | (noLinks ? RESOLVE_NO_SYMLINKS : 0);
    long fd;
    do {
      fd = ::syscall(SYS_openat2, root, path.c_str(), &how, sizeof how);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
    haveOpenat2.store(false, std::memory_order_relaxed);
  }
#endif
  if (relative.empty()) return RetryOnInterrupt(PlainOpenAt, root, ".", flags | O_CLOEXEC, mode);
  return Walk(root, relative, flags, mode);
}

}  // namespace

int OpenBeneath(int root, std::string_view relative, int flags, unsigned mode) {
  return OpenBelow(root, relative, flags, mode, /*noLinks=*/false);
}

int OpenBeneathWithoutLinks(int root, std::string_view relative, int flags, unsigned mode) {
  return OpenBelow(root, relative, flags, mode, /*noLinks=*/true);
}

bool LeavesTheDirectory(int error) { return error == EXDEV || error == ELOOP; }

}  // namespace varno
