// Installations that run at the same time and add entries to one profile:
// each holds the profile's lock from its read to its last write, so no
// entry of one is lost to the write of another.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "host/posix_host.h"
#include "stores/profile_store.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

using testing::ReadHostFile;
using testing::TempDirectory;

TEST(ProfileLockTest, ConcurrentWritersKeepEveryEntry) {
  constexpr int kWriters = 8;
  constexpr int kEntries = 100;
  TempDirectory dir;
  dir.Write("c/SHARED.INI", "; shared by everyone\n");
  DriveMap drives;
  drives.Set(3, dir / "c");

  pid_t children[kWriters];
  for (int writer = 0; writer < kWriters; ++writer) {
    children[writer] = fork();
    ASSERT_GE(children[writer], 0);
    if (children[writer] == 0) {
      // The child writes its entries as one installation would, and says by
      // its exit status whether every write was stored.
      PosixHost host(drives);
      std::unique_ptr<Profile> profile;
      bool ok = Profile::Open(host, "C:\\SHARED.INI", &profile).ok();
      for (int entry = 0; ok && entry < kEntries; ++entry) {
        ok = profile->WriteString("Shared", "w" + std::to_string(writer) + "e" +
                                                std::to_string(entry),
                                  "1");
      }
      _exit(ok ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  IniText text(ReadHostFile(dir / "c/SHARED.INI"));
  int present = 0;
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int entry = 0; entry < kEntries; ++entry) {
      present += text.HasData("Shared", "w" + std::to_string(writer) + "e" + std::to_string(entry));
    }
  }
  EXPECT_EQ(present, kWriters * kEntries);
  EXPECT_EQ(ReadHostFile(dir / "c/SHARED.INI").rfind("; shared by everyone\n", 0), 0u);
}

}  // namespace
}  // namespace varno
