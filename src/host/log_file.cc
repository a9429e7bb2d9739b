#include "host/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/descriptor_write.h"

namespace varno {

Problem LogFile::Open(const std::string& path, Mode mode, std::unique_ptr<LogFile>* file) {
  if (mode == Mode::kAppend && path == "-") {
    file->reset(new LogFile(STDERR_FILENO, false));
    return Problem();
  }
  // O_NONBLOCK: a FIFO planted at the name must not hold the run until
  // someone reads it; it is refused below. No O_TRUNC: a file is emptied
  // only once it is known to be the user's own.
  const int append = mode == Mode::kAppend ? O_APPEND : 0;
  const int fd =
      open(path.c_str(), O_WRONLY | append | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    // A directory, and a FIFO nobody reads (ENXIO), are no log files.
    if (errno == ELOOP) return Problem::Refused(path + ": is a symbolic link");
    if (errno == EISDIR || errno == ENXIO) return Problem::Refused(path + ": not a regular file");
    return Problem::OfErrno(errno, path);
  }
  struct stat st {};
  const char* refused = nullptr;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    refused = "not a regular file";
  } else if (st.st_uid != geteuid()) {
    // Someone else's file: what the run logs is not theirs to read, and a
    // file of theirs is no log of ours.
    refused = "belongs to another user";
  } else if (st.st_nlink != 1) {
    // A second name of some other file (a hard link planted at the name).
    refused = "has other links to it";
  }
  if (refused != nullptr) {
    close(fd);
    return Problem::Refused(path + ": " + refused);
  }
  if (mode == Mode::kReplace && st.st_size != 0 && ftruncate(fd, 0) != 0) {
    const int error = errno;
    close(fd);
    return Problem::OfErrno(error, path);
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  file->reset(new LogFile(fd, true));
  return Problem();
}

LogFile::~LogFile() {
  if (owned_) close(fd_);
}

bool LogFile::Write(std::string_view line) {
  if (!WriteAllTo(fd_, line)) {
    ok_ = false;
    return false;
  }
  return ok_;
}

}  // namespace varno
