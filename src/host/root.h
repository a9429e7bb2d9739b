// A root of the host: a directory below which every name a path gives
// stays. Each kind of root keeps its file system behind this one small
// interface, so that the host above it (posix_host.h: the drive map, the
// current drive and directories, paths, the handle table) never asks what
// kind it works on:
//   - a directory (directory_root.h): a drive's directory, or a host
//     directory the user named, worked in through directory handles;
//   - a disk image (image_root.h): read-only, its names read by the
//     readers of src/images;
//   - one of the user's own folders (user_folder_root.h): names taken
//     exactly, no link followed at any level.
//
// Names given to a root are the host's (UTF-8), one per level, already
// split; a root never sees "." or "..". Threading: one thread (a file
// found by FindToRead is read on another without calling on the root, and
// a file's detached writer writes on another).

#ifndef VARNO_HOST_ROOT_H_
#define VARNO_HOST_ROOT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/detached_file.h"
#include "host/detached_writer.h"
#include "host/file_status.h"
#include "host/host.h"
#include "images/image_volume.h"

namespace varno {

class Root;

// Where a path leads below a root: the real path of its directory and its
// last name.
struct Place {
  Root* root = nullptr;
  int drive = 0;          // 0 for a root that is no drive
  std::string directory;  // below the root, '/'-joined, real case
  std::string name;       // the last name: its real case when it exists; empty for the root
  bool exists = false;    // a name of that name (any case) is in the directory
  bool missingParent = false;  // (lenient lookups only) a directory on the way is missing
  // The root's answer holds until the host itself changes something (no
  // one else's change could alter it meanwhile, as far as the root looks).
  bool lasting = false;
  ImageEntry entry;       // on an image: what the place names, when it exists
  // Directory and name joined.
  std::string Relative() const { return directory.empty() ? name : directory + "/" + name; }
};

// A file a root opened: what the host's handle stands for.
class RootFile {
 public:
  virtual ~RootFile() = default;
  // The host's descriptor of the file, or -1 when it has none (a file on
  // an image). A handle is its descriptor where there is one.
  virtual int Descriptor() const { return -1; }
  virtual HostError Read(void* buffer, std::size_t count, std::size_t* done) = 0;
  virtual HostError ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                           std::size_t* done) = 0;
  virtual HostError Write(const void* buffer, std::size_t count, std::size_t* done) = 0;
  virtual HostError Seek(std::int64_t offset, SeekOrigin origin, std::int64_t* position) = 0;
  virtual HostError QueryInfo(FileStatus3* info) = 0;
  virtual HostError SetInfo(const FileStatus3& info) = 0;
  // Bytes are about to be written to the file, and were written, other
  // than through Write (CopyRange).
  virtual void WillWrite() {}
  virtual void Wrote(std::size_t bytes) { (void)bytes; }
  // The file's writing for another thread (Host::DetachWriting), or null
  // when the file has none.
  virtual std::unique_ptr<DetachedWriter> DetachWriter() { return nullptr; }
  // Releases the file; the error of the close, if any.
  virtual HostError Close() = 0;
};

class Root {
 public:
  virtual ~Root() = default;

  // Makes the root ready for use (opens it again after Forget).
  virtual HostError Attach() = 0;
  // Lets go of every handle on the root's file system (the media may be
  // taken out); the next Attach opens it again.
  virtual void Forget() = 0;
  // Whether nothing below the root can be changed.
  virtual bool ReadOnly() const { return false; }

  // Finds `names` below the root, filling *place. With `lenient`,
  // directories that are missing on the way are taken as given
  // (missingParent) instead of failing.
  virtual HostError Find(const std::vector<std::string>& names, bool lenient, Place* place) = 0;
  virtual HostError Status(const Place& place, FileStatus3* info) = 0;
  virtual bool IsDirectory(const Place& place) = 0;
  // Whether anything stands at the place, a link wherever it leads.
  virtual bool NameExists(const Place& place) { return place.exists || place.name.empty(); }
  // The names in the directory the place names ("." and ".." left out), in
  // no order: the user's folders have them, other roots say
  // kInvalidParameter.
  virtual HostError ListDirectory(const Place& place, std::vector<std::string>* names) {
    (void)place;
    (void)names;
    return HostError::kInvalidParameter;
  }

  // Opens what the place names (made when missing with kCreateOrReplace).
  virtual HostError Open(const Place& place, OpenMode mode, std::unique_ptr<RootFile>* file) = 0;
  // What Open would open for reading, to be opened and read on another
  // thread (Host::FindToRead); roots that cannot say kInvalidParameter.
  virtual HostError FindToRead(const Place& place, std::unique_ptr<DetachedFile>* file) {
    (void)place;
    (void)file;
    return HostError::kInvalidParameter;
  }
  // A new file beside `beside` under a name of its own, *name.
  virtual HostError CreateTemporary(const Place& beside, std::unique_ptr<RootFile>* file,
                                    std::string* name) = 0;
  // A new file in the directory of `beside` that has no name yet, and
  // gives `file` the name of `place` (in that directory), replacing what
  // stands there; the file stays open (host.h, CreateUnnamed and Publish).
  // A root that has no such files (the default) says kInvalidParameter.
  virtual HostError CreateUnnamed(const Place& beside, std::unique_ptr<RootFile>* file) {
    (void)beside;
    (void)file;
    return HostError::kInvalidParameter;
  }
  virtual HostError Publish(RootFile& file, const Place& place) {
    (void)file;
    (void)place;
    return HostError::kInvalidParameter;
  }
  virtual HostError ReplaceFile(const Place& place, std::string_view bytes) = 0;
  virtual HostError Delete(const Place& place) = 0;
  // `to` lies below this root too.
  virtual HostError Rename(const Place& from, const Place& to) = 0;
  virtual HostError MakeDirectory(const Place& place) = 0;
  virtual HostError RemoveDirectory(const Place& place) = 0;
  // An exclusive lock on the directory of the place; *lock is a descriptor
  // the caller closes to release it.
  virtual HostError LockDirectory(const Place& place, int* lock) = 0;
  // An exclusive lock on a file, and whether a file is the user's own
  // (host.h, LockFile and CheckPrivate): the user's folders have them,
  // other roots say kInvalidParameter.
  virtual HostError LockFile(const Place& place, int waitSeconds, int* lock) {
    (void)place;
    (void)waitSeconds;
    (void)lock;
    return HostError::kInvalidParameter;
  }
  virtual HostError CheckPrivate(const Place& place) {
    (void)place;
    return HostError::kInvalidParameter;
  }

  // The file system: its kind and the bytes free for the user.
  virtual HostError Describe(FileSystemKind* kind, std::uint64_t* freeBytes) = 0;
  // The host path of the place; kAccessDenied where it has none (an image).
  virtual HostError HostPathOf(const Place& place, std::string* path) = 0;
  // The host path of a regular file to start as a program.
  virtual HostError ProgramPath(const Place& place, std::string* path) = 0;
  // Writes what was written below the root since the last Flush to disk.
  virtual HostError Flush() = 0;
};

}  // namespace varno

#endif  // VARNO_HOST_ROOT_H_
