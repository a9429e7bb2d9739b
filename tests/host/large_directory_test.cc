// A directory too large to keep the names of (a destination that many
// products share) is looked up name by name: the case forms media and
// scripts use are still found, a change made by anyone is seen at once,
// and what the host writes there lands as in a small directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/directory_tree.h"
#include "host/posix_host.h"
#include "support/host_files.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::WriteHostFile;

class LargeDirectoryTest : public ::testing::Test {
 protected:
  LargeDirectoryTest() {
    fs::create_directories(dir_ / "c/BIG");
    fs::create_directories(dir_ / "c/SMALL");
    for (std::size_t i = 0; i <= DirectoryTree::kListedNames; ++i) {
      WriteHostFile(dir_ / ("c/BIG/F" + std::to_string(i) + ".DAT"), "");
    }
    for (const char* folder : {"BIG", "SMALL"}) {
      for (const char* name : {"README.TXT", "lower.txt", "MiXed.Txt", "BOTH.TXT", "both.txt"}) {
        WriteHostFile(dir_ / ("c/" + std::string(folder) + "/" + name), name);
      }
    }
    DriveMap drives;
    drives.Set(3, dir_ / "c");
    host_ = std::make_unique<PosixHost>(drives);
  }
  // The content of what `path` finds (each file holds its own name), or
  // "" when it finds nothing.
  std::string Found(const std::string& path) {
    int handle = -1;
    if (host_->Open(path, OpenMode::kReadOnly, &handle) != HostError::kNone) return "";
    char bytes[64];
    std::size_t got = 0;
    host_->Read(handle, bytes, sizeof bytes, &got);
    host_->Close(handle);
    return std::string(bytes, got);
  }

  testing::TempDirectory dir_;
  std::unique_ptr<PosixHost> host_;
};

TEST_F(LargeDirectoryTest, FindsTheCaseFormsMediaUseAndSeesChangesAtOnce) {
  const struct {
    const char* name;
    const char* small;  // what it finds in a directory that is listed
    const char* large;  // in one that is too large to list
  } rows[] = {
      {"README.TXT", "README.TXT", "README.TXT"},
      {"readme.txt", "README.TXT", "README.TXT"},  // its upper-case form
      {"LOWER.TXT", "lower.txt", "lower.txt"},     // its lower-case form
      {"mixed.txt", "MiXed.Txt", ""},              // another mix of cases: only a listing finds it
      {"both.txt", "both.txt", "both.txt"},        // the exact name first
      {"Both.Txt", "BOTH.TXT", "BOTH.TXT"},        // else the smaller
      {"..", "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Found(std::string("C:\\SMALL\\") + row.name), row.small);
    EXPECT_EQ(Found(std::string("C:\\BIG\\") + row.name), row.large);
  }
  // Someone else's changes, after the directory was looked into.
  WriteHostFile(dir_ / "c/BIG/THEIRS.TXT", "THEIRS.TXT");
  fs::remove(dir_ / "c/BIG/README.TXT");
  EXPECT_EQ(Found("C:\\BIG\\theirs.txt"), "THEIRS.TXT");
  EXPECT_EQ(Found("C:\\BIG\\readme.txt"), "");
}

TEST_F(LargeDirectoryTest, WritesLandAsInASmallDirectory) {
  // A new file through a temporary renamed over its name, then replaced
  // the same way under another case of the name; and a deletion.
  for (const char* name : {"C:\\BIG\\NEW.DAT", "C:\\BIG\\new.dat"}) {
    int handle = -1;
    std::string temporary;
    ASSERT_EQ(host_->CreateTemporary(name, &handle, &temporary), HostError::kNone);
    std::size_t done = 0;
    host_->Write(handle, name, std::string_view(name).size(), &done);
    host_->Close(handle);
    ASSERT_EQ(host_->Rename(temporary, name), HostError::kNone) << name;
  }
  EXPECT_EQ(ReadHostFile(dir_ / "c/BIG/NEW.DAT"), "C:\\BIG\\new.dat");
  EXPECT_FALSE(fs::exists(dir_ / "c/BIG/new.dat"));
  EXPECT_EQ(host_->Delete("C:\\BIG\\lower.TXT"), HostError::kNone);
  EXPECT_FALSE(fs::exists(dir_ / "c/BIG/lower.txt"));
  EXPECT_EQ(host_->Delete("C:\\BIG\\lower.txt"), HostError::kFileNotFound);
  // A directory grown large through the host's own writes is looked up
  // name by name from then on.
  for (std::size_t i = 0; i <= DirectoryTree::kListedNames; ++i) {
    int handle = -1;
    std::string temporary;
    ASSERT_EQ(host_->CreateTemporary("C:\\SMALL\\X.DAT", &handle, &temporary), HostError::kNone);
    host_->Close(handle);
  }
  EXPECT_EQ(Found("C:\\SMALL\\readme.txt"), "README.TXT");
  EXPECT_EQ(Found("C:\\SMALL\\mixed.txt"), "");
}

}  // namespace
}  // namespace varno
