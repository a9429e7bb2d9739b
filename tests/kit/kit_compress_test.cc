// varno-kit compress as a distribution maker uses it: several files into
// one directory, an existing output kept unless -f says otherwise, and a
// word when the output grows.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kit/run_kit.h"
#include "support/run_program.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

using testing::ProgramResult;
using testing::ReadHostFile;
using testing::TempDirectory;

TEST(KitCompress, WritesSeveralFilesAndKeepsWhatStandsAtTheirNames) {
  TempDirectory dir;
  const std::string text = dir.Write("in/README.TXT", std::string(3000, 'r'));
  const std::string program = dir.Write("in/TALLY.EXE", std::string(3000, 'e'));
  const std::string out = dir.Subdirectory("out");

  ProgramResult r = Kit(dir, {"compress", "-d", out, text, program});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(ReadHostFile(out + "/README.TX$").compare(0, 10, "\r\n\x1aQVZIP10"), 0);
  EXPECT_EQ(ReadHostFile(out + "/TALLY.EX$").compare(0, 10, "\r\n\x1aQVZIP10"), 0);
  EXPECT_EQ(r.err, "");

  // Again: both outputs stand, and are kept.
  dir.Write("out/TALLY.EX$", "keep me");
  r = Kit(dir, {"compress", "--directory", out, program});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("'" + out + "/TALLY.EX$' exists; -f replaces it"), std::string::npos) << r.err;
  EXPECT_EQ(ReadHostFile(out + "/TALLY.EX$"), "keep me");
  r = Kit(dir, {"compress", program, out + "/TALLY.EX$"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(ReadHostFile(out + "/TALLY.EX$"), "keep me");
  r = Kit(dir, {"compress", "-f", "-d", out, program});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(ReadHostFile(out + "/TALLY.EX$").compare(0, 10, "\r\n\x1aQVZIP10"), 0);
}

TEST(KitCompress, SaysWhenTheOutputIsLargerThanItsInput) {
  TempDirectory dir;
  std::mt19937 random(7);
  std::string noise(8192, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const std::string in = dir.Write("NOISE.BIN", noise);
  const ProgramResult r = Kit(dir, {"compress", in});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.err.find("NOISE.BI$: the compressed file is larger than the file itself"), std::string::npos)
      << r.err;
  EXPECT_GT(ReadHostFile(dir / "NOISE.BI$").size(), noise.size());
}

TEST(KitCompress, RefusesWhatItCannotMeanAsAUsageError) {
  TempDirectory dir;
  const std::string a = dir.Write("A.TXT", "a"), b = dir.Write("B.TXT", "b"), c = dir.Write("C.TXT", "c");
  const struct {
    std::vector<std::string> args;
  } cases[] = {
      {{"compress", a, b, c}},               // several files need -d
      {{"compress", "-d"}},                  // -d needs its directory
      {{"compress", "-x", a}},               // a short option compress does not take
      {{"image", "-d", dir.path(), dir / "x.img"}},  // -d is compress's alone
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.args[1]);
    EXPECT_EQ(Kit(dir, t.args).exit, 2);
  }
}

}  // namespace
}  // namespace varno
