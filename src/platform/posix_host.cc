/*
 * Answers two questions about drives from its own state, the drive map and the current drive
 * number, and declines all other work. The file, directory, path and program operations return
 * kGeneralFailure at once, without looking at their arguments or writing to their output
 * parameters. A caller must therefore test the result before it uses an output.
 */
#include "platform/posix_host.h"

#include <cerrno>

namespace varno {

// Every error number but 0 becomes the same failure, so a missing file (ENOENT) and a refused one
// (EACCES) cannot be told apart afterwards.
HostError HostErrorFromErrno(int error) {
  switch (error) {
    case 0: return HostError::kNone;
    default: return HostError::kGeneralFailure;
  }
}

// The map is taken by value and moved in, so the object keeps its own.
PosixHost::PosixHost(DriveMap drives) : drives_(std::move(drives)) {}
PosixHost::~PosixHost() = default;

// The handle is not set, which is why OpenFileOnDrive starts its own at -1 and looks at the result
// first.
HostError PosixHost::Open(std::string_view, OpenMode, int*) { return HostError::kGeneralFailure; }
HostError PosixHost::Close(int) { return HostError::kGeneralFailure; }
HostError PosixHost::Read(int, void*, std::size_t, std::size_t*) { return HostError::kGeneralFailure; }
HostError PosixHost::Write(int, const void*, std::size_t, std::size_t*) { return HostError::kGeneralFailure; }
HostError PosixHost::Seek(int, std::int64_t, SeekOrigin, std::int64_t*) { return HostError::kGeneralFailure; }
HostError PosixHost::QueryInfo(int, FileStatus3*) { return HostError::kGeneralFailure; }
HostError PosixHost::SetInfo(int, const FileStatus3&) { return HostError::kGeneralFailure; }
HostError PosixHost::QueryPathInfo(std::string_view, FileStatus3*) { return HostError::kGeneralFailure; }
HostError PosixHost::Delete(std::string_view) { return HostError::kGeneralFailure; }
HostError PosixHost::Rename(std::string_view, std::string_view) { return HostError::kGeneralFailure; }
HostError PosixHost::CreateDirectory(std::string_view) { return HostError::kGeneralFailure; }
// A drive exists exactly when the map has an entry for its number.
bool PosixHost::DriveExists(int drive) { return drives_.Find(drive) != nullptr; }
// The kind stays as the caller set it; HostDriveFacts::AllowsBlanks treats such a failure as no
// blanks allowed.
HostError PosixHost::DriveFileSystem(int, FileSystemKind*) { return HostError::kGeneralFailure; }
HostError PosixHost::FreeSpace(int, std::uint64_t*) { return HostError::kGeneralFailure; }
// Leaves currentDrive_ alone, so DefaultDrive gives the same number before and after a call.
HostError PosixHost::SetDefaultDrive(int) { return HostError::kGeneralFailure; }
int PosixHost::DefaultDrive() { return currentDrive_; }
HostError PosixHost::SetCurrentDirectory(std::string_view) { return HostError::kGeneralFailure; }
HostError PosixHost::CurrentDirectory(int, std::string*) { return HostError::kGeneralFailure; }
HostError PosixHost::HostPath(std::string_view, std::string*) { return HostError::kGeneralFailure; }
HostError PosixHost::StartProgram(std::string_view, std::string_view) { return HostError::kGeneralFailure; }
HostError PosixHost::DriveRoot(int, std::string*) { return HostError::kGeneralFailure; }
HostError PosixHost::Resolve(std::string_view, ResolvedPath*, std::string*) { return HostError::kGeneralFailure; }

}  // namespace varno
