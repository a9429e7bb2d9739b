/*
 * Runs ChooseFrontEnd over a table of requested kinds and environments and compares the chosen
 * front end, the start of the error text and the kind of failure. Without a request the order is
 * Qt, then the terminal, then an error; a requested kind is never swapped for another. A last case
 * covers an option that does not fit the requested front end.
 */
#include "frontends/frontend.h"

#include <gtest/gtest.h>

namespace varno {
namespace {

TEST(FrontEndChoice, FollowsTheOptionAndTheEnvironment) {
  using K = FrontEndKind;
  using F = FrontEndFailure;
  // An empty "asked" means no front end was requested, and an empty "chosen" means an error is
  // expected. The failure member is compared only in that second case, so rows that succeed can
  // leave it at its default.
  struct Case {
    const char* name;
    std::optional<K> asked;
    bool display, terminal, qt;
    const char* unreachable;  // the displays named that do not answer
    std::optional<K> chosen;
    const char* errorStart;
    F failure = F::kUsage;
  } cases[] = {
      {"display and Qt", {}, true, true, true, "", K::kQt, ""},
      {"display without Qt", {}, true, true, false, "", K::kText, ""},
      {"terminal only", {}, false, true, true, "", K::kText, ""},
      {"nothing", {}, false, false, true, "", {}, "no display and no terminal to ask on; use --frontend silent --response FILE"},
      {"silent anywhere", K::kSilent, false, false, false, "", K::kSilent, ""},
      {"text without terminal", K::kText, true, false, true, "", {}, "the text front end needs a terminal"},
      {"qt not installed", K::kQt, true, true, false, "", {}, "the Qt front end is not installed"},
      {"qt without display", K::kQt, false, true, true, "", {}, "no display for the Qt front end"},
      // A display that is named but does not answer: the terminal, or the
      // window system's failure.
      {"dead display, terminal", {}, false, true, true, "DISPLAY=:55", K::kText, ""},
      {"dead display, no terminal", {}, false, false, true, "DISPLAY=:55", {},
       "no display answers (DISPLAY=:55) and there is no terminal to ask on; use --frontend silent",
       F::kWindowSystem},
      {"qt on a dead display", K::kQt, false, true, true, "DISPLAY=:55", {},
       "no display answers (DISPLAY=:55); use --frontend silent", F::kWindowSystem},
      {"silent on a dead display", K::kSilent, false, false, true, "DISPLAY=:55", K::kSilent, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrontEndOptions options;
    options.kind = c.asked;
    // Starts at the value the row does not expect, so an error that forgets to set the failure is
    // noticed.
    F failure = c.failure == F::kUsage ? F::kWindowSystem : F::kUsage;  // must be set
    K kind = K::kSilent;
    const Problem problem = ChooseFrontEnd(
        options, FrontEndEnvironment{c.display, c.terminal, c.qt, c.unreachable, ""}, &kind,
        &failure);
    // The kind counts only when there is no problem; otherwise its starting value would look like
    // a choice of the silent front end.
    const std::optional<K> chosen = problem.ok() ? std::optional<K>(kind) : std::nullopt;
    const std::string& error = problem.message();
    EXPECT_EQ(chosen, c.chosen) << c.name;
    // A search backwards from position 0 can match only at the start, so a row may give just the
    // beginning of a long message.
    EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << c.name << ": " << error;
    if (!chosen) {
      EXPECT_EQ(failure, c.failure);
    }
  }
  // Display, terminal and Qt are all present below, so the response file is the sole reason for
  // the refusal.
  FrontEndOptions text;
  text.kind = K::kText;
  text.responseFile = "r";
  K kind = K::kSilent;
  const Problem problem = ChooseFrontEnd(text, FrontEndEnvironment{true, true, true, "", ""}, &kind);
  EXPECT_FALSE(problem.ok());
  EXPECT_EQ(problem.message(), "--response is for the silent front end: add --frontend silent");
}

}  // namespace
}  // namespace varno
