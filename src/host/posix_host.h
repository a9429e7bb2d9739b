// The host layer on Linux and other POSIX systems: drives are directories
// (drive_map.h), files are file descriptors, names are found case-blind.

#ifndef VARNO_HOST_POSIX_HOST_H_
#define VARNO_HOST_POSIX_HOST_H_

#include <array>
#include <string>
#include <vector>

#include "host/dos_path.h"
#include "host/drive_map.h"
#include "host/host.h"

namespace varno {

// The one place where errno values become HostErrors.
HostError HostErrorFromErrno(int error);

class PosixHost : public Host {
 public:
  // The current drive starts as C:, every current directory as the root.
  explicit PosixHost(DriveMap drives);
  ~PosixHost() override;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  HostError Open(std::string_view path, OpenMode mode, int* handle) override;
  HostError Close(int handle) override;
  HostError Read(int handle, void* buffer, std::size_t count, std::size_t* done) override;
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
  bool DriveExists(int drive) override;
  HostError DriveFileSystem(int drive, FileSystemKind* kind) override;
  HostError FreeSpace(int drive, std::uint64_t* bytes) override;
  HostError SetDefaultDrive(int drive) override;
  int DefaultDrive() override;
  HostError SetCurrentDirectory(std::string_view path) override;
  HostError CurrentDirectory(int drive, std::string* directory) override;
  HostError HostPath(std::string_view path, std::string* host_path) override;
  HostError StartProgram(std::string_view path, std::string_view parameters) override;

 private:
  // The host directory of a drive, created first when the map says so.
  HostError DriveRoot(int drive, std::string* root);
  HostError Resolve(std::string_view path, ResolvedPath* resolved, std::string* host_path);

  DriveMap drives_;
  int currentDrive_ = 3;
  std::array<std::vector<std::string>, 26> currentDirectories_;
  unsigned processUmask_ = 022;
  std::vector<int> openHandles_;  // descriptors that Open gave out
};

}  // namespace varno

#endif  // VARNO_HOST_POSIX_HOST_H_
