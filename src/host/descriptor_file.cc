#include "host/descriptor_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>
#include <utility>

#include "host/host_io.h"
#include "host/posix_calls.h"

namespace varno {

DescriptorFile::DescriptorFile(int fd, bool readOnly, const struct stat& status, unsigned umask,
                               std::function<void()> written)
    : fd_(fd),
      readOnly_(readOnly),
      status_(status),
      mode_(status.st_mode & 07777),
      umask_(umask),
      written_(std::move(written)) {}

DescriptorFile::~DescriptorFile() {
  if (fd_ >= 0) ::close(fd_);
}

HostError DescriptorFile::Close() {
  const int fd = fd_;
  fd_ = -1;
  // Linux releases the descriptor even when close reports an error, so
  // close is never retried.
  if (::close(fd) != 0 && errno != EINTR) return LastError();
  return HostError::kNone;
}

HostError DescriptorFile::Read(void* buffer, std::size_t count, std::size_t* done) {
  count = std::min<std::size_t>(count, SSIZE_MAX);
  ssize_t got;
  do {
    got = ::read(fd_, buffer, count);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return LastError();
  *done = static_cast<std::size_t>(got);
  return HostError::kNone;
}

HostError DescriptorFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                                 std::size_t* done) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
    return HostError::kInvalidParameter;
  count = std::min<std::size_t>(count, SSIZE_MAX);
  ssize_t got;
  do {
    got = ::pread(fd_, buffer, count, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  if (got < 0) return LastError();
  *done = static_cast<std::size_t>(got);
  return HostError::kNone;
}

// Every few megabytes a file's new bytes are sent on to the disk while the
// copy goes on, so that the sync at the end of the copy finds little left
// to wait for instead of the whole file. Only a hint: a failure shows
// again at that sync.
constexpr std::uint64_t kWritebackStep = 8u << 20;

void DescriptorFile::Wrote(std::size_t bytes) {
  unstarted_ += bytes;
  if (unstarted_ < kWritebackStep) return;
  unstarted_ = 0;
#ifdef __linux__
  ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

HostError DescriptorFile::Write(const void* buffer, std::size_t count, std::size_t* done) {
  written_();
  return Put(buffer, count, done);
}

HostError DescriptorFile::Put(const void* buffer, std::size_t count, std::size_t* done) {
  count = std::min<std::size_t>(count, SSIZE_MAX);
  ssize_t put;
  do {
    put = ::write(fd_, buffer, count);
  } while (put < 0 && errno == EINTR);
  if (put < 0) return LastError();
  *done = static_cast<std::size_t>(put);
  Wrote(*done);
  return HostError::kNone;
}

// Writes straight to the descriptor. The root was told of the change when
// the writer was made: its flag is the host thread's, not this one's.
class DescriptorFile::Writer final : public DetachedWriter {
 public:
  explicit Writer(DescriptorFile& file) : file_(file) {}

  HostError Write(const void* buffer, std::size_t count) override {
    return WriteAllThrough(
        [this](const void* bytes, std::size_t n, std::size_t* done) {
          return file_.Put(bytes, n, done);
        },
        buffer, count);
  }

 private:
  DescriptorFile& file_;
};

std::unique_ptr<DetachedWriter> DescriptorFile::DetachWriter() {
  if (readOnly_) return nullptr;
  written_();
  return std::make_unique<Writer>(*this);
}

HostError DescriptorFile::Seek(std::int64_t offset, SeekOrigin origin, std::int64_t* position) {
  int whence = origin == SeekOrigin::kStart ? SEEK_SET
               : origin == SeekOrigin::kCurrent ? SEEK_CUR
                                                : SEEK_END;
  off_t result = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (result < 0) return LastError();
  *position = result;
  return HostError::kNone;
}

HostError DescriptorFile::QueryInfo(FileStatus3* info) {
  if (readOnly_) {
    FillStatus(status_, info);
    return HostError::kNone;
  }
  struct stat st;
  if (::fstat(fd_, &st) != 0) return LastError();
  FillStatus(st, info);
  return HostError::kNone;
}

HostError DescriptorFile::SetInfo(const FileStatus3& info) {
  timespec times[2] = {StampTime(info.lastAccessDate, info.lastAccessTime),
                       StampTime(info.lastWriteDate, info.lastWriteTime)};
  HostError result = HostError::kNone;
  if (::futimens(fd_, times) != 0) result = LastError();

  // Only the rwx bits travel: set-user-ID and the like from a distribution
  // medium are never given to an installed file.
  mode_t mode;
  if (info.attributes & kAttrHostModePresent) {
    mode = ((info.attributes & kAttrHostModeMask) >> kAttrHostModeShift) & ~umask_;
  } else {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return LastError();
    mode = st.st_mode & 0777;
  }
  if (info.attributes & kAttrReadOnly) {
    mode &= ~static_cast<mode_t>(0222);
  } else {
    mode |= S_IWUSR;
  }
  // A file that has these bits already (a new file usually has) is spared
  // the call.
  if (mode != mode_) {
    if (::fchmod(fd_, mode) == 0) {
      mode_ = mode;
    } else if (result == HostError::kNone) {
      result = LastError();
    }
  }
  return result;
}

}  // namespace varno
