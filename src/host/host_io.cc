/*
 * Repeats partial host reads and writes until the whole buffer or file has moved. ReadWholeFile
 * puts ReadToEnd between an open and a close, and the caller's string is assigned only once the
 * end of the file is reached.
 */
#include "host/host_io.h"

#include <algorithm>

namespace varno {

HostError WriteAll(Host& host, int handle, const void* buffer, std::size_t count) {
  return WriteAllThrough(
      [&](const void* bytes, std::size_t n, std::size_t* done) {
        return host.Write(handle, bytes, n, done);
      },
      buffer, count);
}

HostError ReadToEnd(Host& host, int handle, std::size_t limit, std::string* bytes) {
  // Read straight into the string, which grows by a step when less than a
  // step of room is left.
  constexpr std::size_t kStep = 64 * 1024;
  std::string content;
  std::size_t held = 0;
  for (;;) {
    // The string's size is room made, held is bytes really read: after a first read of 10000
    // bytes, 55536 of 65536 are left, so it grows to 75536.
    if (content.size() - held < kStep) content.resize(held + kStep);
    std::size_t done = 0;
    const std::size_t room = content.size() - held;
    if (HostError e = host.Read(handle, content.data() + held, room, &done); e != HostError::kNone)
      return e;
    if (done == 0) break;
    held += std::min(done, room);
    if (held > limit) return HostError::kNotEnoughMemory;
  }
  content.resize(held);
  *bytes = std::move(content);
  return HostError::kNone;
}

HostError ReadWholeFile(Host& host, std::string_view path, std::size_t limit,
                        std::string* bytes) {
  int handle = -1;
  if (HostError e = host.Open(path, OpenMode::kReadOnly, &handle); e != HostError::kNone) return e;
  const HostError e = ReadToEnd(host, handle, limit, bytes);
  // Closed on failure too, which is why the result waits in e.
  host.Close(handle);
  return e;
}

}  // namespace varno
