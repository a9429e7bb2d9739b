// A Host that forwards every call to another one and can make a chosen file
// operation fail, for tests of code that must survive a full disk, a bad
// sector or a refused permission. Operations are counted from 1 in the
// order they are called; a test runs its work once to learn the count, then
// again failing operation 1, 2, ... in turn.
//
// Counted: Open, Close, Read, ReadAt, Write, CopyRange, Seek, QueryInfo,
// SetInfo, QueryPathInfo, Delete, Rename, CreateDirectory, RemoveDirectory,
// CreateTemporary, CreateUnnamed, Publish, ReplaceFile, Flush,
// SetCurrentDirectory, FreeSpace, ListDirectory and CheckPrivate. The drive and path queries that touch no
// file, and the locks, are not.
// A failed Close still closes the file (no handle is leaked); every other
// failed operation does nothing.

#ifndef VARNO_HOST_FAULT_INJECTION_HOST_H_
#define VARNO_HOST_FAULT_INJECTION_HOST_H_

#include <string>
#include <vector>

#include "host/forwarding_host.h"

namespace varno {

class FaultInjectionHost : public ForwardingHost {
 public:
  explicit FaultInjectionHost(Host& target) : ForwardingHost(target) {}

  // Makes the counted operation number `n` (from 1) fail with `error`;
  // with `sticky`, every operation from it on fails too (a disk that stays
  // full). n = 0 fails nothing. Does not reset the count.
  void FailOperation(int n, HostError error, bool sticky = false);
  // Fails nothing any more.
  void ClearFault() { failAt_ = 0; }
  // The counted operations so far, and clearing that count.
  int operationCount() const { return count_; }
  void ResetCount() { count_ = 0; }
  // The operations that were failed, as "Write(C:\DIR\FILE)" or "Write(#5)",
  // one a line; empty when none was.
  const std::string& failedOperations() const { return failed_; }

  HostError Open(std::string_view path, OpenMode mode, int* handle) override;
  HostError Close(int handle) override;
  HostError Read(int handle, void* buffer, std::size_t count, std::size_t* done) override;
  HostError ReadAt(int handle, std::uint64_t offset, void* buffer, std::size_t count,
                   std::size_t* done) override;
  HostError Write(int handle, const void* buffer, std::size_t count, std::size_t* done) override;
  HostError CopyRange(int from, int to, std::size_t count, std::size_t* done) override;
  HostError Seek(int handle, std::int64_t offset, SeekOrigin origin,
                 std::int64_t* position) override;
  HostError QueryInfo(int handle, FileStatus3* info) override;
  HostError SetInfo(int handle, const FileStatus3& info) override;
  HostError QueryPathInfo(std::string_view path, FileStatus3* info) override;
  HostError Delete(std::string_view path) override;
  HostError Rename(std::string_view from, std::string_view to) override;
  HostError CreateDirectory(std::string_view path) override;
  HostError RemoveDirectory(std::string_view path) override;
  HostError CreateTemporary(std::string_view path, int* handle, std::string* temporary) override;
  HostError CreateUnnamed(std::string_view path, int* handle) override;
  HostError Publish(int handle, std::string_view path) override;
  HostError ReplaceFile(std::string_view path, std::string_view bytes) override;
  HostError Flush() override;
  // Through QueryPathInfo, so that it is counted.
  bool IsDirectory(std::string_view path) override { return Host::IsDirectory(path); }
  HostError FreeSpace(int drive, std::uint64_t* bytes) override;
  HostError SetCurrentDirectory(std::string_view path) override;
  HostError ListDirectory(std::string_view path, std::vector<std::string>* names) override;
  HostError CheckPrivate(std::string_view path) override;

 private:
  // Counts one operation; returns the error it is to fail with, or kNone.
  HostError Count(const char* operation, std::string_view what);
  HostError Count(const char* operation, int handle);

  int count_ = 0;
  int failAt_ = 0;
  bool sticky_ = false;
  HostError error_ = HostError::kNone;
  std::string failed_;
};

}  // namespace varno

#endif  // VARNO_HOST_FAULT_INJECTION_HOST_H_
