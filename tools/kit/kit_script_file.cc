#include "kit/kit_script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace varno::kit {

ScriptFile::~ScriptFile() {
  if (fd_ >= 0) close(fd_);
}

Problem ScriptFile::Open(const std::string& path) {
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return Problem::IoError("cannot open '" + path + "': " + std::strerror(errno));
  struct stat st;
  if (fstat(fd_, &st) != 0) return Problem::IoError("cannot read '" + path + "': " + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return Problem::InvalidInput("cannot read '" + path + "': it is a directory");
  return Problem();
}

int ScriptFile::Read(void* buffer, int count) {
  if (count <= 0) return 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  int given = 0;
  // Bytes kept from the start come first after a seek back.
  if (position_ < headLength_) {
    given = std::min(count, headLength_ - static_cast<int>(position_));
    std::memcpy(out, head_ + position_, static_cast<std::size_t>(given));
    position_ += given;
    if (given == count) return given;
  }
  if (position_ < fromFile_) return given;  // a seek the source cannot serve
  ssize_t n;
  do {
    n = read(fd_, out + given, static_cast<std::size_t>(count - given));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    if (errno_ == 0) errno_ = errno;
    return given > 0 ? given : -1;
  }
  const int got = static_cast<int>(n);
  for (int i = 0; i < got && fromFile_ + i < static_cast<long>(sizeof head_); ++i) {
    head_[fromFile_ + i] = out[given + i];
    headLength_ = static_cast<int>(fromFile_ + i + 1);
  }
  fromFile_ += got;
  position_ += got;
  return given + got;
}

long ScriptFile::SeekToStart(long offset) {
  if (offset < 0 || offset > headLength_ || fromFile_ > headLength_) return -1;
  position_ = offset;
  return offset;
}

}  // namespace varno::kit
