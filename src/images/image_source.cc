// The two image sources (an open file and bytes in memory) and the names
// of the image errors.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "images/image_volume.h"

namespace varno {
namespace {

// Whether [offset, offset + count) lies inside `size` bytes, without
// overflowing.
bool Inside(std::uint64_t offset, std::size_t count, std::uint64_t size) {
  // Subtracting from size, not adding offset and count, keeps huge values from wrapping; the first
  // test keeps the subtraction from going below zero. With size 100, offset 90 takes a count of 10
  // but not 11, and offset 100 takes only 0.
  return offset <= size && count <= size - offset;
}

// The size is fixed when the source is made, and every read is checked against it, not against the
// file's current length.
class DescriptorSource final : public ImageSource {
 public:
  DescriptorSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~DescriptorSource() override { close(fd_); }
  // A copy would close the same descriptor a second time.
  DescriptorSource(const DescriptorSource&) = delete;
  DescriptorSource& operator=(const DescriptorSource&) = delete;

  std::uint64_t Size() const override { return size_; }

  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    if (!Inside(offset, count, size_)) return false;
    char* out = static_cast<char*>(buffer);
    // A short read is no failure: the loop asks for the rest until count reaches 0. When it
    // returns false midway, the buffer may already be partly filled.
    while (count > 0) {
      // pread takes at most SSIZE_MAX bytes; the loop takes the rest.
      std::size_t chunk = std::min<std::size_t>(count, SSIZE_MAX);
      // pread takes its own offset, so the file position that lseek leaves at the end of a block
      // device does not matter here.
      ssize_t got = pread(fd_, out, chunk, static_cast<off_t>(offset));
      if (got < 0) {
        // An interrupted call transferred nothing, so the same request is repeated.
        if (errno == EINTR) continue;
        return false;
      }
      if (got == 0) return false;  // the file shrank under us
      out += got;
      offset += static_cast<std::uint64_t>(got);
      count -= static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
  std::uint64_t size_;
};

// The bytes are borrowed, so there is nothing to release.
class MemorySource final : public ImageSource {
 public:
  MemorySource(const void* data, std::size_t size)
      : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}

  std::uint64_t Size() const override { return size_; }

  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    if (!Inside(offset, count, size_)) return false;
    // memcpy must not be given a null pointer even for zero bytes, and an empty image may have
    // null data.
    if (count > 0) std::memcpy(buffer, data_ + offset, count);
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace

// Owns fd from the call on: each failure after the first test closes it, and on success the source
// does.
std::unique_ptr<ImageSource> ImageSourceFromDescriptor(int fd) {
  if (fd < 0) return nullptr;
  struct stat status;
  if (fstat(fd, &status) != 0) {
    close(fd);
    return nullptr;
  }
  std::uint64_t size = 0;
  if (S_ISREG(status.st_mode)) {
    size = static_cast<std::uint64_t>(status.st_size);
  } else {
    // A block device reports no size in its status; its end tells it.
    off_t end = lseek(fd, 0, SEEK_END);
    if (end < 0) {
      close(fd);
      return nullptr;
    }
    size = static_cast<std::uint64_t>(end);
  }
  return std::make_unique<DescriptorSource>(fd, size);
}

Problem ImageSourceFromFile(const std::string& path, std::unique_ptr<ImageSource>* source) {
  source->reset();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return Problem::OfErrno(errno, "cannot open the image");
  struct stat status;
  if (fstat(fd, &status) != 0) {
    // The Problem is built before close, which may overwrite errno.
    Problem problem = Problem::OfErrno(errno, "cannot use the image");
    close(fd);
    return problem;
  }
  if (!S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode)) {
    // A directory, a pipe: nothing with a size to check offsets against.
    close(fd);
    return Problem::InvalidInput("not a file or a block device");
  }
  *source = ImageSourceFromDescriptor(fd);
  // The descriptor is already closed when this fails, so closing it here would be a second close.
  if (!*source) return Problem::IoError("cannot read the image");
  return Problem();
}

std::unique_ptr<ImageSource> ImageSourceFromMemory(const void* data, std::size_t size) {
  return std::make_unique<MemorySource>(data, size);
}

const char* ImageErrorName(ImageError error) {
  switch (error) {
    case ImageError::kNone:
      return "no error";
    case ImageError::kNotFound:
      return "no such entry";
    case ImageError::kNotDirectory:
      return "a file where a directory was expected, or the reverse";
    case ImageError::kCorrupt:
      return "the image is damaged";
    case ImageError::kIo:
      return "the image file could not be read";
  }
  // Reached only by a value outside the enumeration, such as one made by a cast.
  return "unknown image error";
}

}  // namespace varno
