// varno-kit build and new: a product of three components on two disks made
// from a tree and a manifest, byte for byte the same each time, clean under
// check --strict as folders and as images; the settings and names a
// manifest can get wrong, each refused with its reason; and the skeleton
// of new, clean as it comes.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kit/run_kit.h"
#include "script/script_scrambler.h"
#include "support/run_program.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::ReadHostFile;
using testing::TempDirectory;

// The standard fixes the sequence mt19937 gives for a seed, so the same seed brings the same bytes
// on each run; the cast keeps the low eight bits of a draw.
std::string Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Three components (the program, its sounds, its examples) that need two
// 360 KiB disks: the sounds do not compress.
constexpr char kManifest[] =
    "; the build's settings\n"
    "files: tree\n"
    "disk: 360\n"
    "disk-label: Test Disk %d\n"
    "volume-label: TEST%d\n"
    "compress: smaller\n"
    "scramble: yes\n"
    "[setup]\n"
    "PACKAGENAME,\"Test 1.0\"\nCAPTIONNAME,Test\nAPPNAME,Test\nRELEASESTRING,1.0\nCOPYRIGHTSTR,\"(c) us\"\n"
    "[disks]\n"
    "[directories]\n"
    "0,C:\\TEST\n"
    "SND,\\SOUNDS\n"
    "[apps]\n"
    ",\"RCI1\",\"0\",\"\",\"TEST.EXE\",\"Test\",\"Program\",\"The program.\",\n"
    ",\"R\",\"0\",\"\",\"QVFOLD.ICO\",\"\",\"\",\"\",\n"
    ",\"R\",\"0\",\"\",\"README.TXT\",\"\",\"\",\"\",   ; compressed: it shrinks\n"
    ",\"D1\",\"0SND\",\"SOUNDS\",\"ONE.SND\",\"\",\"Sounds\",\"Noises.\",\n"
    ",\"\",\"0SND\",\"SOUNDS\",\"TWO.SND\",\"\",\"\",\"\",\n"
    ",\"D\",\"0\",\"\",\"EXAMPLE.TXT\",\"\",\"Examples\",\"Examples.\",\n"
    "[progman]\n"
    "1,Test\n"
    "[exec]\n"
    "%0%\\TEST.EXE\n";

// The manifest stands beside tree/, the folder its "files:" setting names. The two sounds decide
// the split: 200 KiB each make 400 KiB, more than a 360 KiB disk holds, so TWO.SND falls to the
// second disk. The names and sizes expected by the build test rest on these contents.
void LayTree(const TempDirectory& dir) {
  dir.Write("tree/TEST.EXE", std::string(5000, 'x'));
  dir.Write("tree/QVFOLD.ICO", Noise(300, 1));
  dir.Write("tree/README.TXT", std::string(4000, 'r'));
  dir.Write("tree/SOUNDS/ONE.SND", Noise(200 * 1024, 2));
  dir.Write("tree/SOUNDS/TWO.SND", Noise(200 * 1024, 3));
  dir.Write("tree/EXAMPLE.TXT", "an example\r\n");
  dir.Write("product.manifest", kManifest);
}

std::vector<std::string> FilesBelow(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    files.push_back(fs::relative(item.path(), root).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(KitBuild, MakesTheSameCleanProductEveryTime) {
  TempDirectory dir;
  LayTree(dir);
  ASSERT_EQ(Kit(dir, {"build", dir / "product.manifest", dir / "first"}).exit, 0);
  ASSERT_EQ(Kit(dir, {"build", dir / "product.manifest", dir / "second"}).exit, 0);
  const std::vector<std::string> files = FilesBelow(dir / "first");
  EXPECT_EQ(files, FilesBelow(dir / "second"));
  // A $ in place of the last letter marks a compressed file. Under "compress: smaller" only the
  // two long runs of one letter change; the icon, the sounds and the 12 bytes of EXAMPLE.TXT keep
  // their names.
  EXPECT_EQ(files, (std::vector<std::string>{"disk1", "disk1.img", "disk1/QVFOLD.ICO", "disk1/README.TX$",
                                             "disk1/SOUNDS", "disk1/SOUNDS/ONE.SND", "disk1/TEST.EX$",
                                             "disk1/VEVEDA2.INF", "disk2", "disk2.img", "disk2/EXAMPLE.TXT",
                                             "disk2/SOUNDS", "disk2/SOUNDS/TWO.SND"}));
  for (const std::string& f : files) {
    // The list holds directories too, which have no bytes to compare; the images are regular files
    // and are compared.
    if (fs::is_regular_file(dir / ("first/" + f))) {
      EXPECT_EQ(ReadHostFile(dir / ("first/" + f)), ReadHostFile(dir / ("second/" + f))) << f;
    }
  }
  // The script: scrambled, its disks written, every entry's disk, size and
  // C filled in, the settings gone.
  UnscrambleResult script;
  ASSERT_TRUE(UnscrambleScript(ReadHostFile(dir / "first/disk1/VEVEDA2.INF"), script));
  EXPECT_EQ(script.plain.find("files:"), std::string::npos);
  // The manifest's [disks] section is empty: both lines come from the build, with the %d of
  // disk-label replaced by the disk's number.
  EXPECT_NE(script.plain.find("[disks]\n1,\"A:\\\",\"Test Disk 1\"\n2,\"A:\\\",\"Test Disk 2\"\n"), std::string::npos)
      << script.plain;
  // R has become RC, and the size is in KiB, rounded up: 4000 bytes make 4. File entries count
  // disks from 0 while [disks] counts from 1, so the first disk is 0 here. The ';' shows that the
  // line's comment is kept.
  EXPECT_NE(script.plain.find("0,RC,\"0\",\"\",\"README.TXT\",\"\",\"\",\"\",4   ;"), std::string::npos)
      << script.plain;
  // TWO.SND lies on disk2, which is 1 when counted from 0; its 204800 bytes are 200 KiB.
  EXPECT_NE(script.plain.find("1,\"\",\"0SND\",\"SOUNDS\",\"TWO.SND\",\"\",\"\",\"\",200\n"), std::string::npos);

  for (const char* first : {"first/disk1", "first/disk1.img"}) {
    SCOPED_TRACE(first);
    const ProgramResult r = Kit(dir, {"check", dir / first, "--strict"});
    EXPECT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Built again over its own output, and only over that.
  EXPECT_EQ(Kit(dir, {"build", dir / "product.manifest", dir / "first"}).exit, 0);
  // One file that the build did not make turns the command that has just passed into a failure.
  dir.Write("first/NOTES.TXT", "mine");
  EXPECT_EQ(Kit(dir, {"build", dir / "product.manifest", dir / "first"}).exit, 1);
  EXPECT_EQ(ReadHostFile(dir / "first/NOTES.TXT"), "mine");
}

TEST(KitBuild, RefusesAManifestItCannotBuild) {
  const std::string manifest = kManifest;
  // Replaces the first occurrence of `from`, which must occur in kManifest: otherwise find gives
  // npos and replace throws std::out_of_range.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string text = manifest;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const struct {
    const char* name;
    std::string manifest;
    const char* error;
  } cases[] = {
      {"an unknown setting", with("scramble: yes", "scrambled: yes"), "no setting is called 'scrambled'"},
      {"a disk size that is no floppy's", with("disk: 360", "disk: 400"), "disk is 160, 180,"},
      {"a file missing from the tree", with("EXAMPLE.TXT", "MISSING.TXT"), "'MISSING.TXT' is not in"},
      {"a path out of the tree", with("\"SOUNDS\",\"ONE.SND\"", "\"..\\tree\\SOUNDS\",\"ONE.SND\""),
       "'..' in a source path"},
      {"no [disks] header", with("[disks]\n", ""), "no [disks] header"},
      {"a name no floppy holds", with("EXAMPLE.TXT", "EXAMPLES.TEXT"), "no 8.3 name"},
      {"a file larger than a disk", with("disk: 360", "disk: 160"), "does not fit an empty disk"},
      {"a link out of the tree", with("EXAMPLE.TXT", "LINK.TXT"), "'LINK.TXT' is not in"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory dir;
    LayTree(dir);
    // This file is really in the tree, so its case fails for the four-letter extension and not for
    // a missing file.
    dir.Write("tree/EXAMPLES.TEXT", "long name");
    // The link's target exists, but outside tree/, so the refusal is not that of a dangling link.
    fs::create_symlink(dir.Write("outside/SECRET.TXT", "not the product's"), dir / "tree/LINK.TXT");
    dir.Write("product.manifest", c.manifest);
    const ProgramResult r = Kit(dir, {"build", dir / "product.manifest", dir / "out"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out/disk1/VEVEDA2.INF"));
  }
}

TEST(KitNew, MakesASkeletonThatChecksClean) {
  TempDirectory dir;
  ASSERT_EQ(Kit(dir, {"new", dir / "product"}).exit, 0);
  for (const char* first : {"product/dist/disk1", "product/dist/disk1.img"}) {
    SCOPED_TRACE(first);
    const ProgramResult r = Kit(dir, {"check", dir / first, "--strict"});
    EXPECT_EQ(r.exit, 0) << r.out << r.err;
  }
  // new has already filled dist, so this build must pass as a rebuild over the kit's own output.
  EXPECT_EQ(Kit(dir, {"build", dir / "product/product.manifest", dir / "product/dist"}).exit, 0);
  EXPECT_EQ(Kit(dir, {"new", dir / "product"}).exit, 1);  // never among existing files
}

}  // namespace
}  // namespace varno
