/*
 * Passes host operations on to target(), counting them as they arrive, and makes a chosen one fail
 * with a chosen error. Each method asks Count first; when that returns an error, the method
 * returns it at once, so the target never sees the operation and the output arguments keep the
 * caller's values. Close alone reaches the target either way. The failures are also written to
 * failed_, one line each, in the order they happened.
 */
#include "host/fault_injection_host.h"

namespace varno {

// Neither count_ nor failed_ is reset, so n is measured on the running count: with count_ at 5, n
// = 7 fails the second operation from now. An n already passed never fires, unless sticky is set,
// when the very next operation fails. Zero or less turns failures off.
void FaultInjectionHost::FailOperation(int n, HostError error, bool sticky) {
  failAt_ = n;
  error_ = error;
  sticky_ = sticky;
}

// Counts the operation whether or not it fails, so each method must call this exactly once or the
// numbering shifts. A failure adds a line such as "Delete(C:\A.TXT)" to failed_.
HostError FaultInjectionHost::Count(const char* operation, std::string_view what) {
  ++count_;
  // With failAt_ at 3, the third operation fails; sticky_ makes the fourth and later ones fail
  // too.
  bool fail = failAt_ > 0 && (count_ == failAt_ || (sticky_ && count_ > failAt_));
  if (!fail) return HostError::kNone;
  failed_ += operation;
  failed_ += '(';
  failed_ += what;
  failed_ += ")\n";
  return error_;
}

// The '#' keeps a handle apart from a path in the log: "Read(#5)".
HostError FaultInjectionHost::Count(const char* operation, int handle) {
  return Count(operation, "#" + std::to_string(handle));
}

HostError FaultInjectionHost::Open(std::string_view path, OpenMode mode, int* handle) {
  if (HostError e = Count("Open", path); e != HostError::kNone) return e;
  return target().Open(path, mode, handle);
}

// The target closes the handle even when a failure is injected; otherwise the handle would stay
// open after the caller had given it up. The injected error wins over the real one, which shows
// only when nothing was injected.
HostError FaultInjectionHost::Close(int handle) {
  HostError injected = Count("Close", handle);
  HostError real = target().Close(handle);
  return injected != HostError::kNone ? injected : real;
}

HostError FaultInjectionHost::Read(int handle, void* buffer, std::size_t count,
                                   std::size_t* done) {
  if (HostError e = Count("Read", handle); e != HostError::kNone) return e;
  return target().Read(handle, buffer, count, done);
}

HostError FaultInjectionHost::ReadAt(int handle, std::uint64_t offset, void* buffer,
                                     std::size_t count, std::size_t* done) {
  if (HostError e = Count("ReadAt", handle); e != HostError::kNone) return e;
  return target().ReadAt(handle, offset, buffer, count, done);
}

// An injected failure writes no bytes at all and leaves *done unset; it does not imitate a short
// write.
HostError FaultInjectionHost::Write(int handle, const void* buffer, std::size_t count,
                                    std::size_t* done) {
  if (HostError e = Count("Write", handle); e != HostError::kNone) return e;
  return target().Write(handle, buffer, count, done);
}

// One operation whatever the count, logged under the source handle only.
HostError FaultInjectionHost::CopyRange(int from, int to, std::size_t count, std::size_t* done) {
  if (HostError e = Count("CopyRange", from); e != HostError::kNone) return e;
  return target().CopyRange(from, to, count, done);
}

HostError FaultInjectionHost::Seek(int handle, std::int64_t offset, SeekOrigin origin,
                                   std::int64_t* position) {
  if (HostError e = Count("Seek", handle); e != HostError::kNone) return e;
  return target().Seek(handle, offset, origin, position);
}

HostError FaultInjectionHost::QueryInfo(int handle, FileStatus3* info) {
  if (HostError e = Count("QueryInfo", handle); e != HostError::kNone) return e;
  return target().QueryInfo(handle, info);
}

HostError FaultInjectionHost::SetInfo(int handle, const FileStatus3& info) {
  if (HostError e = Count("SetInfo", handle); e != HostError::kNone) return e;
  return target().SetInfo(handle, info);
}

HostError FaultInjectionHost::QueryPathInfo(std::string_view path, FileStatus3* info) {
  if (HostError e = Count("QueryPathInfo", path); e != HostError::kNone) return e;
  return target().QueryPathInfo(path, info);
}

HostError FaultInjectionHost::ListDirectory(std::string_view path,
                                            std::vector<std::string>* names) {
  if (HostError e = Count("ListDirectory", path); e != HostError::kNone) return e;
  return target().ListDirectory(path, names);
}

HostError FaultInjectionHost::CheckPrivate(std::string_view path) {
  if (HostError e = Count("CheckPrivate", path); e != HostError::kNone) return e;
  return target().CheckPrivate(path);
}

HostError FaultInjectionHost::Delete(std::string_view path) {
  if (HostError e = Count("Delete", path); e != HostError::kNone) return e;
  return target().Delete(path);
}

// Both paths go into one log entry, "Rename(A -> B)", built before it is known whether the
// operation fails.
HostError FaultInjectionHost::Rename(std::string_view from, std::string_view to) {
  std::string what(from);
  what += " -> ";
  what += to;
  if (HostError e = Count("Rename", what); e != HostError::kNone) return e;
  return target().Rename(from, to);
}

HostError FaultInjectionHost::RemoveDirectory(std::string_view path) {
  if (HostError e = Count("RemoveDirectory", path); e != HostError::kNone) return e;
  return target().RemoveDirectory(path);
}

HostError FaultInjectionHost::CreateDirectory(std::string_view path) {
  if (HostError e = Count("CreateDirectory", path); e != HostError::kNone) return e;
  return target().CreateDirectory(path);
}

// On an injected failure nothing has been created, so the caller has no handle to close and no
// temporary to delete.
HostError FaultInjectionHost::CreateTemporary(std::string_view path, int* handle,
                                              std::string* temporary) {
  if (HostError e = Count("CreateTemporary", path); e != HostError::kNone) return e;
  return target().CreateTemporary(path, handle, temporary);
}

HostError FaultInjectionHost::CreateUnnamed(std::string_view path, int* handle) {
  if (HostError e = Count("CreateUnnamed", path); e != HostError::kNone) return e;
  return target().CreateUnnamed(path, handle);
}

// Logged by the path rather than the handle, so the line names the file that did not appear.
HostError FaultInjectionHost::Publish(int handle, std::string_view path) {
  if (HostError e = Count("Publish", path); e != HostError::kNone) return e;
  return target().Publish(handle, path);
}

// Fails before the target has touched the file, so the old contents stay.
HostError FaultInjectionHost::ReplaceFile(std::string_view path, std::string_view bytes) {
  if (HostError e = Count("ReplaceFile", path); e != HostError::kNone) return e;
  return target().ReplaceFile(path, bytes);
}

HostError FaultInjectionHost::Flush() {
  if (HostError e = Count("Flush", ""); e != HostError::kNone) return e;
  return target().Flush();
}

// The drive number is logged as its letter: 3 gives "FreeSpace(C:)".
HostError FaultInjectionHost::FreeSpace(int drive, std::uint64_t* bytes) {
  if (HostError e = Count("FreeSpace", std::string(1, static_cast<char>('A' + drive - 1)) + ":");
      e != HostError::kNone) {
    return e;
  }
  return target().FreeSpace(drive, bytes);
}

// After an injected failure the target's current directory is still the earlier one.
HostError FaultInjectionHost::SetCurrentDirectory(std::string_view path) {
  if (HostError e = Count("SetCurrentDirectory", path); e != HostError::kNone) return e;
  return target().SetCurrentDirectory(path);
}

}  // namespace varno
