#include "kit/kit_codec_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/descriptor_write.h"

namespace varno::kit {
namespace {

// Files smaller than this finish too fast for a progress bar to help.
constexpr std::uint64_t kProgressMinimum = 4u << 20;
constexpr int kBarWidth = 30;
// Bytes moved per system call: large enough that the calls' cost does not
// show next to the codec's, small enough to stay in the processor's caches.
constexpr std::size_t kBlockSize = 256u << 10;
// Output bytes after which their writing to the disk is started.
constexpr std::uint64_t kWritebackStep = 8u << 20;

// A failed system call on `path`, said as "cannot open 'PATH': ...".
Problem Failed(const char* what, const std::string& path, int err) {
  return Problem::OfErrno(err, std::string(what) + " '" + path + "'");
}

// An output may replace a regular file, never anything else that stands at
// its name: renaming over a device node, a FIFO or a link would replace
// them, and as root that could be any file of the system.
Problem MayReplace(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return Problem();
    return Failed("cannot look at", path, errno);
  }
  if (S_ISREG(st.st_mode)) return Problem();
  const char* kind = S_ISDIR(st.st_mode)   ? "a directory"
                     : S_ISLNK(st.st_mode) ? "a symbolic link"
                     : S_ISFIFO(st.st_mode) ? "a FIFO"
                     : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                    : "not a regular file";
  return Problem::InvalidInput("'" + path + "' is " + kind +
                               ", not a regular file; it is left as it is");
}

}  // namespace

ProgressBar::ProgressBar(std::string label, std::uint64_t total)
    : label_(std::move(label)), total_(total),
      shown_(total >= kProgressMinimum && isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Update(std::uint64_t done) {
  if (!shown_ || total_ == 0) return;
  if (done > total_) done = total_;
  const int percent = static_cast<int>(done * 100 / total_);
  if (percent == last_percent_) return;
  last_percent_ = percent;
  char bar[kBarWidth + 1];
  const int filled = percent * kBarWidth / 100;
  for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : ' ';
  bar[kBarWidth] = '\0';
  std::fprintf(stderr, "\r%s [%s] %3d%%", label_.c_str(), bar, percent);
  std::fflush(stderr);
}

void ProgressBar::Finish() {
  if (!shown_ || last_percent_ < 0) return;
  std::fprintf(stderr, "\n");
  last_percent_ = -1;
  shown_ = false;
}

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

Problem InputFile::Open(const std::string& path) {
  path_ = path;
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return Failed("cannot open", path, errno);
  struct stat st;
  if (fstat(fd_, &st) != 0) return Failed("cannot read", path, errno);
  if (S_ISDIR(st.st_mode)) {
    return Problem::InvalidInput("cannot read '" + path + "': it is a directory");
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
  return Problem();
}

Problem InputFile::Rewind() {
  if (lseek(fd_, 0, SEEK_SET) != 0) return Failed("cannot read", path_, errno);
  consumed_ = 0;
  read_from_file_ = 0;
  buffer_next_ = buffer_end_ = 0;
  errno_ = 0;
  return Problem();
}

bool InputFile::Refill() {
  if (!buffer_) buffer_ = std::make_unique<unsigned char[]>(kBlockSize);
  for (;;) {
    const ssize_t n = read(fd_, buffer_.get(), kBlockSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) errno_ = errno;
    if (n <= 0) return false;
    buffer_next_ = 0;
    buffer_end_ = static_cast<std::size_t>(n);
    read_from_file_ += static_cast<std::uint64_t>(n);
    if (progress != nullptr) progress->Update(read_from_file_);
    return true;
  }
}

long InputFile::Read(unsigned char* buffer, std::size_t count) {
  if (errno_ != 0) return -1;
  if (count == 0) return 0;
  if (buffer_next_ == buffer_end_ && !Refill()) return errno_ != 0 ? -1 : 0;
  const std::size_t n = std::min(count, buffer_end_ - buffer_next_);
  std::memcpy(buffer, buffer_.get() + buffer_next_, n);
  buffer_next_ += n;
  consumed_ += n;
  return static_cast<long>(n);
}

bool InputFile::ReadExactly(unsigned char* buffer, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const long n = Read(buffer + got, count - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

OutputFile::~OutputFile() { Discard(); }

Problem OutputFile::Create(const std::string& final_path) {
  if (Problem refused = MayReplace(final_path); !refused.ok()) return refused;
  final_path_ = final_path;
  temp_path_ = final_path + ".partXXXXXX";
  fd_ = mkstemp(temp_path_.data());
  if (fd_ < 0) {
    Problem problem = Failed("cannot create", final_path, errno);
    temp_path_.clear();
    return problem;
  }
  // mkstemp creates the file for its owner only; give it the mode a plain
  // create would.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd_, 0666 & ~mask);
  return Problem();
}

bool OutputFile::Write(const unsigned char* data, std::size_t size) {
  if (errno_ != 0) return false;
  written_ += size;
  if (!buffer_) buffer_ = std::make_unique<unsigned char[]>(kBlockSize);
  while (size > 0 && errno_ == 0) {
    if (buffered_ == 0 && size >= kBlockSize) {
      WriteToFile(data, size);
      return errno_ == 0;
    }
    const std::size_t n = std::min(size, kBlockSize - buffered_);
    std::memcpy(buffer_.get() + buffered_, data, n);
    buffered_ += n;
    data += n;
    size -= n;
    if (buffered_ == kBlockSize) Flush();
  }
  return errno_ == 0;
}

void OutputFile::Flush() {
  WriteToFile(buffer_.get(), buffered_);
  buffered_ = 0;
}

void OutputFile::WriteToFile(const unsigned char* data, std::size_t size) {
  if (errno_ == 0) {
    std::size_t written = 0;
    const bool ok =
        WriteAllTo(fd_, std::string_view(reinterpret_cast<const char*>(data), size), &written);
    in_file_ += written;
    if (!ok) {
      errno_ = errno;
      return;
    }
  }
#ifdef __linux__
  // Start writing each few megabytes to the disk while the work goes on, so
  // that the sync before the rename has little left to wait for.  Only a
  // hint: a failure here shows again at the sync.
  if (in_file_ - started_ >= kWritebackStep) {
    sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(in_file_ - started_),
                    SYNC_FILE_RANGE_WRITE);
    started_ = in_file_;
  }
#endif
}

Problem OutputFile::Commit() {
  if (buffered_ > 0) Flush();
  if (errno_ == 0 && fsync(fd_) != 0) errno_ = errno;
  if (close(fd_) != 0 && errno_ == 0) errno_ = errno;
  fd_ = -1;
  // Looked at again: something may have taken the name meanwhile.
  if (errno_ == 0) {
    if (Problem refused = MayReplace(final_path_); !refused.ok()) {
      Discard();
      return refused;
    }
  }
  if (errno_ == 0 && rename(temp_path_.c_str(), final_path_.c_str()) != 0) errno_ = errno;
  if (errno_ != 0) {
    Problem problem = Failed("cannot write", final_path_, errno_);
    Discard();
    return problem;
  }
  temp_path_.clear();
  return Problem();
}

Problem WriteWholeOutputFile(const std::string& path, std::string_view content) {
  OutputFile out;
  if (Problem created = out.Create(path); !created.ok()) return created;
  // A failed write is told by Commit, with the reason it kept.
  out.Write(reinterpret_cast<const unsigned char*>(content.data()), content.size());
  return out.Commit();
}

void OutputFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
  temp_path_.clear();
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace varno::kit
