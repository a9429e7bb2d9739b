// One of the user's own folders as a root (host.h, AddUserFolder): the
// records' state directory and the directories the desktop store writes
// to. Unlike a drive, nothing below such a folder is found case-blind or
// through a link, even one that stays inside: every directory on the way
// is opened with no link followed, and the last name is looked at, opened
// and removed without following one. New files are created exclusively
// and privately, and FIFOs are refused without blocking. A record that
// names a file there, or a planted link in ~/.local/share, then leads
// nowhere but where it says.

#ifndef VARNO_HOST_USER_FOLDER_ROOT_H_
#define VARNO_HOST_USER_FOLDER_ROOT_H_

#include <sys/stat.h>

#include <memory>
#include <random>
#include <string>

#include "host/root.h"

namespace varno {

class UserFolderRoot final : public Root {
 public:
  // Opens the folder (an absolute host path), first making it and its
  // missing parents (mode 0700) with `create`.
  static HostError Make(const std::string& folder, bool create, unsigned umask,
                        std::mt19937_64& names, std::unique_ptr<UserFolderRoot>* root);
  ~UserFolderRoot() override;
  UserFolderRoot(const UserFolderRoot&) = delete;
  UserFolderRoot& operator=(const UserFolderRoot&) = delete;

  // The folder stays open while the host lives: it holds no media.
  HostError Attach() override { return HostError::kNone; }
  void Forget() override {}

  HostError Find(const std::vector<std::string>& names, bool lenient, Place* place) override;
  HostError Status(const Place& place, FileStatus3* info) override;
  bool IsDirectory(const Place& place) override;
  bool NameExists(const Place& place) override;
  HostError ListDirectory(const Place& place, std::vector<std::string>* names) override;
  HostError Open(const Place& place, OpenMode mode, std::unique_ptr<RootFile>* file) override;
  // Files here are written whole through ReplaceFile alone.
  HostError CreateTemporary(const Place&, std::unique_ptr<RootFile>*, std::string*) override {
    return HostError::kInvalidParameter;
  }
  HostError ReplaceFile(const Place& place, std::string_view bytes) override;
  HostError Delete(const Place& place) override;
  HostError Rename(const Place& from, const Place& to) override;
  HostError MakeDirectory(const Place& place) override;
  HostError RemoveDirectory(const Place& place) override;
  // A file here is locked with LockFile.
  HostError LockDirectory(const Place&, int*) override { return HostError::kInvalidParameter; }
  HostError LockFile(const Place& place, int waitSeconds, int* lock) override;
  HostError CheckPrivate(const Place& place) override;
  HostError Describe(FileSystemKind* kind, std::uint64_t* freeBytes) override;
  HostError HostPathOf(const Place& place, std::string* path) override;
  HostError ProgramPath(const Place& place, std::string* path) override;
  HostError Flush() override;

 private:
  UserFolderRoot(std::string folder, int fd, unsigned umask, std::mt19937_64& names)
      : folder_(std::move(folder)), fd_(fd), umask_(umask), names_(names) {}

  // The place's directory, opened with no link followed; the caller closes it.
  HostError OpenDirectory(const Place& place, int* fd);
  // The status of what the place names, a link not followed (kLinkLeavesDrive).
  HostError StatPlace(const Place& place, struct stat* st);

  std::string folder_;
  int fd_;
  unsigned umask_;
  std::mt19937_64& names_;
  bool written_ = false;
};

}  // namespace varno

#endif  // VARNO_HOST_USER_FOLDER_ROOT_H_
