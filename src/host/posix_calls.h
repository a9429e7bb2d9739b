// The small pieces of the POSIX system interface that every root on the
// host's own file system shares: errno as a HostError, a file's status as
// the system's standard information, and calls retried on EINTR.

#ifndef VARNO_HOST_POSIX_CALLS_H_
#define VARNO_HOST_POSIX_CALLS_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "host/file_status.h"
#include "host/host.h"

namespace varno {

// The one place where errno values become HostErrors.
HostError HostErrorFromErrno(int error);
inline HostError LastError() { return HostErrorFromErrno(errno); }
// A name below a root that cannot be reached from it (a link that leads
// out of the drive) is as good as missing.
HostError LookupError(int error);

// A host file's status as the system's standard information.
void FillStatus(const struct stat& st, FileStatus3* info);
// A stamp of the standard information as a time for futimens (UTIME_OMIT
// when it holds none).
timespec StampTime(std::uint16_t date, std::uint16_t time);
// A value clamped to what 32 bits hold.
std::uint32_t Clamp32(std::int64_t value);

// "dir/name", or "name" below the root ("").
std::string Join(const std::string& directory, std::string_view name);

// openat(2) with O_CLOEXEC, retried on EINTR.
int OpenAt(int dir, const char* name, int flags, mode_t mode = 0);
// Fills the new file `fd` that is to take another's name: writes `bytes`,
// gives it the permissions of `old` (when there was one), puts it on the
// disk and closes it. 0, or the errno of the first step that failed.
int FinishReplacement(int fd, std::string_view bytes, const struct stat* old);
// The host path an open descriptor names, as the kernel tells it.
bool PathOfDescriptor(int fd, std::string* path);
// Puts what was written to the file system that holds `fd` on stable
// storage: syncfs(2) where there is one, else sync(2).
HostError SyncFileSystem(int fd);

}  // namespace varno

#endif  // VARNO_HOST_POSIX_CALLS_H_
