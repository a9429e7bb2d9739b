// A host that remembers the last change to the drives that failed: what
// was done, to which path, and why ("write C:\TALLYBRD\README.TXT: disk
// full"). The installer's error boxes say what went wrong in the
// installer's words ("Error copying file"); the log gives each the host's
// reason beside it. Lookups that fail as a matter of course (a file that
// is not there yet, a source still on another disk) are not noted, only
// creating, writing, reading an open file, naming, renaming and syncing.

#ifndef VARNO_SHELL_FAILURE_NOTING_HOST_H_
#define VARNO_SHELL_FAILURE_NOTING_HOST_H_

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "host/detached_writer.h"
#include "host/forwarding_host.h"

namespace varno {

class FailureNotingHost : public ForwardingHost {
 public:
  using ForwardingHost::ForwardingHost;

  // The failure noted last, in the script's code page, and forgets it;
  // empty when nothing failed since the last call.
  std::string TakeLastFailure() { return std::move(last_); }

  HostError Open(std::string_view path, OpenMode mode, int* handle) override {
    const HostError e = target().Open(path, mode, handle);
    if (e == HostError::kNone) {
      names_[*handle] = std::string(path);
    } else if (mode != OpenMode::kReadOnly) {
      Note("open", path, e);
    }
    return e;
  }
  HostError CreateTemporary(std::string_view path, int* handle, std::string* temporary) override {
    const HostError e = target().CreateTemporary(path, handle, temporary);
    if (e == HostError::kNone) {
      names_[*handle] = std::string(path);
    } else {
      Note("create", path, e);
    }
    return e;
  }
  // A file without a name is only tried: where it cannot be made, a
  // temporary is, and that failure is noted.
  HostError CreateUnnamed(std::string_view path, int* handle) override {
    const HostError e = target().CreateUnnamed(path, handle);
    if (e == HostError::kNone) names_[*handle] = std::string(path);
    return e;
  }
  HostError Publish(int handle, std::string_view path) override {
    return Noted("name", path, target().Publish(handle, path));
  }
  HostError Close(int handle) override {
    const HostError e = target().Close(handle);
    if (e != HostError::kNone) Note("close", NameOf(handle), e);
    names_.erase(handle);
    return e;
  }
  HostError Read(int handle, void* buffer, std::size_t count, std::size_t* done) override {
    return Noted("read", NameOf(handle), target().Read(handle, buffer, count, done));
  }
  HostError ReadAt(int handle, std::uint64_t offset, void* buffer, std::size_t count,
                   std::size_t* done) override {
    return Noted("read", NameOf(handle), target().ReadAt(handle, offset, buffer, count, done));
  }
  HostError Write(int handle, const void* buffer, std::size_t count, std::size_t* done) override {
    return Noted("write", NameOf(handle), target().Write(handle, buffer, count, done));
  }
  HostError CopyRange(int from, int to, std::size_t count, std::size_t* done) override {
    return Noted("copy to", NameOf(to), target().CopyRange(from, to, count, done));
  }
  HostError Rename(std::string_view from, std::string_view to) override {
    return Noted("rename to", to, target().Rename(from, to));
  }
  HostError CreateDirectory(std::string_view path) override {
    const HostError e = target().CreateDirectory(path);
    // A directory that is there already is what was wanted.
    if (e != HostError::kFileExists && e != HostError::kAccessDenied) Noted("mkdir", path, e);
    return e;
  }
  HostError ReplaceFile(std::string_view path, std::string_view bytes) override {
    return Noted("replace", path, target().ReplaceFile(path, bytes));
  }
  HostError Flush() override { return Noted("sync", "the drives", target().Flush()); }
  // A write on the other thread is noted when its writer is given back, on
  // this host's thread.
  HostError DetachWriting(int handle, std::unique_ptr<DetachedWriter>* writer) override {
    std::unique_ptr<DetachedWriter> inner;
    const HostError e = target().DetachWriting(handle, &inner);
    if (e == HostError::kNone)
      *writer = std::make_unique<NotingWriter>(*this, NameOf(handle), std::move(inner));
    return e;
  }

 private:
  class NotingWriter final : public DetachedWriter {
   public:
    NotingWriter(FailureNotingHost& host, std::string path, std::unique_ptr<DetachedWriter> inner)
        : host_(host), path_(std::move(path)), inner_(std::move(inner)) {}
    ~NotingWriter() override {
      inner_.reset();
      if (error_ != HostError::kNone) host_.Note("write", path_, error_);
    }
    HostError Write(const void* buffer, std::size_t count) override {
      const HostError e = inner_->Write(buffer, count);
      if (e != HostError::kNone && error_ == HostError::kNone) error_ = e;
      return e;
    }

   private:
    FailureNotingHost& host_;
    std::string path_;
    std::unique_ptr<DetachedWriter> inner_;
    HostError error_ = HostError::kNone;
  };

  std::string NameOf(int handle) const {
    auto it = names_.find(handle);
    return it == names_.end() ? std::string("an open file") : it->second;
  }
  HostError Noted(const char* what, std::string_view path, HostError e) {
    if (e != HostError::kNone) Note(what, path, e);
    return e;
  }
  void Note(const char* what, std::string_view path, HostError e) {
    last_ = std::string(what) + " " + std::string(path) + ": " + HostErrorName(e);
  }

  // The paths of the handles open now: one entry per open file.
  std::unordered_map<int, std::string> names_;
  std::string last_;
};

}  // namespace varno

#endif  // VARNO_SHELL_FAILURE_NOTING_HOST_H_
