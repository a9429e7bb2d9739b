// varno-kit's command line as users meet it: help and version wherever they
// stand, help on one command, options that the command does not have
// refused rather than taken for files, and "--" before a name that begins with '-'.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/sample_script.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

using testing::TempDirectory;

TEST(KitCommandLineTest, FollowsTheCommonConventions) {
  TempDirectory dir;
  // Both names begin with '-' and exist, so when -plain.txt is refused it is for being read as an
  // option and not for a missing file.
  dir.Write("-plain.txt", "text whose file name begins with a dash");
  dir.Write("-script.inf", testing::kSampleScript);
  const std::string scratch = dir.Subdirectory("scratch");

  // out and err are looked for as substrings, and "" is found in any text, so an empty one checks
  // nothing. The status is 0 for help, version and success, 2 for a command line that cannot be
  // taken, 1 for work that failed: -h after -- gives 1 because it was read as a file name and
  // could not be opened. Usage goes to standard output when asked for, but to standard error when
  // no command is given.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit;
    const char* out;      // found in standard output
    const char* err;      // found in standard error
    const char* written;  // a file the run makes in the directory, or ""
  } cases[] = {
      {"-h", {"-h"}, 0, "Usage: varno-kit COMMAND", "", ""},
      {"--help", {"--help"}, 0, "varno-kit image DIR OUT.img", "", ""},
      {"-V", {"-V"}, 0, "varno-kit " VARNO_VERSION "\n", "", ""},
      {"--version", {"--version"}, 0, "varno-kit " VARNO_VERSION "\n", "", ""},
      {"help COMMAND", {"help", "check"}, 0, "Usage: varno-kit check SCRIPT", "", ""},
      {"help with an unknown command", {"help", "pack"}, 2, "",
       "unknown command 'pack'\nTry 'varno-kit --help'.", ""},
      {"--help after a command's arguments", {"compress", "--ascii", "in.txt", "--help"}, 0,
       "Usage: varno-kit compress", "", ""},
      {"-h inside a command", {"dump", "-h", "-script.inf"}, 0, "Usage: varno-kit dump", "", ""},
      {"-V inside a command", {"image", "scratch", "x.img", "-V"}, 0, "varno-kit " VARNO_VERSION,
       "", ""},
      {"an unknown short option before the command", {"-x", "dump"}, 2, "",
       "unknown option '-x'\nTry 'varno-kit --help'.", ""},
      {"an unknown short option is no file name", {"expand", "-plain.txt", "out.txt"}, 2, "",
       "unknown option '-plain.txt'\nTry 'varno-kit help expand'.", ""},
      {"a long option of another command is no directory", {"new", "--strict"}, 2, "",
       "unknown option '--strict'\nTry 'varno-kit help new'.", ""},
      {"an unknown long option is no file name", {"scramble", "--x.inf", "s.inf"}, 2, "",
       "unknown option '--x.inf'\nTry 'varno-kit help scramble'.", ""},
      {"an unknown long option with a value", {"compress", "--dictionary=4096", "in.txt"}, 2, "",
       "unknown option '--dictionary=4096'", ""},
      {"-- before a name that begins with '-'", {"compress", "--", "-plain.txt", "plain.tx$"}, 0,
       "", "", "plain.tx$"},
      {"-- for a command without options", {"scramble", "--", "-script.inf", "s.inf"}, 0, "", "",
       "s.inf"},
      {"-- for a command that reads options", {"dump", "--", "-script.inf"}, 0,
       "\"accepted\": true", "", ""},
      {"-h after -- is a name", {"expand", "--", "-h", "out.txt"}, 1, "", "cannot open '-h'", ""},
      {"no command", {}, 2, "", "Usage: varno-kit COMMAND", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The program itself comes first; a case lists only what a user would type after it.
    std::vector<std::string> args = {VARNO_KIT_PATH};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The relative names in the cases resolve against dir, where the files above were written.
    testing::ProgramResult r = testing::RunProgram(args, scratch, dir.path());
    EXPECT_EQ(r.exit, c.exit) << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (*c.written) {
      EXPECT_TRUE(std::filesystem::exists(dir / c.written));
    }
  }
  // Help and version did nothing else.
  EXPECT_FALSE(std::filesystem::exists(dir / "-plain.tx$"));
  // The image case names a real folder and this output, with -V last: the option must be seen
  // before the command writes anything.
  EXPECT_FALSE(std::filesystem::exists(dir / "x.img"));
  EXPECT_FALSE(std::filesystem::exists(scratch + "/--strict"));
}

// What each command says of an option it cannot take as given: the whole
// first line of standard error, which names the fault in the command's own
// words, and its status. Options are read in order, so the first fault is
// the one said.
TEST(KitCommandLineTest, SaysWhatIsWrongWithAnOption) {
  TempDirectory dir;
  std::string text;
  // 64 lines of 22 bytes, 1408 in all, repeat so much that they shrink. A file that grew would
  // bring a word on standard error, where the accepted cases expect none.
  for (int i = 0; i < 64; ++i) text += "some text to compress\n";
  dir.Write("in.txt", text);
  dir.Write("s.inf", testing::kSampleScript);
  const std::string scratch = dir.Subdirectory("scratch");

  // Here err is compared whole, so "" demands that nothing is said; out is again a substring. The
  // cases share one directory, so the accepted compress runs write to different names, a.z and
  // b.z: without -f compress refuses an output that exists.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit;
    const char* err;  // the first line of standard error, or "" for none
    const char* out;  // found in standard output
  } cases[] = {
      {"a value missing at the end", {"compress", "in.txt", "--dict"}, 2,
       "varno-kit compress: --dict needs a size", ""},
      {"an empty directory is none", {"compress", "-d", "", "in.txt"}, 2,
       "varno-kit compress: -d needs a directory", ""},
      {"the long spelling is named as given", {"compress", "in.txt", "--directory"}, 2,
       "varno-kit compress: --directory needs a directory", ""},
      {"image's value missing", {"image", "a", "b", "--label"}, 2,
       "varno-kit image: --label needs a value", ""},
      {"check's value missing", {"check", "s.inf", "--media"}, 2,
       "varno-kit check: --media needs a value, or is no option here", ""},
      {"a switch given a value", {"compress", "--force=yes", "in.txt"}, 2,
       "varno-kit compress: unknown option '--force=yes'", ""},
      {"a value attached where it must follow", {"image", "--size=1440", "a", "b"}, 2,
       "varno-kit image: unknown option '--size=1440'", ""},
      {"a value attached in check", {"check", "--codepage=850", "s.inf"}, 2,
       "varno-kit check: --codepage=850 needs a value, or is no option here", ""},
      {"two modes", {"compress", "--binary", "--ascii", "in.txt"}, 2,
       "varno-kit compress: choose one of --binary, --ascii and --auto", ""},
      {"a bad value before a later fault", {"image", "--size", "100", "--codepage", "x", "a", "b"},
       2, "varno-kit image: --size takes 160, 180, 320, 360, 720, 1200, 1440 or 2880 (KiB), not '100'",
       ""},
      {"a name too many", {"dump", "s.inf", "t.inf"}, 2,
       "varno-kit dump: one name too many: 't.inf'", ""},
      {"a name too many after --", {"dump", "s.inf", "--", "--t.inf"}, 2,
       "varno-kit dump: --t.inf needs a value, or is no option here", ""},
      {"a code page that is no number", {"dump", "--codepage", "--", "s.inf"}, 2,
       "varno-kit: --codepage: not a number: '--'", ""},
      {"the same mode twice", {"compress", "--ascii", "--ascii", "in.txt", "a.z"}, 0, "",
       "ascii literals"},
      {"the last dictionary counts", {"compress", "--dict", "1024", "--dict=2048", "in.txt", "b.z"},
       0, "", "2048-byte dictionary"},
      {"a repeated disk", {"check", "--disk", "1=.", "--disk", "1=.", "s.inf"}, 0, "", ""},
  };
  // Commands differ in what they take: compress reads --dict=2048, while image refuses --size=1440
  // and check --codepage=850. The --codepage of dump takes the next argument even when it is "--".
  // A repeated --dict is settled by the last one, but two different modes are an error.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {VARNO_KIT_PATH};
    args.insert(args.end(), c.args.begin(), c.args.end());
    testing::ProgramResult r = testing::RunProgram(args, scratch, dir.path());
    EXPECT_EQ(r.exit, c.exit) << r.err;
    // If standard error is empty, find gives npos and substr the whole empty string, which equals
    // "". Otherwise the newline and what follows it are left out of the comparison.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.err);
    // Where out is set, it shows which setting took effect: 2048-byte dictionary after --dict 1024
    // --dict=2048.
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace varno
