/*
 * Writes a whole buffer to a descriptor across short and interrupted writes.
 */
#include "host/descriptor_write.h"

#include <unistd.h>

#include <cerrno>

namespace varno {

bool WriteAllTo(int fd, std::string_view bytes, std::size_t* written) {
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so callers would read a stale one.
      if (n == 0) errno = EIO;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (written != nullptr) *written = done;
  return ok;
}

}  // namespace varno
