/*
 * Builds ISO images in memory with BuildIsoImage and checks them from three sides: read back
 * through OpenIsoVolume, refused when a name, the depth or the label breaks a rule, and listed by
 * the isoinfo program. The round trip and the listing share SampleTree and compare maps keyed by
 * path, so a missing, extra or misplaced entry fails as a difference between whole trees. Flatten
 * gives the expected map in both, with directory paths ending in a slash.
 */
#include "images/iso_image_writer.h"

#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "images/iso_volume.h"
#include "support/host_files.h"
#include "support/image_tree.h"
#include "support/run_program.h"
#include "support/temp_directory.h"
#include "writer_tree.h"

namespace varno {
namespace {

using testing::Noise;
using testing::TempDirectory;
using testing::Dir;
using testing::File;
using testing::Flatten;
using testing::kSomeTime;

constexpr std::size_t kSector = 2048;

// The layouts that go wrong most easily: an empty file (no extent), one of
// exactly a sector and one of several, a name without an extension,
// directories nested to the deepest level, and a directory whose records
// take more than a sector.
std::vector<FatImageFile> SampleTree() {
  // A record takes 33 bytes plus its name, at least 42 here, so 90 of them need 3780 bytes or more
  // and spill past one 2048-byte sector.
  std::vector<FatImageFile> many;
  for (int i = 0; i < 90; ++i) many.push_back(File("FILE" + std::to_string(i) + ".TXT", "file " + std::to_string(i)));
  return {
      File("EMPTY.TXT", ""),
      File("ONE.BIN", Noise(kSector, 1), kSomeTime + 3600),
      File("SEVERAL.BIN", Noise(5 * kSector + 7, 2)),
      File("NOEXT", "no extension"),
      Dir("SUB", {File("A.TXT", "in a subdirectory\n"),
                  Dir("L3", {Dir("L4", {Dir("L5", {Dir("L6", {Dir("L7", {Dir("L8", {File("DEEP.DAT", "deep")})})})})})})}),
      Dir("MANY", std::move(many)),
      Dir("EMPTYDIR", {}),
  };
}

TEST(IsoImageWriterTest, RoundTripsATreeThroughTheReader) {
  const std::vector<FatImageFile> tree = SampleTree();
  std::string image;
  const Problem built = BuildIsoImage(tree, {"Product 1"}, &image);
  ASSERT_TRUE(built.ok()) << built.message();
  ASSERT_EQ(image.size() % kSector, 0u);

  std::unique_ptr<ImageVolume> volume;
  const Problem opened = OpenIsoVolume(ImageSourceFromMemory(image.data(), image.size()), &volume);
  ASSERT_TRUE(opened.ok()) << opened.message();
  std::map<std::string, std::string> read, expected;
  std::map<std::string, std::time_t> times;
  CollectTree(*volume, volume->Root(), "", &read, &times);
  Flatten(tree, "", &expected);
  EXPECT_EQ(read, expected);
  // This file alone is dated an hour later, so one time stamped on the whole tree would fail here.
  EXPECT_EQ(times["ONE.BIN"], kSomeTime + 3600);
  EXPECT_EQ(times["SUB/A.TXT"], kSomeTime);
  // Sector 16 holds the primary volume descriptor, with the label in 32 bytes from byte 40. It
  // comes out in capitals and padded: 9 characters and 23 spaces.
  EXPECT_EQ(image.substr(16 * kSector + 40, 32), "PRODUCT 1" + std::string(23, ' '));

  // The same tree again gives the same bytes.
  std::string again;
  ASSERT_TRUE(BuildIsoImage(SampleTree(), {"Product 1"}, &again).ok());
  EXPECT_TRUE(again == image);
}

TEST(IsoImageWriterTest, RefusesWhatACdCannotHold) {
  // The root counts as level 1, so L9 is the ninth level, one deeper than L8 in SampleTree. A
  // label of 33 characters is one more than its field holds.
  const struct {
    const char* what;
    std::vector<FatImageFile> tree;
    std::string label;
  } cases[] = {
      {"a long name", {File("TOOLONGNAME.TXT", "")}, ""},
      {"a long extension", {File("A.TEXT", "")}, ""},
      {"a lower-case name", {File("a.txt", "")}, ""},
      {"a separator", {File("A;1", "")}, ""},
      {"a dot in a directory's name", {Dir("A.D", {})}, ""},
      {"a repeated name", {File("A.TXT", ""), File("A.TXT", "x")}, ""},
      {"nine levels", {Dir("L2", {Dir("L3", {Dir("L4", {Dir("L5", {Dir("L6", {Dir("L7", {Dir("L8", {Dir("L9", {})})})})})})})})}, ""},
      {"a label of 33", {}, std::string(33, 'A')},
      {"a label's dash", {}, "A-B"},
  };
  for (const auto& c : cases) {
    std::string image;
    const Problem built = BuildIsoImage(c.tree, {c.label}, &image);
    EXPECT_EQ(built.kind(), Problem::Kind::kInvalidInput) << c.what;
    EXPECT_FALSE(built.message().empty()) << c.what;
  }
}

// Another reader of ISO 9660 lists the same tree, where one is installed.
TEST(IsoImageWriterTest, IsoinfoListsTheSameTree) {
  if (access("/usr/bin/isoinfo", X_OK) != 0) GTEST_SKIP() << "isoinfo is not installed";
  TempDirectory temp;
  std::string image;
  const Problem built = BuildIsoImage(SampleTree(), {"LISTED"}, &image);
  ASSERT_TRUE(built.ok()) << built.message();
  const std::string path = temp.path() + "/cd.iso";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before isoinfo opens it.
  std::ofstream(path, std::ios::binary) << image;
  const testing::ProgramResult listed = testing::RunProgram({"/usr/bin/isoinfo", "-l", "-i", path}, temp.path());
  ASSERT_EQ(listed.exit, 0) << listed.err;
  // "Directory listing of /SUB/L3/" headings, and one line per record
  // ending in its identifier.
  std::map<std::string, std::string> expected;
  Flatten(SampleTree(), "/", &expected);
  std::string directory;
  std::map<std::string, std::string> seen;
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("Directory listing of ")) {
      // The fixed text of the heading is 21 characters; the rest, such as /SUB/L3/, already ends
      // in the slash that the keys need.
      directory = line.substr(21);
      continue;
    }
    const std::size_t bracket = line.rfind("] ");
    if (bracket == std::string::npos) continue;
    std::string name = line.substr(bracket + 2);
    name.erase(0, name.find_first_not_of(' '));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name == "." || name == "..") continue;
    const bool isDirectory = line.starts_with("d");
    if (!isDirectory) {
      // ONE.BIN;1 becomes ONE.BIN, and NOEXT.;1 loses its version here and its dot below. Without
      // a semicolon find gives npos and the name stays whole.
      name = name.substr(0, name.find(';'));
      if (name.ends_with('.')) name.pop_back();
    }
    seen[directory + name + (isDirectory ? "/" : "")] = "";
  }
  // The listing shows no file contents, so only the paths are left to compare.
  for (auto& [p, content] : expected) content.clear();
  EXPECT_EQ(seen, expected);
  EXPECT_NE(listed.out.find("Directory listing of /SUB/L3/L4/L5/L6/L7/L8/"), std::string::npos) << listed.out;
}

}  // namespace
}  // namespace varno
