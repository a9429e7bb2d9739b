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

TEST(FrontEndChoice, ReadsItsOptions) {
  const char* args[] = {"varno", "--frontend=silent", "--response", "r.rsp", "--record",
                        "--verbose", "A:"};
  char** argv = const_cast<char**>(args);
  FrontEndOptions options;
  std::string error;
  EXPECT_EQ(ParseFrontEndOption(7, argv, 1, &options, &error), 1);
  EXPECT_EQ(options.kind, FrontEndKind::kSilent);
  EXPECT_EQ(ParseFrontEndOption(7, argv, 2, &options, &error), 2);
  EXPECT_EQ(options.responseFile, "r.rsp");
  EXPECT_EQ(ParseFrontEndOption(7, argv, 5, &options, &error), 1);
  EXPECT_TRUE(options.verbose);
  EXPECT_EQ(ParseFrontEndOption(7, argv, 6, &options, &error), 0);
  EXPECT_EQ(ParseFrontEndOption(5, argv, 4, &options, &error), -1);
  EXPECT_EQ(error, "--record needs a value");
  const char* bad[] = {"varno", "--frontend", "gtk"};
  EXPECT_EQ(ParseFrontEndOption(3, const_cast<char**>(bad), 1, &options, &error), -1);
  EXPECT_EQ(error, "unknown front end 'gtk' (expected qt, text or silent)");
}

}  // namespace
}  // namespace varno
