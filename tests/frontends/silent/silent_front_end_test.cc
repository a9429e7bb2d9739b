/*
 * Drives SilentFrontEnd with response text given inline and checks the installer's outcome, what
 * was printed, and why the front end stopped, if it did. RunSilent parses the text, runs
 * MiniInstaller on it and gathers the results into a SilentRun. The tests go from valid answers
 * and defaults, through answers that do not fit their dialog and a default refused over and over,
 * to the verbose log.
 */
#include "frontends/silent/silent_front_end.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/mini_installer.h"

namespace varno {
namespace {

// A stopped run has an outcome too, so only a non-empty stop tells that the front end gave up.
struct SilentRun {
  std::string outcome;
  std::string err;
  std::string stop;
};

SilentRun RunSilent(const std::string& responses, bool verbose = false) {
  SilentFrontEnd::Options options;
  std::string error;
  const Problem read = ParseResponses(responses, "r.txt", &options.responses);
  // EXPECT, not ASSERT: gtest's ASSERT macros need a function returning void. After a parse error
  // the run therefore still goes on.
  EXPECT_TRUE(read.ok()) << read.message();
  std::ostringstream err;
  options.err = &err;
  options.verbose = verbose;
  SilentRun run;
  {
    SilentFrontEnd ui(std::move(options));
    MiniInstaller installer(ui);
    run.outcome = installer.Run();
    // Asked while ui still lives; err is declared outside the block because options.err only
    // points at it.
    run.stop = ui.StopReason();
  }
  run.err = err.str();
  return run;
}

TEST(SilentFrontEnd, AnswersInTurnAndDefaultsForTheRest) {
  struct Case {
    const char* name;
    const char* responses;
    const char* outcome;
    const char* err;  // the boxes, as printed
  } cases[] = {
      {"retry after a refused text, then defaults",
       "dialog 200\n type 100 \"X:\\BAD\"\n press 1\n"
       "dialog 200\n type 100 \"C:\\GOOD\"\n",
       "dest=C:\\GOOD lines=1,2,3 copied=10000 result=1",
       "Error !: Please enter a valid directory name.\n"},
      {"lines deselected and selected again",
       "dialog 200\n type 100 \"C:\\P\"\n"
       "dialog 700\n deselect 100 1 2 3\n select 100 3\n press 1\n",
       "dest=C:\\P lines=3 copied=10000 result=1", ""},
      {"leaving answered No, then Yes",
       "dialog 200\n press 2\nbox 18 no\ndialog 200\n press 2\nbox 18 yes\n", "left at 200",
       "Installation: Leave?\nInstallation: Leave?\n"},
      {"cancel once the copy reached 3000 bytes",
       "dialog 200\n type 100 \"C:\\P\"\ndialog 800\n press 2 after 3000 bytes\n",
       "dest=C:\\P lines=1,2,3 copied=3000 result=0", "Installation: Leave?\n"},
      {"cancel during the copy answered No goes on",
       "dialog 200\n type 100 \"C:\\P\"\ndialog 800\n press 2 after 1 bytes\nbox 18 no\n",
       "dest=C:\\P lines=1,2,3 copied=10000 result=1", "Installation: Leave?\n"},
  };
  for (const Case& c : cases) {
    SilentRun run = RunSilent(c.responses);
    EXPECT_EQ(run.outcome, c.outcome) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
    EXPECT_EQ(run.stop, "") << c.name;
  }
}

// The number after r.txt is the line of the answer that does not fit: "select 100 4" is the fourth
// line of its text. Select All is disabled in the third case because the lines are all still
// selected.
TEST(SilentFrontEnd, WrongAnswersAreErrorsNotGuesses) {
  struct Case {
    const char* responses;
    const char* stop;
  } cases[] = {
      {"dialog 200\n type 100 \"C:\\P\"\ndialog 700\n select 100 4\n",
       "r.txt:4: dialog 700: list box 100 has no line 4 (it has 3)"},
      {"dialog 200\n press 2\nbox 18 ok\n",
       "r.txt:3: message box 18 has no answer 'ok' (it offers Yes, No)"},
      {"dialog 200\n type 100 \"C:\\P\"\ndialog 700\n press 3\n",
       "r.txt:4: dialog 700: button 3 (Select All) cannot be pressed now (it is disabled)"},
      {"dialog 200\n type 7 \"C:\\P\"\n", "r.txt:2: dialog 200 has no entry field 7"},
  };
  for (const Case& c : cases) {
    SilentRun run = RunSilent(c.responses);
    EXPECT_EQ(run.stop, c.stop) << c.responses;
    EXPECT_NE(run.err.find("varno: " + std::string(c.stop)), std::string::npos) << run.err;
    // Falling back to the default after a wrong answer would carry the installation through to
    // result=1.
    EXPECT_EQ(run.outcome.find("result=1"), std::string::npos) << "no installation";
  }
}

TEST(SilentFrontEnd, StopsADialogThatKeepsRefusingItsDefault) {
  // No response: dialog 200's default text is refused again and again.
  SilentRun run = RunSilent("");
  EXPECT_EQ(run.outcome, "left at 200");
  // The third identical round is counted but not answered, so the message says 3 times while the
  // box appears twice.
  EXPECT_NE(run.stop.find("dialog 200 \"Where\": Where shall it go? | D:\\NOWHERE got the same "
                          "default answer 3 times"),
            std::string::npos)
      << run.stop;
  // Only the answers before the stop were given; the box was asked twice.
  EXPECT_EQ(run.err.substr(0, run.err.find("varno:")),
            "Error !: Please enter a valid directory name.\n"
            "Error !: Please enter a valid directory name.\n");
}

TEST(SilentFrontEnd, VerboseNamesEveryAnswer) {
  SilentRun run = RunSilent("dialog 200\n type 100 \"C:\\P\"\n", true);
  EXPECT_EQ(run.outcome, "dest=C:\\P lines=1,2,3 copied=10000 result=1");
  // Dialog 200 is logged twice: typing leaves it open, now showing C:\P, and then the default
  // button is pressed because the responses name none.
  EXPECT_NE(run.err.find("dialog 200 \"Where\": Where shall it go? | D:\\NOWHERE\n"
                         "  -> typed \"C:\\P\" into 100; \n"
                         "dialog 200 \"Where\": Where shall it go? | C:\\P\n"
                         "  -> pressed 1 (Continue) (the default)\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("dialog 700 \"Pick\": Pick the parts.\n  -> pressed 1 (Install) (the "
                         "default)"),
            std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace varno
