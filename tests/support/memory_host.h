// A host whose drives live in memory, for tests that need files but no
// real file system: each drive is a map from path to bytes, and every call
// that reaches a name is noted in `accesses` ("open D:\APP.INI", "replace
// D:\APP.INI"), so a test can say what was touched as well as what was
// written. Names are found whatever the case of their ASCII letters, as on
// the real host; ".." stops at a drive's root. Host paths, programs, links
// and user folders do not exist here.

#ifndef VARNO_TESTS_SUPPORT_MEMORY_HOST_H_
#define VARNO_TESTS_SUPPORT_MEMORY_HOST_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace varno::testing {

class MemoryHost : public Host {
 public:
  // Drive `letter` exists, with an empty root, on a file system of `kind`.
  void AddDrive(char letter, FileSystemKind kind = FileSystemKind::kHpfs);
  // Puts a file (its directories made as needed) or a directory in place;
  // neither is noted as an access.
  void AddFile(std::string_view path, std::string_view bytes, std::uint32_t attributes = 0);
  void AddDirectory(std::string_view path);
  // The bytes of the file at `path`, or null when there is none.
  const std::string* Contents(std::string_view path) const;
  bool Exists(std::string_view path) const;
  bool HasDirectory(std::string_view path) const;
  // The names directly in the directory `path`, sorted, their letters in
  // upper case (the case they were given in is not kept).
  std::vector<std::string> NamesIn(std::string_view directory) const;

  // What reached a name, in order: a verb and the path as resolved.
  std::vector<std::string> accesses;
  // The free space every drive reports.
  std::uint64_t freeBytes = 64u << 20;

  HostError Open(std::string_view path, OpenMode mode, int* handle) override;
  HostError Close(int handle) override;
  HostError Read(int handle, void* buffer, std::size_t count, std::size_t* done) override;
  HostError Write(int handle, const void* buffer, std::size_t count, std::size_t* done) override;
  HostError Seek(int handle, std::int64_t offset, SeekOrigin origin,
                 std::int64_t* position) override;
  HostError QueryInfo(int handle, FileStatus3* info) override;
  HostError SetInfo(int handle, const FileStatus3& info) override;
  HostError QueryPathInfo(std::string_view path, FileStatus3* info) override;
  HostError Delete(std::string_view path) override;
  HostError Rename(std::string_view from, std::string_view to) override;
  HostError CreateDirectory(std::string_view path) override;
  HostError RemoveDirectory(std::string_view path) override;
  HostError CreateTemporary(std::string_view path, int* handle, std::string* temporary) override;
  HostError ReplaceFile(std::string_view path, std::string_view bytes) override;
  HostError LockDirectoryOf(std::string_view path, int* lock) override;
  bool DriveExists(int drive) override;
  HostError DriveFileSystem(int drive, FileSystemKind* kind) override;
  HostError FreeSpace(int drive, std::uint64_t* bytes) override;
  HostError SetDefaultDrive(int drive) override;
  int DefaultDrive() override { return defaultDrive_; }
  HostError SetCurrentDirectory(std::string_view path) override;
  HostError CurrentDirectory(int drive, std::string* directory) override;
  HostError HostPath(std::string_view path, std::string* hostPath) override;
  HostError StartProgram(std::string_view path, std::string_view parameters) override;

 private:
  struct Node {
    bool directory = false;
    std::string bytes;
    FileStatus3 info;
  };
  struct OpenFile {
    std::string key;
    std::uint64_t position = 0;
    bool writable = false;
  };

  // The path as "X:\DIR\NAME" in the case it was given, and the key it is
  // kept under (its letters folded); false for a path that names no drive.
  bool Resolve(std::string_view path, std::string* shown, std::string* key) const;
  static std::string KeyOf(std::string_view shown);
  static std::string ParentOf(const std::string& key);
  Node* Find(const std::string& key);
  void Note(const char* verb, const std::string& shown) {
    accesses.push_back(std::string(verb) + " " + shown);
  }

  std::map<std::string, Node> nodes_;  // by key; each drive's root "X:\" too
  std::map<int, FileSystemKind> drives_;
  std::map<int, std::string> currentDirectory_;
  std::map<int, OpenFile> open_;
  int nextHandle_ = 3;
  int defaultDrive_ = 0;
  int temporaries_ = 0;
};

}  // namespace varno::testing

#endif  // VARNO_TESTS_SUPPORT_MEMORY_HOST_H_
