/*
 * Follows a temporary file from creation to rename and reports it to the log under its final path.
 * CreateTemporary opens an entry by handle, Write and CopyRange feed its digest, Close turns the
 * entry into an event kept under the temporary's name, and Rename sends that event out. The caller
 * gets the forwarded call's own result, so a failed read-back costs the log entry and not the
 * operation.
 */
#include "record/recording_host.h"

#include <vector>

#include "host/file_status.h"

namespace varno {
namespace {

constexpr std::size_t kReadBackChunk = 1 << 20;
// Bytes hashed where they are written before the worker takes over.
constexpr std::uint64_t kHashedInPlace = 1 << 20;

}  // namespace

HostError RecordingHost::CreateTemporary(std::string_view path, int* handle,
                                         std::string* temporary) {
  const HostError e = ForwardingHost::CreateTemporary(path, handle, temporary);
  if (e == HostError::kNone) {
    Writing w;
    w.path = *temporary;
    writing_[*handle] = std::move(w);
  }
  return e;
}

void RecordingHost::Hash(Writing& w, const void* bytes, std::size_t count) {
  // With 1,000,000 bytes taken, a write of 48,576 just reaches the limit of 1,048,576 and is
  // hashed here; one byte more goes to the worker. From then on written is past the limit, so
  // later pieces are posted too and this thread leaves the digest alone until Close.
  if (w.written + count <= kHashedInPlace) {
    w.digest.Update(bytes, count);
  } else {
    const char* first = static_cast<const char*>(bytes);
    std::vector<char> piece = worker_.TakeBuffer();
    // The bytes are copied because the caller may reuse its buffer before the worker gets to them.
    piece.assign(first, first + count);
    worker_.Post(&w.digest, std::move(piece));
  }
  w.written += count;
}

HostError RecordingHost::Write(int handle, const void* buffer, std::size_t count,
                               std::size_t* done) {
  const HostError e = ForwardingHost::Write(handle, buffer, count, done);
  auto it = writing_.find(handle);
  if (e == HostError::kNone && it != writing_.end() && it->second.inOrder) {
    Hash(it->second, buffer, *done);
  }
  return e;
}

HostError RecordingHost::CopyRange(int from, int to, std::size_t count, std::size_t* done) {
  const HostError e = ForwardingHost::CopyRange(from, to, count, done);
  auto it = writing_.find(to);
  if (e == HostError::kNone && it != writing_.end() && it->second.inOrder && *done > 0) {
    // Read back a piece at a time, so that a large step costs no large
    // buffer.
    Writing& w = it->second;
    readBack_.resize(std::min<std::size_t>(*done, kReadBackChunk));
    std::size_t left = *done;
    while (left > 0) {
      std::size_t got = 0;
      const std::size_t want = std::min(left, readBack_.size());
      // The offset is w.written, the first byte not yet hashed, and Hash moves it on. A copy of
      // 2,621,440 bytes is read as two pieces of 1,048,576 and one of 524,288.
      if (target().ReadAt(to, w.written, readBack_.data(), want, &got) != HostError::kNone ||
          got == 0) {
        w.inOrder = false;
        break;
      }
      Hash(w, readBack_.data(), got);
      left -= got;
    }
  }
  return e;
}

HostError RecordingHost::SetInfo(int handle, const FileStatus3& info) {
  const HostError e = ForwardingHost::SetInfo(handle, info);
  auto it = writing_.find(handle);
  if (e == HostError::kNone && it != writing_.end()) {
    it->second.modified = FatStamp{info.lastWriteDate, info.lastWriteTime};
  }
  return e;
}

HostError RecordingHost::Seek(int handle, std::int64_t offset, SeekOrigin origin,
                              std::int64_t* position) {
  const HostError e = ForwardingHost::Seek(handle, offset, origin, position);
  auto it = writing_.find(handle);
  // Moving to where the bytes so far end keeps the order.
  if (e == HostError::kNone && it != writing_.end() &&
      static_cast<std::uint64_t>(*position) != it->second.written) {
    // Stays false even if a later Seek returns to the old place, since bytes written in between
    // were not hashed.
    it->second.inOrder = false;
  }
  return e;
}

bool RecordingHost::ReadBack(int handle, std::uint64_t offset, std::uint64_t count,
                             Sha256& digest) {
  std::vector<char> buffer(
      static_cast<std::size_t>(std::min<std::uint64_t>(count, kReadBackChunk)));
  while (count > 0) {
    std::size_t got = 0;
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
    // Getting no bytes while some are still due is a failure too; otherwise the loop would not
    // end.
    if (target().ReadAt(handle, offset, buffer.data(), want, &got) != HostError::kNone ||
        got == 0) {
      return false;
    }
    digest.Update(buffer.data(), got);
    offset += got;
    count -= got;
  }
  return true;
}

HostError RecordingHost::Close(int handle) {
  auto it = writing_.find(handle);
  if (it == writing_.end()) return ForwardingHost::Close(handle);
  // Posted pieces point at the digest inside this entry, so the worker must be done with it before
  // the entry is moved out and erased.
  worker_.Finish(&it->second.digest);
  Writing w = std::move(it->second);
  writing_.erase(it);
  InstallEvent file;
  file.kind = InstallEvent::Kind::kFile;
  bool known = true;
  // The time the copy gave the file, or the one it has.
  FatStamp stamp = w.modified;
  // A zero date means SetInfo gave none. Asking needs the open handle, so it comes before the
  // forwarded Close.
  if (stamp.date == 0) {
    FileStatus3 info;
    known = ForwardingHost::QueryInfo(handle, &info) == HostError::kNone;
    stamp = FatStamp{info.lastWriteDate, info.lastWriteTime};
  }
  std::time_t when = 0;
  if (known && UnpackFatStamp(stamp, &when)) file.modified = when;
  // Bytes taken in order from the start are the whole file; after a Seek
  // the file's end says its size, and it is read back.
  file.size = w.written;
  if (known && !w.inOrder) {
    std::int64_t end = 0;
    known = ForwardingHost::Seek(handle, 0, SeekOrigin::kEnd, &end) == HostError::kNone;
    file.size = static_cast<std::uint64_t>(end);
    w.digest = Sha256();
    known = known && ReadBack(handle, 0, file.size, w.digest);
  }
  const HostError e = ForwardingHost::Close(handle);
  // Without a known time or a complete digest the file gets no closed_ entry, and its Rename goes
  // unnoted.
  if (!known) return e;
  file.sha256 = w.digest.HexDigest();
  closed_[w.path] = std::move(file);
  return e;
}

HostError RecordingHost::Rename(std::string_view from, std::string_view to) {
  const HostError e = ForwardingHost::Rename(from, to);
  // The name must be spelled as CreateTemporary returned it. If the rename fails, the entry stays
  // for another try.
  auto it = closed_.find(std::string(from));
  if (e == HostError::kNone && it != closed_.end()) {
    InstallEvent file = std::move(it->second);
    closed_.erase(it);
    file.path = std::string(to);
    log_.Note(file);
  }
  return e;
}

HostError RecordingHost::Delete(std::string_view path) {
  const HostError e = ForwardingHost::Delete(path);
  // If the entry stayed, a later rename from the same name could note the deleted file's digest.
  if (e == HostError::kNone) closed_.erase(std::string(path));
  return e;
}

HostError RecordingHost::CreateDirectory(std::string_view path) {
  const HostError e = ForwardingHost::CreateDirectory(path);
  if (e == HostError::kNone) {
    InstallEvent directory;
    directory.kind = InstallEvent::Kind::kDirectory;
    directory.path = std::string(path);
    log_.Note(directory);
  }
  return e;
}

}  // namespace varno
