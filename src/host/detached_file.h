// A file found on the host's own thread (Host::FindToRead) and then opened,
// read and closed on another, without calling on the host again: the way to
// read several files at once beside a host that serves one thread. One
// thread at a time uses a file; handing it from one to another is the
// holder's business (a lock, a queue).

#ifndef VARNO_HOST_DETACHED_FILE_H_
#define VARNO_HOST_DETACHED_FILE_H_

#include <cstddef>
#include <cstdint>

#include "host/host.h"

namespace varno {

class DetachedFile {
 public:
  virtual ~DetachedFile() = default;  // closes the file, if it is open

  // Opens the file that was found, for reading; *size is its size then.
  // What Open with OpenMode::kReadOnly would refuse is refused.
  virtual HostError Open(std::uint64_t* size) = 0;
  // Reads up to `count` bytes from the file's position; *done is 0 at its
  // end.
  virtual HostError Read(void* buffer, std::size_t count, std::size_t* done) = 0;
  // Whether the open file is still what it was when it was opened: nothing
  // written to it, nothing renamed onto or off its name, no name added or
  // taken away (its size, times and links are those seen then). Like any
  // look at a file, the answer holds until someone changes it.
  virtual bool UnchangedSinceOpened() = 0;
};

}  // namespace varno

#endif  // VARNO_HOST_DETACHED_FILE_H_
