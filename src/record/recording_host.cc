#include "record/recording_host.h"

#include <utility>
#include <vector>

#include "host/detached_writer.h"
#include "host/dos_path.h"
#include "host/file_status.h"

namespace varno {
namespace {

constexpr std::size_t kReadBackChunk = 1 << 20;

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

HostError RecordingHost::CreateUnnamed(std::string_view path, int* handle) {
  const HostError e = ForwardingHost::CreateUnnamed(path, handle);
  if (e == HostError::kNone) writing_[*handle] = Writing();
  return e;
}

HostError RecordingHost::Write(int handle, const void* buffer, std::size_t count,
                               std::size_t* done) {
  const HostError e = ForwardingHost::Write(handle, buffer, count, done);
  auto it = writing_.find(handle);
  if (e == HostError::kNone && it != writing_.end() && it->second.inOrder) {
    it->second.digest.Update(buffer, *done);
    it->second.written += *done;
  }
  return e;
}

// The writing of a recorded file on another thread: the digest and the
// count of the bytes so far travel with it, and come back to the file's
// entry when the writer is destroyed (on the host's thread, the handle
// unused meanwhile).
class RecordingHost::HashingWriter final : public DetachedWriter {
 public:
  HashingWriter(RecordingHost& host, int handle, Writing& w, std::unique_ptr<DetachedWriter> inner)
      : host_(host),
        handle_(handle),
        inner_(std::move(inner)),
        digest_(std::move(w.digest)),
        written_(w.written) {}

  ~HashingWriter() override {
    inner_.reset();
    auto it = host_.writing_.find(handle_);
    if (it == host_.writing_.end()) return;
    it->second.digest = std::move(digest_);
    it->second.written = written_;
    // Bytes that may have reached the file unhashed: it is read back.
    if (failed_) it->second.inOrder = false;
  }

  HostError Write(const void* buffer, std::size_t count) override {
    const HostError e = inner_->Write(buffer, count);
    if (e != HostError::kNone) {
      failed_ = true;
      return e;
    }
    digest_.Update(buffer, count);
    written_ += count;
    return e;
  }

 private:
  RecordingHost& host_;
  int handle_;
  std::unique_ptr<DetachedWriter> inner_;
  Xxh3Digest digest_;
  std::uint64_t written_;
  bool failed_ = false;
};

HostError RecordingHost::DetachWriting(int handle, std::unique_ptr<DetachedWriter>* writer) {
  auto it = writing_.find(handle);
  // A file not recorded, or one that is read back at its close anyway,
  // passes by unwatched.
  if (it == writing_.end() || !it->second.inOrder) return target().DetachWriting(handle, writer);
  std::unique_ptr<DetachedWriter> inner;
  const HostError e = target().DetachWriting(handle, &inner);
  if (e != HostError::kNone) return e;
  *writer = std::make_unique<HashingWriter>(*this, handle, it->second, std::move(inner));
  return HostError::kNone;
}

HostError RecordingHost::CopyRange(int from, int to, std::size_t count, std::size_t* done) {
  // The bytes of a recorded file go through Write, to be hashed as they
  // pass; other files may still be copied inside the kernel.
  if (writing_.count(to) != 0) return HostError::kInvalidParameter;
  return ForwardingHost::CopyRange(from, to, count, done);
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
                             Xxh3Digest& digest) {
  std::vector<char> buffer(
      static_cast<std::size_t>(std::min<std::uint64_t>(count, kReadBackChunk)));
  while (count > 0) {
    std::size_t got = 0;
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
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

bool RecordingHost::Describe(int handle, Writing& w, InstallEvent* file) {
  file->kind = InstallEvent::Kind::kFile;
  bool known = true;
  // The time the copy gave the file, or the one the file has when it gave
  // none or one that is no moment (the host then left the file's own).
  std::time_t when = 0;
  bool dated = UnpackFatStamp(w.modified, &when);
  if (!dated) {
    FileStatus3 info;
    known = ForwardingHost::QueryInfo(handle, &info) == HostError::kNone;
    dated = known && UnpackFatStamp(FatStamp{info.lastWriteDate, info.lastWriteTime}, &when);
  }
  if (dated) file->modified = when;
  // Bytes taken in order from the start are the whole file; after a Seek
  // the file's end says its size, and it is read back.
  file->size = w.written;
  if (known && !w.inOrder) {
    std::int64_t end = 0;
    known = ForwardingHost::Seek(handle, 0, SeekOrigin::kEnd, &end) == HostError::kNone;
    file->size = static_cast<std::uint64_t>(end);
    w.digest = Xxh3Digest();
    known = known && ReadBack(handle, 0, file->size, w.digest);
  }
  if (known) file->xxh3 = w.digest.HexDigest();
  return known;
}

HostError RecordingHost::Close(int handle) {
  auto it = writing_.find(handle);
  if (it == writing_.end()) return ForwardingHost::Close(handle);
  Writing w = std::move(it->second);
  writing_.erase(it);
  // A file without a name leaves nothing when it is closed; one that was
  // published is noted already.
  if (w.path.empty()) return ForwardingHost::Close(handle);
  InstallEvent file;
  const bool known = Describe(handle, w, &file);
  const HostError e = ForwardingHost::Close(handle);
  if (known) closed_[w.path] = std::move(file);
  return e;
}

HostError RecordingHost::Publish(int handle, std::string_view path) {
  auto it = writing_.find(handle);
  if (it == writing_.end() || !it->second.path.empty()) return ForwardingHost::Publish(handle, path);
  // Noted before it takes its name, as a renamed temporary is; once it has
  // one, its Close notes nothing more.
  InstallEvent file;
  if (Describe(handle, it->second, &file)) {
    file.path = std::string(path);
    log_.Note(file);
  }
  const HostError e = ForwardingHost::Publish(handle, path);
  if (e == HostError::kNone) writing_.erase(it);
  return e;
}

HostError RecordingHost::Rename(std::string_view from, std::string_view to) {
  // A finished file is noted before it takes its name, so that a run killed
  // between the two never leaves an installed file that no record lists. A
  // rename that then fails leaves a line for a file that is not there, or
  // whose content is not what was written: the uninstallation keeps such a
  // file, so the extra line can cost nothing.
  auto it = closed_.find(std::string(from));
  if (it == closed_.end()) return ForwardingHost::Rename(from, to);
  InstallEvent file = std::move(it->second);
  closed_.erase(it);
  file.path = std::string(to);
  log_.Note(file);
  return ForwardingHost::Rename(from, to);
}

HostError RecordingHost::Delete(std::string_view path) {
  const HostError e = ForwardingHost::Delete(path);
  // If the entry stayed, a later rename from the same name could note the deleted file's digest.
  if (e == HostError::kNone) closed_.erase(std::string(path));
  return e;
}

HostError RecordingHost::CreateDirectory(std::string_view path) {
  const HostError e = ForwardingHost::CreateDirectory(path);
  // A folder of the user's (the desktop store's) is noted by the store as
  // what it is; only the drives' directories are noted here.
  if (e == HostError::kNone && !IsHostPath(path)) {
    InstallEvent directory;
    directory.kind = InstallEvent::Kind::kDirectory;
    directory.path = std::string(path);
    log_.Note(directory);
  }
  return e;
}

}  // namespace varno
