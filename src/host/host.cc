/*
 * Supplies the answers a Host gives when a derived class does not override an optional operation,
 * and the names of the errors. The defaults either refuse with a fixed error, succeed with nothing
 * to do, or are built from the operations a derived class must provide: ReadAt from Seek and Read,
 * the existence tests from QueryPathInfo. Those inner calls are virtual, so they run the derived
 * class's versions.
 */
#include "host/host.h"

#include "host/detached_file.h"
#include "host/detached_writer.h"

namespace varno {

const char* HostErrorName(HostError error) {
  // There is no default case, so compilers that warn about unhandled enumerators can point out a
  // new error without a name. The return after the switch serves values outside the enumeration.
  switch (error) {
    case HostError::kNone: return "no error";
    case HostError::kFileNotFound: return "file not found";
    case HostError::kPathNotFound: return "path not found";
    case HostError::kAccessDenied: return "access denied";
    case HostError::kInvalidHandle: return "invalid handle";
    case HostError::kNotEnoughMemory: return "not enough memory";
    case HostError::kInvalidDrive: return "invalid drive";
    case HostError::kNotSameDevice: return "not the same device";
    case HostError::kWriteProtect: return "write protected";
    case HostError::kDataError: return "damaged data on the disk";
    case HostError::kGeneralFailure: return "input/output error";
    case HostError::kSharingViolation: return "file in use";
    case HostError::kFileExists: return "file exists";
    case HostError::kInvalidParameter: return "invalid parameter";
    case HostError::kDiskFull: return "disk full";
    case HostError::kFilenameTooLong: return "file name too long";
    case HostError::kLinkLeavesDrive: return "a link that leads off the drive";
  }
  return "unknown error";
}

HostError Host::ReadAt(int handle, std::uint64_t offset, void* buffer, std::size_t count,
                       std::size_t* done) {
  std::int64_t position = 0;
  if (HostError e = Seek(handle, static_cast<std::int64_t>(offset), SeekOrigin::kStart, &position);
      e != HostError::kNone)
    return e;
  // Reading goes on from the position just set, so the file position does not survive this call.
  return Read(handle, buffer, count, done);
}

HostError Host::CreateTemporary(std::string_view, int*, std::string*) {
  return HostError::kWriteProtect;
}

HostError Host::CreateUnnamed(std::string_view, int*) { return HostError::kInvalidParameter; }

HostError Host::Publish(int, std::string_view) { return HostError::kInvalidParameter; }

HostError Host::ReplaceFile(std::string_view, std::string_view) {
  return HostError::kWriteProtect;
}

HostError Host::RemoveDirectory(std::string_view) { return HostError::kWriteProtect; }

// Succeeds with -1 as the lock, which the default Unlock ignores, so callers can use the same lock
// and unlock sequence on any host.
HostError Host::LockDirectoryOf(std::string_view, int* lock) {
  *lock = -1;
  return HostError::kNone;
}

HostError Host::CopyRange(int, int, std::size_t, std::size_t*) {
  return HostError::kInvalidParameter;
}

HostError Host::FindToRead(std::string_view, std::unique_ptr<DetachedFile>*) {
  return HostError::kInvalidParameter;
}

HostError Host::DetachWriting(int, std::unique_ptr<DetachedWriter>*) {
  return HostError::kInvalidParameter;
}

bool Host::IsFile(std::string_view path) {
  FileStatus3 info;
  return QueryPathInfo(path, &info) == HostError::kNone && !(info.attributes & kAttrDirectory);
}

bool Host::NameExists(std::string_view path) {
  FileStatus3 info;
  const HostError error = QueryPathInfo(path, &info);
  // Only the two "not found" errors mean that the name is free. Any other failure, such as
  // kAccessDenied or kLinkLeavesDrive, counts as something standing there.
  return error != HostError::kFileNotFound && error != HostError::kPathNotFound;
}

bool Host::IsDirectory(std::string_view path) {
  FileStatus3 info;
  // The attributes are looked at only after a successful query, so a failed one reads as "no
  // directory".
  return QueryPathInfo(path, &info) == HostError::kNone && (info.attributes & kAttrDirectory);
}

}  // namespace varno
