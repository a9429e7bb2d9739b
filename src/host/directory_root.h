// A root that is a directory of the host's file system: a drive's
// directory, or a host directory the user named (on the command line, at a
// disk prompt). It is opened once and worked in through directory handles:
// every name below it is opened beneath the root's handle (open_beneath.h),
// so nothing a script or a disk names can lead out of it, and names are
// found case-blind through the directories' names read once
// (directory_tree.h). New files are created exclusively, under names nobody
// can plant a link at.

#ifndef VARNO_HOST_DIRECTORY_ROOT_H_
#define VARNO_HOST_DIRECTORY_ROOT_H_

#include <sys/stat.h>

#include <memory>
#include <random>
#include <string>
#include <unordered_map>

#include "host/directory_tree.h"
#include "host/name_folding.h"
#include "host/root.h"

namespace varno {

// A descriptor closed with the last of its holders.
struct SharedDescriptor {
  explicit SharedDescriptor(int descriptor) : fd(descriptor) {}
  ~SharedDescriptor();
  SharedDescriptor(const SharedDescriptor&) = delete;
  SharedDescriptor& operator=(const SharedDescriptor&) = delete;
  const int fd;
};

class DirectoryRoot final : public Root {
 public:
  // How the root's own path is opened: a drive's directory as the drive
  // map gives it; a directory the user named as the user's shell would
  // (links and all), a name the kernel does not find looked for case-blind
  // level by level.
  enum class Opening { kAsMapped, kAsTheUserNamedIt };

  // `names` draws the names of temporary files; `umask` is the process's.
  DirectoryRoot(std::string hostPath, Opening opening, const NameFolding& folding,
                unsigned umask, std::mt19937_64& names);
  ~DirectoryRoot() override;
  DirectoryRoot(const DirectoryRoot&) = delete;
  DirectoryRoot& operator=(const DirectoryRoot&) = delete;

  HostError Attach() override;
  void Forget() override;

  HostError Find(const std::vector<std::string>& names, bool lenient, Place* place) override;
  HostError Status(const Place& place, FileStatus3* info) override;
  bool IsDirectory(const Place& place) override;
  HostError Open(const Place& place, OpenMode mode, std::unique_ptr<RootFile>* file) override;
  HostError FindToRead(const Place& place, std::unique_ptr<DetachedFile>* file) override;
  HostError CreateTemporary(const Place& beside, std::unique_ptr<RootFile>* file,
                            std::string* name) override;
  HostError CreateUnnamed(const Place& beside, std::unique_ptr<RootFile>* file) override;
  HostError Publish(RootFile& file, const Place& place) override;
  HostError ReplaceFile(const Place& place, std::string_view bytes) override;
  HostError Delete(const Place& place) override;
  HostError Rename(const Place& from, const Place& to) override;
  HostError MakeDirectory(const Place& place) override;
  HostError RemoveDirectory(const Place& place) override;
  HostError LockDirectory(const Place& place, int* lock) override;
  HostError Describe(FileSystemKind* kind, std::uint64_t* freeBytes) override;
  HostError HostPathOf(const Place& place, std::string* path) override;
  HostError ProgramPath(const Place& place, std::string* path) override;
  HostError Flush() override;

 private:
  // The directory's descriptor of a place (the root's for a place at the
  // root), or -1 with errno set.
  int DirectoryFd(const Place& place) { return tree_->Open(place.directory); }
  // The status of what a place names, a link inside the root followed, a
  // link out of it reported as missing.
  HostError StatPlace(const Place& place, struct stat* st);
  HostError OpenPlace(const Place& place, int flags, int* fd);
  // A temporary's name drawn at random, and the attempts to find one that
  // is free.
  std::string TemporaryName();
  static constexpr int kTemporaryAttempts = 100;
  HostError CreateUnique(const Place& beside, int* fd, std::string* name);
  // Links the open file `fd` under a new temporary name beside `beside`.
  HostError LinkUnique(int fd, const Place& beside, std::string* name);
  // Whether files made without a name can be linked here by their
  // descriptor (asked of the kernel once, in the directory `dir`).
  bool LinksUnnamedFiles(int dir);
  std::string PathOf(const Place& place) const;
  std::unique_ptr<RootFile> FileOf(int fd, bool readOnly, const struct stat& status);

  std::string given_;     // the path as the drive map or the user gave it
  std::string hostPath_;  // the path opened; "/" for the host's root
  Opening opening_;
  const NameFolding& folding_;
  unsigned umask_;
  std::mt19937_64& names_;
  int fd_ = -1;  // open while the root is attached
  // fd_, shared with the files found to be read on other threads: it is
  // closed once the root and all of them have let go of it, so that none of
  // them is left with a number the process has since given to another file.
  std::shared_ptr<const SharedDescriptor> shared_;
  std::unique_ptr<DirectoryTree> tree_;
  bool written_ = false;  // written below since the last Flush
  // Whether the file system makes files without a name and lets them be
  // linked by their descriptor: unknown until the first is asked for.
  enum class Unnamed { kUntried, kWorks, kNone };
  Unnamed unnamed_ = Unnamed::kUntried;
  // Directories walked before, by their names as given (joined with
  // '\\'), to their real paths: a copy looks into the same few
  // directories again and again, and need not find their names level by
  // level each time. An entry holds while the tree still knows the
  // directory (one that is removed or renamed is known no more).
  std::unordered_map<std::string, std::string> walked_;
};

}  // namespace varno

#endif  // VARNO_HOST_DIRECTORY_ROOT_H_
