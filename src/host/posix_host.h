// The host layer on Linux and other POSIX systems. It keeps the drive map
// (drive_map.h), the current drive and directories, and the table of open
// files, and turns the system's paths into places below a root: every file
// system it works in, a drive's directory, a host directory the user
// named, a disk image or one of the user's own folders, sits behind the
// one interface of root.h, which keeps every name below it. The system's
// paths are in the script's code page; the host's names are UTF-8,
// converted here.

#ifndef VARNO_HOST_POSIX_HOST_H_
#define VARNO_HOST_POSIX_HOST_H_

#include <array>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/dos_path.h"
#include "host/drive_map.h"
#include "host/host.h"
#include "host/name_folding.h"
#include "host/posix_calls.h"
#include "host/root.h"
#include "text/code_page.h"

namespace varno {

class PosixHost : public Host {
 public:
  // The current drive starts as C:, every current directory as the root.
  // Temporary names are drawn from the system's entropy, or from
  // `temporaryNameSeed` when it is not 0 (tests that must know the names).
  explicit PosixHost(DriveMap drives, std::uint64_t temporaryNameSeed = 0);
  ~PosixHost() override;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  // The code page of the system's text (the default code page until set):
  // the names in paths, and the parameters of a program started, become
  // the host's UTF-8 through it. Set it before the first call.
  void SetCodePage(const CodePage& codePage) {
    Changed();
    codePage_ = &codePage;
  }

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
  HostError FindToRead(std::string_view path, std::unique_ptr<DetachedFile>* file) override;
  HostError DetachWriting(int handle, std::unique_ptr<DetachedWriter>* writer) override;
  HostError QueryPathInfo(std::string_view path, FileStatus3* info) override;
  bool IsDirectory(std::string_view path) override;
  bool NameExists(std::string_view path) override;
  HostError Delete(std::string_view path) override;
  HostError Rename(std::string_view from, std::string_view to) override;
  HostError CreateDirectory(std::string_view path) override;
  HostError RemoveDirectory(std::string_view path) override;
  HostError CreateTemporary(std::string_view path, int* handle, std::string* temporary) override;
  HostError CreateUnnamed(std::string_view path, int* handle) override;
  HostError Publish(int handle, std::string_view path) override;
  HostError ReplaceFile(std::string_view path, std::string_view bytes) override;
  HostError LockDirectoryOf(std::string_view path, int* lock) override;
  void Unlock(int lock) override;
  HostError Flush() override;
  void ForgetMedia() override;
  bool DriveExists(int drive) override;
  HostError DriveFileSystem(int drive, FileSystemKind* kind) override;
  HostError FreeSpace(int drive, std::uint64_t* bytes) override;
  HostError SetDefaultDrive(int drive) override;
  int DefaultDrive() override;
  HostError SetCurrentDirectory(std::string_view path) override;
  HostError CurrentDirectory(int drive, std::string* directory) override;
  HostError SetStartDirectory(std::string_view hostDirectory) override;
  HostError HostPath(std::string_view path, std::string* host_path) override;
  HostError StartProgram(std::string_view path, std::string_view parameters) override;
  HostError AddUserFolder(std::string_view folder, bool create) override;
  HostError ListDirectory(std::string_view path, std::vector<std::string>* names) override;
  HostError CheckPrivate(std::string_view path) override;
  HostError LockFile(std::string_view path, int waitSeconds, int* lock) override;

 private:
  HostError DriveRoot(int drive, Root** root);
  HostError HostRoot(std::string_view userDirectory, Root** root);
  bool InUserFolder(std::string_view path) const;
  // Resolves `path`; with `lenient`, directories that are missing on the
  // way are taken as given (missingParent) instead of failing.
  HostError Locate(std::string_view path, Place* place, bool lenient = false);
  HostError LocateInUserFolder(std::string_view path, Place* place);
  // Forgets the place found last: after every call that may change a name,
  // or what a path means (once the call has looked its own paths up).
  void Changed() { lastValid_ = false; }
  struct ChangeScope {
    explicit ChangeScope(PosixHost& host, bool changes = true) : host(host), changes(changes) {}
    ~ChangeScope() {
      if (changes) host.Changed();
    }
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;
    PosixHost& host;
    bool changes;
  };
  // A handle for a file a root opened: its descriptor, where it has one.
  int Adopt(std::unique_ptr<RootFile> file);
  RootFile* FileOf(int handle);

  std::mt19937_64 names_;  // temporary names, seeded from the system's entropy
  unsigned processUmask_ = 022;
  DriveMap drives_;
  NameFolding folding_;
  const CodePage* codePage_ = &CodePage::Default();
  std::array<std::unique_ptr<Root>, 26> driveRoots_;
  std::map<std::string, std::unique_ptr<Root>> hostRoots_;    // by the path the user gave
  std::map<std::string, std::unique_ptr<Root>> userFolders_;  // by the folder's path
  int currentDrive_ = 3;     // 0: the start directory stands for it
  std::string startDirectory_;  // a host directory in no drive, while current
  std::array<std::vector<std::string>, 26> currentDirectories_;
  // The files Open gave out, by handle; a file without a descriptor (on
  // an image) gets a number from kFirstHandleWithoutDescriptor on.
  static constexpr int kFirstHandleWithoutDescriptor = 1 << 24;
  std::unordered_map<int, std::unique_ptr<RootFile>> files_;
  int nextHandle_ = kFirstHandleWithoutDescriptor;
  // The files CreateUnnamed gave out that have no name yet, with the root
  // each was made on.
  std::unordered_map<int, Root*> unnamed_;
  // The place the last lookup found, while its root's answer holds
  // (Place::lasting) and the host has changed nothing since: the copy of
  // one file names its destination five times in a row.
  bool lastValid_ = false;
  std::string lastPath_;
  Place lastPlace_;
  std::vector<int> locks_;
};

}  // namespace varno

#endif  // VARNO_HOST_POSIX_HOST_H_
