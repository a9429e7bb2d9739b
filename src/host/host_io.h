// Whole reads and writes through a Host. Read and Write may each move fewer
// bytes than they are asked for; these are the loops that carry on until
// everything is moved, the file ends, or a limit is passed, so that no
// caller writes them again.

#ifndef VARNO_HOST_HOST_IO_H_
#define VARNO_HOST_HOST_IO_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/host.h"

namespace varno {

// Writes all `count` bytes through `writeOnce(bytes, count, &done)`, which
// writes up to `count` of them, in as many calls as it takes. A write that
// stores nothing is a full disk (kDiskFull); any other failure is the
// writer's error. The one rule for every writer of a host's files.
template <typename WriteOnce>
HostError WriteAllThrough(WriteOnce&& writeOnce, const void* buffer, std::size_t count) {
  const auto* rest = static_cast<const char*>(buffer);
  while (count > 0) {
    std::size_t done = 0;
    if (HostError e = writeOnce(rest, count, &done); e != HostError::kNone) return e;
    if (done == 0) return HostError::kDiskFull;
    done = done < count ? done : count;
    rest += done;
    count -= done;
  }
  return HostError::kNone;
}

// Writes all `count` bytes at the file's position, in as many writes as the
// host takes, by that rule.
HostError WriteAll(Host& host, int handle, const void* buffer, std::size_t count);

// For a caller that reads a file whole however large it is.
inline constexpr std::size_t kAnyFileSize = SIZE_MAX;

// The rest of the open file, from its position to its end, into *bytes
// (left as it was on a failure). A file that holds more than `limit` bytes
// is refused with kNotEnoughMemory once the read has passed the limit, so
// that no more than about `limit` bytes are ever held.
HostError ReadToEnd(Host& host, int handle, std::size_t limit, std::string* bytes);

// The whole content of the file `path`, opened read-only, as ReadToEnd.
HostError ReadWholeFile(Host& host, std::string_view path, std::size_t limit,
                        std::string* bytes);

}  // namespace varno

#endif  // VARNO_HOST_HOST_IO_H_
