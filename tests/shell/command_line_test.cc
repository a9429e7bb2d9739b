/*
 * Checks how the argument list becomes a CommandLine and how the source directory named there is
 * resolved against a working directory. The parsing tests go through Parse, which gathers the
 * verdict, the filled-in options and the error text into one Parsed value. Most tests walk a table
 * of cases and name the failing row in the output. The last test skips parsing: it sets
 * sourceDirectory by hand and calls ResolveSourceDirectory, so the length limit is tested apart
 * from the option rules.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varno {
namespace {

struct Parsed {
  bool ok = false;
  CommandLine line;
  std::string error;
};

// Puts a program name in front, as main would receive it, so a case lists only what the user types
// and {"x", "A:"} is passed with a count of 3. The array has no null entry after the last
// argument, so parsing has to go by the count. The message is kept on success too; read it only
// when ok is false.
Parsed Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "varno");
  Parsed p;
  const Problem parsed = ParseCommandLine(static_cast<int>(args.size()), args.data(), &p.line);
  p.ok = parsed.ok();
  p.error = parsed.message();
  return p;
}

// The source is the second positional argument, and only when there are exactly two: {"x", "A:"}
// gives "A:", while one or three give an empty source and still parse. Options and their values
// are taken out before counting, so "--verbose x --frontend silent /d" leaves x and /d. An
// explicit --source wins over the positional form.
TEST(CommandLineTest, OnlyExactlyTwoArgumentsNameTheSource) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    const char* source;
  } cases[] = {
      {"none", {}, ""},
      {"one", {"A:"}, ""},
      {"two", {"x", "A:"}, "A:"},
      {"three", {"x", "A:", "y"}, ""},
      {"options do not count", {"--verbose", "x", "--frontend", "silent", "/d"}, "/d"},
      {"after -- everything is positional", {"--", "--x", "/d"}, "/d"},
      {"--source wins", {"x", "A:", "--source", "/src"}, "/src"},
      {"--source=", {"--source=/src"}, "/src"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.args);
    ASSERT_TRUE(p.ok) << c.name << ": " << p.error;
    EXPECT_EQ(p.line.sourceDirectory, c.source) << c.name;
  }
}

TEST(CommandLineTest, TakesOurOptions) {
  // Covers both spellings of a value, after '=' and as the next argument. In "--drive=D=/tmp/d"
  // the first '=' ends the option's name and the second parts letter from directory.
  Parsed p = Parse({"--frontend=text", "--response", "r.txt", "--record", "o.txt", "--drive",
                    "c=/tmp/c", "--drive=D=/tmp/d", "--verbose", "--help", "--version"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.line.frontend, "text");
  EXPECT_EQ(p.line.responseFile, "r.txt");
  EXPECT_EQ(p.line.recordFile, "o.txt");
  // Must stop the test on a mismatch, since the lines below index the list.
  ASSERT_EQ(p.line.drives.size(), 2u);
  // The letter was typed as 'c'; drive letters are stored in upper case.
  EXPECT_EQ(p.line.drives[0].first, 'C');
  EXPECT_EQ(p.line.drives[0].second, "/tmp/c");
  EXPECT_EQ(p.line.drives[1].first, 'D');
  EXPECT_TRUE(p.line.verbose && p.line.help && p.line.version);
}

TEST(CommandLineTest, RefusesUsageErrors) {
  struct Case {
    std::vector<const char*> args;
    const char* mentions;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"--frontend"}, "--frontend"},
      {{"--record"}, "--record needs a value"},
      {{"--frontend", "gui"}, "gui"},
      {{"--drive", "C"}, "L=DIR"},
      {{"--drive", "1=/x"}, "L=DIR"},
      {{"--json", "--frontend", "silent"}, "--json goes with --list"},
      {{"--list", "--destination", "C:\\X"},
       "--destination goes with an installation, not with --list"},
      {{"--uninstall", "x", "--components", "all"},
       "--components goes with an installation, not with --uninstall"},
      {{"--list", "--log", "l"}, "--log goes with an installation"},
      {{"--uninstall", "x", "--yes", "--dry-run"},
       "--dry-run goes with an installation, not with --uninstall"},
      {{"--progress", "--quiet"}, "--progress and --quiet do not go together"},
      {{"--log="}, "--log needs a file name"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.args);
    EXPECT_FALSE(p.ok) << c.mentions;
    // Looks for a fragment only, so the wording around it may change.
    EXPECT_NE(p.error.find(c.mentions), std::string::npos) << p.error;
  }
}

// The conventions users bring from other programs: -h and -V wherever they
// stand, no option ever mistaken for a name, and "--" to give a name that
// begins with '-'.
TEST(CommandLineTest, FollowsTheCommonConventions) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    bool ok;
    bool help;
    bool version;
    const char* source;    // when ok
    const char* mentions;  // in the error, when not ok
  } cases[] = {
      {"-h", {"-h"}, true, true, false, "", ""},
      {"-V", {"-V"}, true, false, true, "", ""},
      {"--help after other options", {"--frontend", "silent", "--drive", "C=/c", "--help"}, true,
       true, false, "", ""},
      {"-h after the source", {"x", "A:", "-h"}, true, true, false, "A:", ""},
      {"-h before options that would install",
       {"-h", "--frontend", "silent", "--drive", "C=/c"}, true, true, false, "", ""},
      {"an unknown short option is no name", {"x", "-q", "A:"}, false, false, false, "", "'-q'"},
      {"short options are not grouped", {"-hV"}, false, false, false, "", "'-hV'"},
      {"-- before a name that begins with '-'", {"--", "x", "-dist"}, true, false, false, "-dist",
       ""},
      {"-h after -- is a name", {"x", "--", "-h"}, true, false, false, "-h", ""},
      {"- alone is a name", {"x", "-"}, true, false, false, "-", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p = Parse(c.args);
    ASSERT_EQ(p.ok, c.ok) << p.error;
    // For a refused row only the error counts; its help, version and source columns are not
    // compared.
    if (!c.ok) {
      EXPECT_NE(p.error.find(std::string("unknown option ") + c.mentions), std::string::npos)
          << p.error;
      continue;
    }
    EXPECT_EQ(p.line.help, c.help);
    EXPECT_EQ(p.line.version, c.version);
    EXPECT_EQ(p.line.sourceDirectory, c.source);
  }
}

// The limit counts the absolute path: "/" plus kMaxSourceDirectory - 1 letters just fits. The
// relative name is two under the limit, but "/w" and a slash add three, making it one too long.
TEST(CommandLineTest, TheSourceMustFitTheInstallersBuffersOnceItIsAbsolute) {
  struct Case {
    const char* name;
    std::string named;
    std::string workingDirectory;
    bool fits;
  } cases[] = {
      {"absolute, at the limit", "/" + std::string(kMaxSourceDirectory - 1, 'x'), "/w", true},
      {"absolute, one more", "/" + std::string(kMaxSourceDirectory, 'x'), "/w", false},
      {"relative, made too long by the directory it is taken from",
       std::string(kMaxSourceDirectory - 2, 'x'), "/w", false},
      {"a drive stays as it is", "A:", std::string(200, 'w'), true},
      {"none: no limit, since none is stored", "", "/" + std::string(kMaxSourceDirectory, 'w'),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine line;
    line.sourceDirectory = c.named;
    std::string source;
    const Problem resolved = ResolveSourceDirectory(line, c.workingDirectory, &source);
    EXPECT_EQ(resolved.ok(), c.fits) << resolved.message();
  }
}

}  // namespace
}  // namespace varno
