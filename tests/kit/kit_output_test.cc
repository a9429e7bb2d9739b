// varno-kit's outputs replace regular files only: a device node, a FIFO, a
// directory or a link at the output's name stays as it was, and the run
// fails with a message that says why. (As root, renaming over /dev/null
// would have replaced it by a regular file.)

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_directory.h"

namespace varno {
namespace {

using testing::ReadHostFile;
using testing::TempDirectory;

// Runs varno-kit with `args`; its exit code, and its standard error in *err.
int Kit(const TempDirectory& dir, const std::string& args, std::string* err) {
  const std::string log = dir / "stderr.log";
  const int status =
      std::system((std::string(VARNO_KIT_PATH) + " " + args + " >/dev/null 2>'" + log + "'").c_str());
  *err = ReadHostFile(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct stat Status(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

TEST(KitOutputTest, ReplacesRegularFilesOnly) {
  TempDirectory dir;
  const std::string plain = dir.Write("PLAIN.TXT", "some text to compress");
  const std::string packed = dir / "PACKED.TX$";
  const std::string target = dir.Write("TARGET.TXT", "a file elsewhere");
  ASSERT_EQ(std::system((std::string(VARNO_KIT_PATH) + " compress '" + plain + "' '" + packed +
                         "' >/dev/null")
                            .c_str()),
            0);

  struct Case {
    const char* name;
    const char* kind;
    std::function<bool(const std::string&)> make;
  } cases[] = {
      {"fifo", "a FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }},
      {"directory", "a directory", [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0; }},
      {"link", "a symbolic link",
       [&](const std::string& p) { return symlink(target.c_str(), p.c_str()) == 0; }},
      {"device", "a device",
       [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; }},
  };
  for (const Case& c : cases) {
    for (const char* command : {"compress", "expand"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + command);
      const std::string out = dir / (std::string(c.name) + "-" + command);
      if (!c.make(out)) {
        // Device nodes can be made by root only.
        ASSERT_STREQ(c.name, "device") << "cannot make the " << c.name;
        continue;
      }
      const struct stat before = Status(out);
      const std::string in = std::string(command) == "compress" ? plain : packed;
      std::string err;
      EXPECT_EQ(Kit(dir, std::string(command) + " '" + in + "' '" + out + "'", &err), 1);
      EXPECT_NE(err.find(std::string("is ") + c.kind + ", not a regular file"), std::string::npos)
          << err;
      const struct stat after = Status(out);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_rdev, before.st_rdev);
    }
  }
  EXPECT_EQ(ReadHostFile(plain), "some text to compress");
  EXPECT_EQ(ReadHostFile(target), "a file elsewhere");
}

// An output written whole (an image here) whose write fails says why, and
// leaves neither the file nor its temporary: a limit on file sizes makes
// the write of a 1440 KiB image fail part way.
TEST(KitOutputTest, AFailedWriteIsToldWithItsReason) {
  TempDirectory dir;
  dir.Write("tree/A.TXT", "a");
  const std::string image = dir / "A.IMG";
  const std::string log = dir / "stderr.log";
  const int status = std::system(("trap '' XFSZ; ulimit -f 100; exec " + std::string(VARNO_KIT_PATH) +
                                  " image '" + (dir / "tree") + "' '" + image + "' 2>'" + log + "'")
                                     .c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string err = ReadHostFile(log);
  EXPECT_NE(err.find("varno-kit image: cannot write '" + image + "': "), std::string::npos) << err;
  int left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().filename() != "tree" && entry.path().filename() != "stderr.log") ++left;
  }
  EXPECT_EQ(left, 0);
}

}  // namespace
}  // namespace varno
