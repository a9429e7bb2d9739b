#include "frontends/frontend.h"

#include <gtest/gtest.h>

namespace varno {
namespace {

TEST(FrontEndChoice, FollowsTheOptionAndTheEnvironment) {
  using K = FrontEndKind;
  struct Case {
    const char* name;
    std::optional<K> asked;
    bool display, terminal, qt;
    std::optional<K> chosen;
    const char* errorStart;
  } cases[] = {
      {"display and Qt", {}, true, true, true, K::kQt, ""},
      {"display without Qt", {}, true, true, false, K::kText, ""},
      {"terminal only", {}, false, true, true, K::kText, ""},
      {"nothing", {}, false, false, true, {}, "no display and no terminal to ask on; use --frontend silent --response FILE"},
      {"silent anywhere", K::kSilent, false, false, false, K::kSilent, ""},
      {"text without terminal", K::kText, true, false, true, {}, "the text front end needs a terminal"},
      {"qt not installed", K::kQt, true, true, false, {}, "the Qt front end is not installed"},
      {"qt without display", K::kQt, false, true, true, {}, "no display for the Qt front end"},
  };
  for (const Case& c : cases) {
    FrontEndOptions options;
    options.kind = c.asked;
    std::string error;
    std::optional<K> chosen =
        ChooseFrontEnd(options, FrontEndEnvironment{c.display, c.terminal, c.qt}, &error);
    EXPECT_EQ(chosen, c.chosen) << c.name;
    EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << c.name << ": " << error;
  }
  FrontEndOptions text;
  text.kind = K::kText;
  text.responseFile = "r";
  std::string error;
  EXPECT_FALSE(ChooseFrontEnd(text, FrontEndEnvironment{true, true, true}, &error));
  EXPECT_EQ(error, "--response is for the silent front end: add --frontend silent");
}

}  // namespace
}  // namespace varno
