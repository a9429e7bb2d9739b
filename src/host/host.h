// The host layer: the one interface through which the installer reaches the
// operating system's drives, directories, files and programs. It works on
// the system's own path strings, never on host paths:
//
//   C:\DIR\FILE.EXT   absolute on drive C
//   C:FILE.EXT        relative to the current directory of drive C
//   \DIR\FILE.EXT     absolute on the current drive
//   DIR\FILE.EXT      relative to the current directory of the current drive
//   /home/u/disk1\X   a host path (begins with '/'): only the user names
//                     these (command line, disk prompt, --drive); a text
//                     from the script goes through ConfineToDrives first
//                     (dos_path.h) so that it never becomes one
//
// Either '\' or '/' separates names. ".." never climbs above a drive root.
// An existing file or directory is found whatever the case of its name; a
// new one is created with the name as given. A drive letter that is not
// mapped to a host directory names no drive (kInvalidDrive).
//
// Confinement: everything below a drive's root stays below it. A link that
// leads out of the drive counts as missing, and files are never created
// through one. A host path is the user's own directory up to its first '\'
// and a root of its own below it: "/home/u/disk1\..\..\etc" names
// /home/u/disk1/etc, never /home/etc.
//
// Every operation returns a HostError: kNone on success, otherwise what went
// wrong; on failure the out-parameters are left unchanged and nothing else
// happened. Errors carry the numbers of the installer's original platform,
// so that "the platform's error code" of the file utilities means something.
//
// One Host serves one run, on one thread (a file it finds with FindToRead
// may be read on another, and a file whose writing it detaches written on
// another). It keeps the current drive and the current
// directory of each drive itself (the process's own working directory is
// never changed). File handles are small non-negative ints.

#ifndef VARNO_HOST_HOST_H_
#define VARNO_HOST_HOST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_status.h"

namespace varno {

class DetachedFile;
class DetachedWriter;

enum class HostError : int {
  kNone = 0,
  kFileNotFound = 2,     // the name does not exist
  kPathNotFound = 3,     // a directory on the way does not exist, or bad path
  kAccessDenied = 5,     // permission, a directory where a file is wanted, ...
  kInvalidHandle = 6,    // not an open handle
  kNotEnoughMemory = 8,
  kInvalidDrive = 15,    // the letter is not mapped to a directory
  kNotSameDevice = 17,   // rename across file systems
  kWriteProtect = 19,    // read-only file system
  kDataError = 23,       // the medium's data is damaged (an image's structures)
  kGeneralFailure = 31,  // input/output error, and anything unforeseen
  kSharingViolation = 32,
  kFileExists = 80,
  kInvalidParameter = 87,
  kDiskFull = 112,
  kFilenameTooLong = 206,
  kLinkLeavesDrive = 1921,  // a link that leads off its drive (or nowhere) is not followed
};

// The number that the file utilities hand on as "the platform's error code".
inline int ErrorCode(HostError error) { return static_cast<int>(error); }

// A short English description ("disk full"), for logs and test output.
const char* HostErrorName(HostError error);

enum class OpenMode {
  kExisting,         // read and write; fails when the file does not exist
  kCreateOrReplace,  // read and write; created, or truncated to 0 bytes
  kReadOnly,         // read only; fails when the file does not exist
};

enum class SeekOrigin { kStart = 0, kCurrent = 1, kEnd = 2 };

// Whether a drive's names may hold blanks: FAT does not, HPFS does.
enum class FileSystemKind { kFat, kHpfs };

class Host {
 public:
  virtual ~Host() = default;

  // --- Files. Open gives a handle for Read, Write, Seek, QueryInfo,
  // SetInfo and Close. A new file gets no attributes and 0 bytes.
  virtual HostError Open(std::string_view path, OpenMode mode, int* handle) = 0;
  // Closes the handle; it is gone even when an error is reported.
  virtual HostError Close(int handle) = 0;
  // Reads up to `count` bytes; *done is 0 at the end of the file.
  virtual HostError Read(int handle, void* buffer, std::size_t count, std::size_t* done) = 0;
  // Writes up to `count` bytes; *done may be smaller than `count`.
  virtual HostError Write(int handle, const void* buffer, std::size_t count,
                          std::size_t* done) = 0;
  // Moves the file position; *position is the new one, from the start.
  virtual HostError Seek(int handle, std::int64_t offset, SeekOrigin origin,
                         std::int64_t* position) = 0;
  // The file's standard information. Sizes beyond 32 bits read as
  // 0xFFFFFFFF.
  virtual HostError QueryInfo(int handle, FileStatus3* info) = 0;
  // Applies a record read by QueryInfo: the last-access and last-write
  // times, the permission bits it carries (within the process's umask), and
  // the read-only attribute (write permission removed; without it the owner
  // may write). Sizes and the directory bit are not applied.
  virtual HostError SetInfo(int handle, const FileStatus3& info) = 0;
  // Reads up to `count` bytes from `offset` without using the file
  // position (the default moves it, through Seek and Read).
  virtual HostError ReadAt(int handle, std::uint64_t offset, void* buffer, std::size_t count,
                           std::size_t* done);
  // Copies up to `count` bytes from the position of `from` to the position
  // of `to` without passing them through the caller, advancing both; *done
  // is 0 at the end of `from` and may be smaller than `count`. On any error
  // nothing was copied and both positions stay where they were, so the
  // caller can move the same bytes with Read and Write and learn from those
  // what went wrong; a host that has no such copy (the default) says
  // kInvalidParameter.
  virtual HostError CopyRange(int from, int to, std::size_t count, std::size_t* done);
  // Finds the file that Open(path, kReadOnly) would open, here, for
  // another thread to open and read (detached_file.h): the one way a host's
  // files are read beside its own thread. Nothing of the host itself is
  // called from there. A host that cannot (the default) says
  // kInvalidParameter; so does one that forwards to another, since the
  // reading would pass by what it watches.
  virtual HostError FindToRead(std::string_view path, std::unique_ptr<DetachedFile>* file);
  // Hands the writing of the open file `handle` to another thread
  // (detached_writer.h) until *writer is destroyed, on this host's thread:
  // meanwhile the handle is not used at all. The bytes written there count
  // as written through this host (Flush puts them on stable storage). A
  // host that cannot (the default, and a file without a descriptor) says
  // kInvalidParameter; so does one that forwards to another, unless it
  // passes on what it watches, and the caller writes through Write.
  virtual HostError DetachWriting(int handle, std::unique_ptr<DetachedWriter>* writer);

  // --- Names.
  // The standard information of a file or directory (kAttrDirectory set for
  // a directory). This is the existence test.
  virtual HostError QueryPathInfo(std::string_view path, FileStatus3* info) = 0;
  // Deletes a file (not a directory).
  virtual HostError Delete(std::string_view path) = 0;
  // Renames a file; an existing file of the new name is replaced. Both
  // names must lie on the same drive (else kNotSameDevice).
  virtual HostError Rename(std::string_view from, std::string_view to) = 0;
  // Creates one directory; its parent must exist. kFileExists when the name
  // exists already.
  virtual HostError CreateDirectory(std::string_view path) = 0;
  // Removes an empty directory (kAccessDenied when it holds anything, or
  // is no directory). A host that cannot write (the default) says
  // kWriteProtect.
  virtual HostError RemoveDirectory(std::string_view path);

  // --- Writing files whole. A host that cannot write (the defaults) says
  // kWriteProtect, and has nothing to lock or flush.
  // Creates a new, empty file in the directory of `path`, under a name that
  // no file has and that cannot be guessed, for reading and writing: the way
  // to write a file that replaces `path` (by Rename) only once it is
  // complete. A name that exists, a link included, is never opened.
  // *temporary is the new file's path.
  virtual HostError CreateTemporary(std::string_view path, int* handle,
                                    std::string* temporary);
  // Creates a new, empty file in the directory of `path` that has no name
  // at all, for reading and writing: Publish gives it its name once it is
  // complete, and a file closed (or a run killed) before that leaves
  // nothing behind. It costs the file system less than a temporary that is
  // renamed. A host or file system that has no such files (the default)
  // says kInvalidParameter, and the caller writes a temporary instead.
  virtual HostError CreateUnnamed(std::string_view path, int* handle);
  // Gives the open file `handle`, made by CreateUnnamed, the name `path` in
  // the directory it was made in, replacing a file of that name as Rename
  // does. The handle stays open, to be closed as any other. A handle that
  // CreateUnnamed did not make, or has a name already, is
  // kInvalidParameter.
  virtual HostError Publish(int handle, std::string_view path);
  // Replaces the whole content of the file `path` (made when missing) with
  // `bytes` in one step: a temporary beside it is written, put on stable
  // storage and renamed over it, so readers see the old content or the new,
  // never a part. A file that stood there keeps its permission bits. When
  // `path` is a link, the file it leads to is replaced, if that lies on the
  // same drive; a link that leads off the drive, or to nothing, is refused
  // (kLinkLeavesDrive) and nothing changes.
  virtual HostError ReplaceFile(std::string_view path, std::string_view bytes);
  // Takes an exclusive lock on the directory that holds `path`, waiting
  // while another process has it, until Unlock. Whoever reads, changes and
  // writes back a shared file (a profile) holds it meanwhile, so two
  // installations never lose each other's changes. *lock is for Unlock.
  virtual HostError LockDirectoryOf(std::string_view path, int* lock);
  virtual void Unlock(int lock) { (void)lock; }
  // Puts everything written through this host so far on stable storage.
  virtual HostError Flush() { return HostError::kNone; }
  // The media in the drives may change now (a disk is asked for): forget
  // what is known of their directories, and let go of them so that a medium
  // can be unmounted and another put in.
  virtual void ForgetMedia() {}

  // --- The user's own folders: where the records are kept, and the data,
  // configuration and desktop directories the desktop store writes to.
  // AddUserFolder makes the host directory `folder` (an absolute host path,
  // the user's own, so links in it are the user's business) a root:
  // "FOLDER\NAME/NAME" then names a file below it, each name exactly as
  // given (UTF-8; no case folded, no code page, "." and ".." refused), and
  // no link is followed at any level below the folder (kLinkLeavesDrive).
  // New files there are created exclusively, private to the user, and
  // written whole through ReplaceFile (CreateTemporary and LockDirectoryOf
  // say kInvalidParameter there; LockFile locks). With
  // `create` the folder and its missing parents are made (mode 0700). A
  // folder that another user could redirect (a directory on its way, as
  // given or as reached, is another user's than root's, or others may
  // write it and it is not sticky; or a link on its way is another
  // user's: folder_trust.h) is refused with kAccessDenied before
  // anything is made. A host that has no such folders (the default) says
  // kInvalidParameter.
  virtual HostError AddUserFolder(std::string_view folder, bool create) {
    (void)folder;
    (void)create;
    return HostError::kInvalidParameter;
  }
  // The names in the directory `path` below a user folder ("." and ".."
  // left out), in no order; kNotEnoughMemory beyond a bound a person's
  // folder never reaches. Elsewhere (and in the default host)
  // kInvalidParameter.
  virtual HostError ListDirectory(std::string_view path, std::vector<std::string>* names) {
    (void)path;
    (void)names;
    return HostError::kInvalidParameter;
  }
  // Whether what `path` names (a link not followed) is the running user's
  // own and writable by nobody else: kNone, or kAccessDenied when another
  // user owns it or may write it, or it is a file with a second name (a
  // hard link). A record someone else could have written
  // is never acted on, as ssh refuses such keys. The default host has no
  // owners and says kNone.
  virtual HostError CheckPrivate(std::string_view path) {
    (void)path;
    return HostError::kNone;
  }
  // Takes an exclusive lock on the file `path` (a regular file, made when
  // missing; anything else, a FIFO included, is refused without blocking),
  // waiting at most `waitSeconds` while another process holds it, then
  // kSharingViolation. The lock belongs to the name: the holder may delete
  // or rename the file before Unlock, and whoever waited then locks the file
  // that bears the name next. *lock is for Unlock. The default host has
  // nothing to lock.
  virtual HostError LockFile(std::string_view path, int waitSeconds, int* lock) {
    (void)path;
    (void)waitSeconds;
    *lock = -1;
    return HostError::kNone;
  }

  // --- Drives and current directories. Drive numbers: 1 = A, 2 = B, ...
  // 26 = Z.
  virtual bool DriveExists(int drive) = 0;
  virtual HostError DriveFileSystem(int drive, FileSystemKind* kind) = 0;
  // The bytes that an unprivileged user may still write on the drive.
  virtual HostError FreeSpace(int drive, std::uint64_t* bytes) = 0;
  // Makes a drive the current drive.
  virtual HostError SetDefaultDrive(int drive) = 0;
  virtual int DefaultDrive() = 0;
  // Makes an existing directory the current directory of its drive (not of
  // the current drive, unless it lies there). Host paths cannot be current
  // directories (kPathNotFound).
  virtual HostError SetCurrentDirectory(std::string_view path) = 0;
  // The current directory of a drive as "DIR\SUB" (empty for its root).
  virtual HostError CurrentDirectory(int drive, std::string* directory) = 0;
  // Makes the host directory the process started in the current directory:
  // on its drive, when it lies in a drive's directory (the drive becomes
  // the current drive); otherwise the host directory itself stands for the
  // current drive, names without a drive resolve below it, and
  // DefaultDrive is 0 until a drive is made current. The default host has
  // no start directory (kInvalidParameter).
  virtual HostError SetStartDirectory(std::string_view hostDirectory) {
    (void)hostDirectory;
    return HostError::kInvalidParameter;
  }

  // --- Bridges to the host, for the stores and the program start.
  // The host path that `path` names now: existing names in their real
  // case, the rest as given. The drive's directory is created when it is
  // the default C: that does not exist yet.
  virtual HostError HostPath(std::string_view path, std::string* host_path) = 0;
  // Starts the program at `path` with `parameters` (split into words at
  // blanks) detached from this process; does not wait. Failures to start
  // are not reported; kFileNotFound when the path names no file.
  virtual HostError StartProgram(std::string_view path, std::string_view parameters) = 0;

  // --- Helpers built on the above (a host may know the answer sooner).
  bool IsFile(std::string_view path);
  virtual bool IsDirectory(std::string_view path);
  // Whether anything stands at `path`, looked at without following it: a
  // file, a directory, or a link wherever it leads (the other calls count a
  // link that leads off its drive, or nowhere, as missing).
  virtual bool NameExists(std::string_view path);
};

}  // namespace varno

#endif  // VARNO_HOST_HOST_H_
