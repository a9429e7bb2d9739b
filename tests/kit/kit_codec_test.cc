// varno-kit compress and expand, end to end through the built program.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/codec_corpus.h"
#include "support/host_files.h"
#include "support/storm_oracle.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

using Bytes = std::vector<unsigned char>;

using testing::ReadHostFile;

class KitCodec : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) { return dir_ / name; }

  // Runs varno-kit with `args`; returns its exit code, stderr in `err`.
  int Kit(const std::string& args, std::string* err = nullptr) {
    // The command goes through the shell, so callers quote their paths. The log lies inside dir_
    // and is written afresh by each run, which is why OnlyFiles counts stderr.log too. A run that
    // did not end by exiting gives -1.
    const std::string log = Path("stderr.log");
    const int status = std::system(
        (std::string(VARNO_KIT_PATH) + " " + args + " >/dev/null 2>'" + log + "'").c_str());
    if (err) *err = ReadHostFile(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static void Write(const std::string& path, const Bytes& data) {
    testing::WriteHostFile(path, std::string(data.begin(), data.end()));
  }
  static bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
  }
  // No temporary files left beside the outputs.
  bool OnlyFiles(int count) {
    // Counts which of the listed names exist; a file of another name goes unseen unless its name
    // contains "part". grep must count 0 of those. It then exits with 1, which does not matter, as
    // only the number it prints is read.
    int n = 0;
    for (const char* name : {"IN.TXT", "IN.TX$", "OUT", "BACK", "CUT", "PLAIN", "stderr.log"}) {
      n += Exists(Path(name));
    }
    const std::string ls = Path("ls.txt");
    std::system(("ls '" + dir_.path() + "' | grep -c part > '" + ls + "'").c_str());
    return n == count && ReadHostFile(ls) == "0\n";
  }

  testing::TempDirectory dir_;
};

TEST_F(KitCodec, CompressesToDollarNameAndExpandsBack) {
  const Bytes text = codec_corpus::Text(50000);
  Write(Path("IN.TXT"), text);
  for (const char* mode : {"--binary", "--ascii", "--auto"}) {
    // -f is needed from the second mode on, as IN.TX$ still stands from the one before.
    ASSERT_EQ(Kit(std::string("compress -f ") + mode + " --dict 2048 '" + Path("IN.TXT") + "'"), 0);
    // Ten bytes of signature come first, then the literal coding at 10 and the dictionary at 11,
    // as a power of two: 5 means 64 << 5 = 2048.
    const std::string packed = ReadHostFile(Path("IN.TX$"));
    ASSERT_EQ(packed.compare(0, 10, "\r\n\x1aQVZIP10"), 0);
    EXPECT_EQ(packed[11], 5);  // dictionary 2048
    // StormLib agrees on what the stream holds.
    Bytes out;
    // The stream StormLib reads starts at the coding byte, so the signature is left out.
    ASSERT_EQ(storm::Explode(Bytes(packed.begin() + 10, packed.end()), &out), 0u);
    EXPECT_EQ(out, text);
    ASSERT_EQ(Kit("expand '" + Path("IN.TX$") + "' '" + Path("BACK") + "'"), 0);
    EXPECT_EQ(ReadHostFile(Path("BACK")), std::string(text.begin(), text.end()));
  }
  // --auto takes the text coding for text.
  EXPECT_EQ(ReadHostFile(Path("IN.TX$"))[10], 1);
  // The four are IN.TXT, IN.TX$, BACK and stderr.log.
  EXPECT_TRUE(OnlyFiles(4));
}

// Files that span many of the tools' read and write blocks, compressed and
// expanded ones alike (random bytes barely shrink), come back whole.
TEST_F(KitCodec, LargeFilesRoundTrip) {
  // With the text behind it the input is 1600001 bytes, an odd number, so it cannot end on the
  // boundary of an even-sized block.
  Bytes data = codec_corpus::Random(700000);
  const Bytes text = codec_corpus::Text(900001);
  data.insert(data.end(), text.begin(), text.end());
  Write(Path("BIG.BIN"), data);
  ASSERT_EQ(Kit("compress --binary '" + Path("BIG.BIN") + "'"), 0);
  Bytes stream;
  const std::string packed = ReadHostFile(Path("BIG.BI$"));
  ASSERT_GT(packed.size(), 700000u);
  ASSERT_EQ(storm::Explode(Bytes(packed.begin() + 10, packed.end()), &stream), 0u);
  EXPECT_EQ(stream, data);
  ASSERT_EQ(Kit("expand '" + Path("BIG.BI$") + "' '" + Path("BACK") + "'"), 0);
  EXPECT_EQ(ReadHostFile(Path("BACK")), std::string(data.begin(), data.end()));
}

TEST_F(KitCodec, ExpandFailuresNameTheCauseAndLeaveNoOutput) {
  Write(Path("IN.TXT"), codec_corpus::Text(20000));
  ASSERT_EQ(Kit("compress '" + Path("IN.TXT") + "' '" + Path("OUT") + "'"), 0);
  const std::string packed = ReadHostFile(Path("OUT"));
  // A string with a zero byte in it needs its length given, as a C string would end there: ten
  // bytes of signature and four more make 14. The dictionary case has a valid coding, 0, and the
  // coding case a valid dictionary, 4, so only one byte is at fault in each.
  struct Case {
    const char* name;
    std::string file;
    const char* message;
  } cases[] = {
      {"plain file", "just text", "is not a compressed file"},
      {"lower-case signature", "\r\n\x1aqvzip10\x01\x06", "is not a compressed file"},
      {"cut short", packed.substr(0, packed.size() / 2), "truncated"},
      {"signature only", packed.substr(0, 10), "truncated"},
      {"dictionary", std::string("\r\n\x1aQVZIP10\x00\x07\x01\xff", 14), "bad dictionary size"},
      {"coding", std::string("\r\n\x1aQVZIP10\x05\x04\x01\xff", 14), "bad literal coding"},
      // Flag 1, length 3, distance 1, before any output.
      {"distance", std::string("\r\n\x1aQVZIP10\x00\x04\x1f\x00\x02\xfc\x03", 15), "bad data"},
  };
  for (const Case& c : cases) {
    Write(Path("CUT"), Bytes(c.file.begin(), c.file.end()));
    std::string err;
    EXPECT_EQ(Kit("expand '" + Path("CUT") + "' '" + Path("BACK") + "'", &err), 1) << c.name;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    EXPECT_FALSE(Exists(Path("BACK"))) << c.name;
  }
  // IN.TXT, OUT, CUT and stderr.log; BACK must not be among them.
  EXPECT_TRUE(OnlyFiles(4));
}

TEST_F(KitCodec, CompressRefusesToReplaceItsInput) {
  // The default output name puts $ for the last letter. This name ends in $ already, so input and
  // output would be the same file.
  Write(Path("IN.TX$"), {1, 2, 3});
  std::string err;
  EXPECT_EQ(Kit("compress '" + Path("IN.TX$") + "'", &err), 1);
  EXPECT_NE(err.find("would replace the input"), std::string::npos) << err;
  EXPECT_EQ(ReadHostFile(Path("IN.TX$")), "\x01\x02\x03");
  // A size that compress does not offer is a usage error, status 2; the missing file below is a
  // failure of the run, status 1.
  EXPECT_EQ(Kit("compress --dict 8192 '" + Path("IN.TX$") + "' '" + Path("OUT") + "'", &err), 2);
  EXPECT_EQ(Kit("compress '" + Path("MISSING") + "'", &err), 1);
  EXPECT_NE(err.find("cannot open"), std::string::npos) << err;
}

}  // namespace
}  // namespace varno
