// The writing of a file open on a host, handed to another thread
// (Host::DetachWriting): the bytes go on from the file's position, in order,
// without calling on the host, so that one thread can produce a file's
// bytes while another puts them into the file system. One thread at a time
// writes; the object is made and destroyed on the host's own thread, and
// until it is destroyed the host's handle of the file is not used at all.

#ifndef VARNO_HOST_DETACHED_WRITER_H_
#define VARNO_HOST_DETACHED_WRITER_H_

#include <cstddef>

#include "host/host.h"

namespace varno {

class DetachedWriter {
 public:
  // Gives the file back to the host's handle, its position after the last
  // byte written here.
  virtual ~DetachedWriter() = default;

  // Writes all `count` bytes, in as many writes as the file system takes.
  // A write that stores nothing is a full disk (kDiskFull), as WriteAll
  // has it; after a failure no more is written.
  virtual HostError Write(const void* buffer, std::size_t count) = 0;
};

}  // namespace varno

#endif  // VARNO_HOST_DETACHED_WRITER_H_
