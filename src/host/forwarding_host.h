// A Host that hands every call to another one: the base of hosts that
// watch or change a few operations (faults for tests, the installation
// record) and leave the rest alone.

#ifndef VARNO_HOST_FORWARDING_HOST_H_
#define VARNO_HOST_FORWARDING_HOST_H_

#include <string>

#include "host/host.h"

namespace varno {

// Passes calls straight through to a target Host, so that a derived class overrides just the
// operations it wants to observe or alter. Handles, locks, the current drive and the current
// directories all belong to the target; this class holds nothing but the reference. A call the
// target makes on itself while serving a request does not come back through the derived class's
// overrides. FindToRead and DetachWriting are not overridden, so they keep Host's refusal, and
// callers fall back to operations that do pass through here.
class ForwardingHost : public Host {
 public:
  explicit ForwardingHost(Host& target) : target_(target) {}

  HostError Open(std::string_view path, OpenMode mode, int* handle) override {
    return target_.Open(path, mode, handle);
  }
  HostError Close(int handle) override { return target_.Close(handle); }
  HostError Read(int handle, void* buffer, std::size_t count, std::size_t* done) override {
    return target_.Read(handle, buffer, count, done);
  }
  // Forwarded rather than inherited: Host's default would call Seek and Read on this object,
  // moving the file position and running a derived class's overrides of both.
  HostError ReadAt(int handle, std::uint64_t offset, void* buffer, std::size_t count,
                   std::size_t* done) override {
    return target_.ReadAt(handle, offset, buffer, count, done);
  }
  HostError Write(int handle, const void* buffer, std::size_t count, std::size_t* done) override {
    return target_.Write(handle, buffer, count, done);
  }
  // The bytes copied here pass through neither Read nor Write of this object, so a derived class
  // that watches writing has to override this as well.
  HostError CopyRange(int from, int to, std::size_t count, std::size_t* done) override {
    return target_.CopyRange(from, to, count, done);
  }
  HostError Seek(int handle, std::int64_t offset, SeekOrigin origin,
                 std::int64_t* position) override {
    return target_.Seek(handle, offset, origin, position);
  }
  HostError QueryInfo(int handle, FileStatus3* info) override {
    return target_.QueryInfo(handle, info);
  }
  HostError SetInfo(int handle, const FileStatus3& info) override {
    return target_.SetInfo(handle, info);
  }
  HostError QueryPathInfo(std::string_view path, FileStatus3* info) override {
    return target_.QueryPathInfo(path, info);
  }
  HostError Delete(std::string_view path) override { return target_.Delete(path); }
  HostError Rename(std::string_view from, std::string_view to) override {
    return target_.Rename(from, to);
  }
  HostError CreateDirectory(std::string_view path) override {
    return target_.CreateDirectory(path);
  }
  HostError RemoveDirectory(std::string_view path) override {
    return target_.RemoveDirectory(path);
  }
  HostError CreateTemporary(std::string_view path, int* handle, std::string* temporary) override {
    return target_.CreateTemporary(path, handle, temporary);
  }
  HostError CreateUnnamed(std::string_view path, int* handle) override {
    return target_.CreateUnnamed(path, handle);
  }
  HostError Publish(int handle, std::string_view path) override {
    return target_.Publish(handle, path);
  }
  // Arrives as a single call; an override of CreateTemporary, Write or Rename does not see the
  // steps the target takes to carry it out.
  HostError ReplaceFile(std::string_view path, std::string_view bytes) override {
    return target_.ReplaceFile(path, bytes);
  }
  HostError LockDirectoryOf(std::string_view path, int* lock) override {
    return target_.LockDirectoryOf(path, lock);
  }
  // The lock number is the target's own. Host's empty default would leave the target's lock held.
  void Unlock(int lock) override { target_.Unlock(lock); }
  HostError AddUserFolder(std::string_view folder, bool create) override {
    return target_.AddUserFolder(folder, create);
  }
  HostError ListDirectory(std::string_view path, std::vector<std::string>* names) override {
    return target_.ListDirectory(path, names);
  }
  // Host's default answers kNone for any path, so without this line the target's refusal would be
  // lost.
  HostError CheckPrivate(std::string_view path) override { return target_.CheckPrivate(path); }
  // Host's default reports success without locking anything, which is why this has to reach the
  // target.
  HostError LockFile(std::string_view path, int waitSeconds, int* lock) override {
    return target_.LockFile(path, waitSeconds, lock);
  }
  HostError Flush() override { return target_.Flush(); }
  void ForgetMedia() override { target_.ForgetMedia(); }
  // Asks the target directly, so an override of QueryPathInfo is bypassed. FaultInjectionHost
  // calls Host::IsDirectory instead to bring the query back through its own QueryPathInfo.
  bool IsDirectory(std::string_view path) override { return target_.IsDirectory(path); }
  // Bypasses an override of QueryPathInfo in the same way as IsDirectory.
  bool NameExists(std::string_view path) override { return target_.NameExists(path); }
  bool DriveExists(int drive) override { return target_.DriveExists(drive); }
  HostError DriveFileSystem(int drive, FileSystemKind* kind) override {
    return target_.DriveFileSystem(drive, kind);
  }
  HostError FreeSpace(int drive, std::uint64_t* bytes) override {
    return target_.FreeSpace(drive, bytes);
  }
  HostError SetDefaultDrive(int drive) override { return target_.SetDefaultDrive(drive); }
  int DefaultDrive() override { return target_.DefaultDrive(); }
  HostError SetCurrentDirectory(std::string_view path) override {
    return target_.SetCurrentDirectory(path);
  }
  HostError CurrentDirectory(int drive, std::string* directory) override {
    return target_.CurrentDirectory(drive, directory);
  }
  HostError SetStartDirectory(std::string_view hostDirectory) override {
    return target_.SetStartDirectory(hostDirectory);
  }
  HostError HostPath(std::string_view path, std::string* host_path) override {
    return target_.HostPath(path, host_path);
  }
  HostError StartProgram(std::string_view path, std::string_view parameters) override {
    return target_.StartProgram(path, parameters);
  }

 protected:
  // Lets a derived class reach the target without going through its own overrides.
  Host& target() { return target_; }

 private:
  // Not owned: the target must outlive this object.
  Host& target_;
};

}  // namespace varno

#endif  // VARNO_HOST_FORWARDING_HOST_H_
