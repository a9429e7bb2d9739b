// Which entries the copy list takes, and what the engine reads from flags.

#include "transfer/copy_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script_model.h"

namespace varno {
namespace {

struct FlagsCase {
  const char* flags;
  bool compressed;
  int comment;
  int follow;
  int overwrite;
};

TEST(EntryFlags, ReadsEveryFlag) {
  const FlagsCase cases[] = {
      {"", false, -1, 0, 0},
      {"RC", true, -1, 0, 0},
      {"rc", true, -1, 0, 0},
      {"RW3", false, 3, 0, 0},       // the number of a W is no follow count
      {"W3R2", false, 3, 2, 0},      // the first number not after a W is
      {"R2W3", false, 3, 2, 0},
      {"RW", false, 0, 0, 0},        // W without a number asks for comment 0
      {"W3 2", false, 32, 2, 0},     // blanks inside a number are passed over
      {"RW12O3", false, 12, 3, 2},   // O3 also reads as a follow count 3
      {"DO2", false, -1, 2, 1},
      {"o3", false, -1, 3, 2},
      {"Ox", false, -1, 0, 0},
      {"OxO2", false, -1, 2, 0},     // only the first O counts
      {"R0W5", false, 5, 0, 0},
  };
  for (const FlagsCase& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(FlagsSayCompressed(c.flags), c.compressed);
    EXPECT_EQ(FlagsCommentGroup(c.flags), c.comment);
    EXPECT_EQ(FlagsFollowCount(c.flags), c.follow);
    EXPECT_EQ(FlagsOverwriteRule(c.flags), c.overwrite);
  }
}

struct ListCase {
  const char* name;
  std::vector<std::string> flags;  // one per file entry
  std::vector<int> offered;        // componentList before the copy phase
  std::vector<int> chosen;         // parallel to offered
  std::vector<int> expected;
};

TEST(BuildCopyList, TakesRequiredChosenAndFollowing) {
  const ListCase cases[] = {
      {"nothing required", {"", "C", "I1"}, {}, {}, {}},
      {"required only", {"R", "", "R"}, {}, {}, {0, 2}},
      {"chosen component", {"D", "D", "R"}, {0, 1}, {0, 1}, {1, 2}},
      {"follow count ignores the followers' flags", {"R2", "D3", "", ""}, {1}, {0}, {0, 1, 2}},
      {"unchosen D with follow count brings nothing", {"D2", "", "R"}, {0}, {0}, {2}},
      {"DR is always copied", {"DR"}, {0}, {0}, {0}},
      {"comment number is no follow count", {"RW3", "", "R"}, {}, {}, {0, 2}},
      {"W3R2", {"W3R2", "", "", ""}, {}, {}, {0, 1, 2}},
      {"follow count past the end", {"R5", ""}, {}, {}, {0, 1}},
      // Flags DD offer the entry on two lines: either one still selected
      // brings it in.
      {"DD with its first line deselected", {"DD", "R"}, {0, 0}, {0, 1}, {0, 1}},
      {"DD with its second line deselected", {"DD", "R"}, {0, 0}, {1, 0}, {0, 1}},
      {"DD with both lines deselected", {"DD", "R"}, {0, 0}, {0, 0}, {1}},
      {"DD behind another component", {"D", "DD"}, {0, 1, 1}, {0, 0, 1}, {1}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptModel model;
    for (std::size_t i = 0; i < c.flags.size(); ++i)
      model.fileEntries[i].flags = model.AddPoolString(c.flags[i]);
    model.fileEntryCount = static_cast<std::int16_t>(c.flags.size());
    InstallSelection selection;
    selection.componentList.fill(-1);
    for (std::size_t i = 0; i < c.offered.size(); ++i) {
      selection.componentList[i] = static_cast<std::int16_t>(c.offered[i]);
      selection.chosen[i] = static_cast<std::int16_t>(c.chosen[i]);
    }
    selection.copiedBytes = 12345;
    BuildCopyList(model, selection);

    std::vector<int> got;
    for (int j; (j = NextCopyEntry(&selection)) != -1;) got.push_back(j);
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(selection.entryCount, static_cast<int>(c.expected.size()));
    EXPECT_EQ(selection.componentList[c.expected.size()], -1);
    EXPECT_EQ(selection.copiedBytes, 0);
    EXPECT_EQ(selection.neededBytes, 1);  // raised from 0
    EXPECT_EQ(NextCopyEntry(&selection), -1);  // stays exhausted
  }
  EXPECT_EQ(NextCopyEntry(nullptr), -1);
}

// The bytes to copy, the progress bar's total: every listed entry once, by
// its size in the script, whatever brought it in.
TEST(BuildCopyList, BytesToCopyWeighEveryListedEntryOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    std::vector<std::int16_t> sizesK;
    std::int64_t needed;
  } cases[] = {
      {"followers count", {"R2", "", "", "R"}, {1, 2, 3, 4}, 10 * 1024},
      {"an entry left out does not", {"R", "D", "R"}, {1, 50, 2}, 3 * 1024},
      {"DR counts once", {"DR"}, {7}, 7 * 1024},
      {"a negative size weighs nothing", {"R", "R"}, {-25536, 5}, 5 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptModel model;
    for (std::size_t i = 0; i < c.flags.size(); ++i) {
      model.fileEntries[i].flags = model.AddPoolString(c.flags[i]);
      model.fileEntries[i].sizeK = c.sizesK[i];
    }
    model.fileEntryCount = static_cast<std::int16_t>(c.flags.size());
    InstallSelection selection;
    selection.componentList.fill(-1);
    selection.neededBytes = 999;  // the components' figure, which the copy does not use
    BuildCopyList(model, selection);
    EXPECT_EQ(selection.neededBytes, c.needed);
  }
}

}  // namespace
}  // namespace varno
