// A file of the host's own file system, open through its descriptor: what
// a handle on a directory root or a user folder stands for.

#ifndef VARNO_HOST_DESCRIPTOR_FILE_H_
#define VARNO_HOST_DESCRIPTOR_FILE_H_

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "host/root.h"

namespace varno {

class DescriptorFile final : public RootFile {
 public:
  // Takes `fd`. `status` is the file's status as opened: a file opened for
  // reading only is a source, and what it was then is what QueryInfo
  // reports. `written` is called on every change to the file (the root
  // then has something to flush); `umask` is taken off the permission
  // bits SetInfo gives.
  DescriptorFile(int fd, bool readOnly, const struct stat& status, unsigned umask,
                 std::function<void()> written);
  ~DescriptorFile() override;
  DescriptorFile(const DescriptorFile&) = delete;
  DescriptorFile& operator=(const DescriptorFile&) = delete;

  int Descriptor() const override { return fd_; }
  HostError Read(void* buffer, std::size_t count, std::size_t* done) override;
  HostError ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                   std::size_t* done) override;
  HostError Write(const void* buffer, std::size_t count, std::size_t* done) override;
  HostError Seek(std::int64_t offset, SeekOrigin origin, std::int64_t* position) override;
  HostError QueryInfo(FileStatus3* info) override;
  HostError SetInfo(const FileStatus3& info) override;
  void WillWrite() override { written_(); }
  void Wrote(std::size_t bytes) override;
  std::unique_ptr<DetachedWriter> DetachWriter() override;
  HostError Close() override;

 private:
  class Writer;
  // One write(2), as Write without telling the root: what a detached
  // writer calls from its own thread.
  HostError Put(const void* buffer, std::size_t count, std::size_t* done);

  int fd_;
  bool readOnly_;
  struct stat status_;
  mode_t mode_;  // its permission bits, as far as the host has set them
  unsigned umask_;
  std::function<void()> written_;
  std::uint64_t unstarted_ = 0;  // bytes written since their writing to the disk was started
};

}  // namespace varno

#endif  // VARNO_HOST_DESCRIPTOR_FILE_H_
