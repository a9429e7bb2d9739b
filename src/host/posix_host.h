// The host layer on Linux and other POSIX systems. Drives are directories
// (drive_map.h), each opened once and worked in through directory handles:
// every name below a drive is opened beneath the drive's handle
// (open_beneath.h), so nothing a script or a disk names can lead out of it.
// Names are found case-blind through the directories' names read once
// (directory_tree.h). The system's paths are in the script's code page;
// the host's names are UTF-8, converted here. Files are file descriptors; new files are created
// exclusively, under names nobody can plant a link at.

#ifndef VARNO_HOST_POSIX_HOST_H_
#define VARNO_HOST_POSIX_HOST_H_

#include <sys/stat.h>

#include <array>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/directory_tree.h"
#include "host/dos_path.h"
#include "host/drive_map.h"
#include "host/host.h"
#include "host/image_drive.h"
#include "host/name_folding.h"
#include "text/code_page.h"

namespace varno {

// The one place where errno values become HostErrors.
HostError HostErrorFromErrno(int error);
// A host file's status as the system's standard information.
void FillStatus(const struct stat& st, FileStatus3* info);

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
  void SetCodePage(const CodePage& codePage) { codePage_ = &codePage; }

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
  bool IsDirectory(std::string_view path) override;
  bool NameExists(std::string_view path) override;
  HostError Delete(std::string_view path) override;
  HostError Rename(std::string_view from, std::string_view to) override;
  HostError CreateDirectory(std::string_view path) override;
  HostError RemoveDirectory(std::string_view path) override;
  HostError CreateTemporary(std::string_view path, int* handle, std::string* temporary) override;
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
  // A directory below which every name stays: a drive's, or a host
  // directory the user named; or a disk image standing for one.
  struct Root {
    std::string hostPath;  // as the user or the drive map gives it; "/" for the host's root
    bool isImage = false;  // hostPath is a disk image, read through `image`
    int fd = -1;           // open while it is used; -1 after ForgetMedia
    std::unique_ptr<DirectoryTree> tree;
    std::unique_ptr<ImageDrive> image;  // open while it is used
    bool written = false;  // written below since the last Flush
    // Directories walked before, by their names as given (joined with
    // '\\'), to their real paths: a copy looks into the same few
    // directories again and again, and need not find their names level by
    // level each time. An entry holds while the tree still knows the
    // directory (one that is removed or renamed is known no more).
    std::unordered_map<std::string, std::string> walked;
  };

  // Where a path leads: a root, the real path of its directory below the
  // root, and its last name.
  struct Place {
    Root* root = nullptr;
    int drive = 0;          // 0 for a host directory's root
    std::string directory;  // below the root, '/'-joined, real case
    std::string name;       // the last name: its real case when it exists; empty for the root
    bool exists = false;    // a name of that name (any case) is in the directory
    bool missingParent = false;  // (lenient lookups only) a directory on the way is missing
    ImageEntry entry;       // on an image: what the place names, when it exists
    std::string Relative() const;  // directory and name joined
  };

  // A file opened on a disk image: handles from kFirstImageHandle on.
  struct ImageFile {
    Root* root = nullptr;
    ImageEntry entry;
    std::uint64_t position = 0;
  };
  static constexpr int kFirstImageHandle = 1 << 24;
  ImageFile* ImageFileOf(int handle);

  struct OpenFile {
    Root* root = nullptr;
    bool readOnly = false;
    struct stat status {};  // as opened (read-only files: what QueryInfo reports)
    mode_t mode = 0;        // its permission bits, as far as the host has set them
    std::uint64_t unstarted = 0;  // bytes written since their writing to the disk was started
  };
  // Starts writing a file's new bytes to the disk once enough are waiting.
  static void StartWriteback(int handle, OpenFile& file, std::size_t added);

  HostError OpenRoot(Root& root);
  HostError DriveRoot(int drive, Root** root);
  HostError HostRoot(std::string_view userDirectory, Root** root);
  // Resolves `path`; with `lenient`, directories that are missing on the
  // way are taken as given (missingParent) instead of failing.
  HostError Locate(std::string_view path, Place* place, bool lenient = false);
  HostError Walk(Root& root, const std::vector<std::string>& names, Place* place, bool lenient);
  // The directory's descriptor of a place (its root for a place at the root).
  int DirectoryFd(const Place& place);
  // The status of what a place names, a link inside the drive followed, a
  // link out of it reported as missing.
  HostError StatPlace(const Place& place, struct stat* st);
  HostError OpenPlace(const Place& place, int flags, int* fd);
  HostError CreateUnique(const Place& beside, int* fd, std::string* name);
  std::string HostPathOf(const Place& place) const;
  bool IsOpen(int handle) const { return openFiles_.count(handle) != 0; }

  // --- The user's folders (user_folders.cc): every operation on a path
  // below one goes to its own function here, which follows no link.
  struct UserPlace {
    Root* root = nullptr;
    std::string directory;  // below the folder, '/'-joined, exact
    std::string name;       // the last name; empty for the folder itself
  };
  bool InUserFolder(std::string_view path) const;
  HostError LocateInUserFolder(std::string_view path, UserPlace* place);
  // The place's directory, opened with no link followed; the caller closes it.
  HostError OpenUserPlaceDirectory(const UserPlace& place, int* fd);
  HostError UserStat(const UserPlace& place, struct stat* st);
  HostError UserOpen(std::string_view path, OpenMode mode, int* handle);
  HostError UserQueryPathInfo(std::string_view path, FileStatus3* info);
  HostError UserDelete(std::string_view path);
  HostError UserRemoveDirectory(std::string_view path);
  HostError UserRename(std::string_view from, std::string_view to);
  HostError UserCreateDirectory(std::string_view path);
  HostError UserReplaceFile(std::string_view path, std::string_view bytes);
  HostError UserHostPath(std::string_view path, std::string* hostPath);
  std::map<std::string, std::unique_ptr<Root>> userFolders_;  // by the folder's path

  DriveMap drives_;
  NameFolding folding_;
  const CodePage* codePage_ = &CodePage::Default();
  std::array<std::unique_ptr<Root>, 26> driveRoots_;
  std::map<std::string, std::unique_ptr<Root>> hostRoots_;
  int currentDrive_ = 3;     // 0: the start directory stands for it
  std::string startDirectory_;  // a host directory in no drive, while current
  std::array<std::vector<std::string>, 26> currentDirectories_;
  unsigned processUmask_ = 022;
  std::unordered_map<int, OpenFile> openFiles_;  // descriptors that Open gave out
  std::unordered_map<int, ImageFile> imageFiles_;
  int nextImageHandle_ = kFirstImageHandle;
  std::vector<int> locks_;
  std::mt19937_64 names_;  // temporary names, seeded from the system's entropy
};

}  // namespace varno

#endif  // VARNO_HOST_POSIX_HOST_H_
