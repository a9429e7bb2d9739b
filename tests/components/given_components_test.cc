/*
 * Checks how a written list of components, given as numbers, names, "all" or "none", is matched
 * against the lines the dialog would offer. ChooseGivenComponents either yields one flag per line
 * or returns a Problem whose message names the item it could not accept.
 */
#include "components/given_components.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varno {
namespace {

// Flags follow the order of the lines, not of the list, and naming a line twice is the same as
// naming it once. Numbers run from 1, so 0 and 4 are both refused for three lines. The twenty
// nines exceed 64 bits and must be refused, not wrapped into a valid number.
TEST(GivenComponentsTest, ReadsTheListAgainstTheDialogsLines) {
  const std::vector<std::string> lines = {"Bird songs", "Examples", "Extras 2"};
  struct Case {
    const char* name;
    const char* list;
    std::vector<bool> chosen;  // empty: refused
    const char* problem;       // found in the refusal
  } cases[] = {
      {"all", "all", {true, true, true}, ""},
      {"none, in any case", " NONE ", {false, false, false}, ""},
      {"numbers from 1", "1,3", {true, false, true}, ""},
      {"names ignoring case and blanks", "examples , bird SONGS", {true, true, false}, ""},
      {"a name made of digits and letters", "Extras 2", {false, false, true}, ""},
      {"a number and the same line by name", "2,Examples", {false, true, false}, ""},
      {"number 0", "0", {}, "no component '0'; there are 1 'Bird songs', 2 'Examples'"},
      {"a number past the lines", "4", {}, "no component '4'"},
      {"a huge number", "99999999999999999999", {}, "no component '9999"},
      {"an unknown name", "1,Sounds", {}, "no component 'Sounds'"},
      {"an empty item", "1,,2", {}, "an empty name"},
      {"nothing", "", {}, "an empty name"},
      {"all among others is a name", "1,all", {}, "no component 'all'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<bool> chosen;
    const Problem problem = ChooseGivenComponents(c.list, lines, &chosen);
    // An empty `chosen` can stand for a refusal only because there are three lines here, so every
    // accepted list gives three flags.
    EXPECT_EQ(problem.ok(), !c.chosen.empty()) << problem.message();
    if (problem.ok()) {
      EXPECT_EQ(chosen, c.chosen);
    } else {
      EXPECT_NE(problem.message().find(c.problem), std::string::npos) << problem.message();
    }
  }
}

// With no lines, success also gives an empty vector, so the table above could not express this
// case. A number is refused with a message of its own, as there are no components to list.
TEST(GivenComponentsTest, AProductWithoutComponentsTakesOnlyAllAndNone) {
  std::vector<bool> chosen;
  EXPECT_TRUE(ChooseGivenComponents("all", {}, &chosen).ok());
  EXPECT_TRUE(chosen.empty());
  const Problem problem = ChooseGivenComponents("1", {}, &chosen);
  EXPECT_FALSE(problem.ok());
  EXPECT_NE(problem.message().find("this product offers none"), std::string::npos)
      << problem.message();
}

}  // namespace
}  // namespace varno
