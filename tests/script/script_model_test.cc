// The script model: string pool, field splitting, numbers, validation and
// the destination and source path slots.

#include "script/script_model.h"

#include <gtest/gtest.h>

#include <string>

namespace varno {
namespace {

constexpr char kSep = kFieldSeparator;

TEST(ParseNumber, ReadsDigitsBlanksSignAndWrapsAt16Bits) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"12", 12},       {"-7", -7},       {"1 2", 12},       {"12abc", 12},  {"abc", 0},
      {"", 0},          {"70000", 4464},  {"40000", -25536}, {" 5", 5},      {"-", 0},
      {"5\x1B" "9", 5}, {"--3", 0},       {"3-4", 3},        {"-32768", -32768},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(StringPool, FirstStringIsOneAndIndexZeroIsEmpty) {
  ScriptModel model;
  EXPECT_EQ(model.GetPoolString(0), "");
  EXPECT_EQ(model.AddPoolString("abc"), 1);
  EXPECT_EQ(model.AddPoolString("de"), 5);
  EXPECT_EQ(model.GetPoolString(1), "abc");
  EXPECT_EQ(model.GetPoolString(5), "de");
  // The offered length may run past a zero byte: the string ends there.
  const StringIndex cut = model.AddPoolString("xy\0zz", 5);
  EXPECT_EQ(model.GetPoolString(cut), "xy");
  EXPECT_EQ(model.AddPoolString("q"), cut + 3);
  // An index that names no string reads empty instead of past the pool.
  EXPECT_EQ(model.GetPoolString(60000), "");
}

TEST(StringPool, StopsBelowTheBoundAndKeepsEarlierStrings) {
  ScriptModel model;
  const StringIndex first = model.AddPoolString("first");
  const std::string chunk(999, 'x');
  StringIndex last = 0;
  for (StringIndex i; (i = model.AddPoolString(chunk)) != 0;) last = i;
  ASSERT_NE(last, 0);
  EXPECT_LT(model.PoolUsed(), static_cast<std::size_t>(kPoolLimit));
  EXPECT_EQ(model.AddPoolString(chunk), 0);
  // A short string may still fit; one that reaches the bound never does.
  const std::size_t room = kPoolLimit - model.PoolUsed();
  EXPECT_EQ(model.AddPoolString(std::string(room, 'y')), 0);
  EXPECT_NE(model.AddPoolString(std::string(room - 1, 'y')), 0);
  EXPECT_EQ(model.PoolUsed(), static_cast<std::size_t>(kPoolLimit));
  EXPECT_EQ(model.AddPoolString(""), 0);
  EXPECT_EQ(model.GetPoolString(first), "first");
  EXPECT_EQ(model.GetPoolString(last), chunk);
}

TEST(ParseFields, SplitsAtSeparatorsAndLeavesMissingFieldsAlone) {
  using K = FieldKind;
  struct Case {
    std::string line;
    std::vector<K> kinds;
    std::vector<std::string> expected;  // "<0>" for a slot left at 0
  } cases[] = {
      {std::string("a") + kSep + kSep + "b", {K::kText, K::kText, K::kText}, {"a", "", "b"}},
      {"a", {K::kText, K::kText, K::kText}, {"a", "<0>", "<0>"}},
      {std::string("a") + kSep, {K::kText, K::kText}, {"a", "<0>"}},
      {std::string("key") + kSep + "val" + kSep + "more", {K::kSkip, K::kText}, {"val", "<0>"}},
      {std::string("a") + kSep + "b" + kSep + "c", {K::kText, K::kText}, {"a", "b"}},
      {"", {K::kText}, {"<0>"}},
  };
  for (const Case& c : cases) {
    ScriptModel model;
    std::vector<std::uint16_t> slots(c.expected.size(), 0);
    model.ParseFields(c.line, c.kinds, slots);
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const std::string got = slots[i] == 0 ? "<0>" : model.GetPoolString(slots[i]);
      EXPECT_EQ(got, c.expected[i]) << "line " << c.line << " slot " << i;
    }
  }
  ScriptModel model;
  std::uint16_t numbers[2] = {};
  model.ParseFields(std::string("-3") + kSep + "1 2", std::vector{K::kNumber, K::kNumber}, numbers);
  EXPECT_EQ(static_cast<std::int16_t>(numbers[0]), -3);
  EXPECT_EQ(numbers[1], 12);
}

ScriptModel AcceptableModel() {
  ScriptModel model;
  for (int k = 0; k < kMaxSetupLines; ++k) model.setup[k] = model.AddPoolString("v");
  model.setupLineCount = 5;
  model.diskCount = model.directoryCount = model.fileEntryCount = 1;
  return model;
}

TEST(Validate, NeedsFiveSetupValuesAndOneOfEachTable) {
  EXPECT_EQ(AcceptableModel().ValidateScriptModel(), 1);
  struct Case {
    const char* name;
    void (*spoil)(ScriptModel&);
  } cases[] = {
      {"four setup lines", [](ScriptModel& m) { m.setupLineCount = 4; }},
      {"a setup key without value", [](ScriptModel& m) { m.setup[kReleaseString] = 0; }},
      {"no disks", [](ScriptModel& m) { m.diskCount = 0; }},
      {"no directories", [](ScriptModel& m) { m.directoryCount = 0; }},
      {"no file entries", [](ScriptModel& m) { m.fileEntryCount = 0; }},
  };
  for (const Case& c : cases) {
    ScriptModel model = AcceptableModel();
    c.spoil(model);
    EXPECT_EQ(model.ValidateScriptModel(), 0) << c.name;
  }
  // A moved-from model has lost its pool and with it its acceptance.
  ScriptModel from = AcceptableModel();
  ScriptModel to = std::move(from);
  EXPECT_EQ(to.ValidateScriptModel(), 1);
  EXPECT_EQ(from.ValidateScriptModel(), 0);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(from.GetPoolString(1), "");      // NOLINT(bugprone-use-after-move)
}

TEST(Destination, DefaultIsTheFirstZeroKeyWithAPath) {
  ScriptModel model;
  auto add = [&model](const char* key, const char* path) {
    DirectoryRecord& d = model.directories[model.directoryCount++];
    d.key = model.AddPoolString(key);
    d.path = path ? model.AddPoolString(path) : 0;
  };
  add("2", "\\SHARED");
  add("0", nullptr);   // missing path
  add("0A", "");       // empty path: passed over too
  add("0B", "C:\\PROG");
  add("0C", "C:\\OTHER");
  model.ChooseDefaultDestination();
  EXPECT_EQ(model.GetDestinationDirectory(), "C:\\PROG");

  model.SetDestinationDirectory("D:\\MINE");
  EXPECT_EQ(model.GetDestinationDirectory(), "D:\\MINE");
  EXPECT_EQ(GetDestinationDirectory(nullptr), "");
  EXPECT_EQ(GetApplicationName(nullptr), "");

  ScriptModel none;
  none.ChooseDefaultDestination();
  EXPECT_EQ(none.destinationDirectory, 0);
}

TEST(SourcePath, LocationFirstThenTheStoredSlot) {
  ScriptModel model;
  std::string out;
  EXPECT_EQ(model.GetSourcePath("A:", out), 1);
  EXPECT_EQ(out, "A:\\");
  EXPECT_EQ(model.GetSourcePath("", out), 0);  // not reserved yet
  model.ReserveSourcePath();
  EXPECT_EQ(model.GetSourcePath("", out), 0);  // 255 blanks read as empty
  EXPECT_EQ(out, "");
  std::string typed = "B:\\DISK2";
  model.StoreSourcePath(typed);
  EXPECT_EQ(typed, "B:\\DISK2\\");
  EXPECT_NE(model.GetSourcePath("", out), 0);
  EXPECT_EQ(out, "B:\\DISK2\\");
}

TEST(SourcePath, StoringNeverReachesTheStringsBehindTheSlot) {
  // The slot is the newest string when the destination is set after it; a
  // short path stored first must not let the destination land inside the
  // slot, where a longer path stored later would overwrite it.
  ScriptModel model;
  model.ReserveSourcePath();
  std::string shortPath = "A:";
  model.StoreSourcePath(shortPath);
  model.SetDestinationDirectory("C:\\DEST");
  std::string longPath(300, 'L');
  model.StoreSourcePath(longPath);
  EXPECT_EQ(model.GetDestinationDirectory(), "C:\\DEST");
  std::string out;
  model.GetSourcePath("", out);
  EXPECT_EQ(out, std::string(255, 'L'));
}

}  // namespace
}  // namespace varno
