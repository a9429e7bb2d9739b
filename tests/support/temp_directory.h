// A fresh directory of the host for one test (or one run), removed with
// everything in it when it goes, read-only parts included.

#ifndef VARNO_TESTS_SUPPORT_TEMP_DIRECTORY_H_
#define VARNO_TESTS_SUPPORT_TEMP_DIRECTORY_H_

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/host_files.h"

namespace varno::testing {

class TempDirectory {
 public:
  // A directory named `prefix` and six random letters and digits, made in
  // `parent` with no access for others.
  explicit TempDirectory(
      const std::filesystem::path& parent = std::filesystem::temp_directory_path(),
      const std::string& prefix = "varno-test-") {
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      // Without its own directory a test would work in whatever is there.
      std::perror(("cannot make a temporary directory " + pattern).c_str());
      std::abort();
    }
    path_ = pattern;
  }
  ~TempDirectory() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    // Directories a test made read-only must not stop the removal. Links
    // are not followed: only what lies below this directory is touched.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(
             path_, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->symlink_status(ignored).type() == fs::file_type::directory) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      }
    }
    fs::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` below this directory ("a/b" for deeper down).
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Makes the directory `name` below this one, with its parents; returns its path.
  std::string Subdirectory(const std::string& name) const {
    std::string full = *this / name;
    std::filesystem::create_directories(full);
    return full;
  }
  // Writes the file `name` below this directory; returns its path.
  std::string Write(const std::string& name, const std::string& content) const {
    std::string full = *this / name;
    WriteHostFile(full, content);
    return full;
  }

 private:
  std::string path_;
};

}  // namespace varno::testing

#endif  // VARNO_TESTS_SUPPORT_TEMP_DIRECTORY_H_
