// Whole scripts full of lexical traps give exactly the expected model, in
// plain form and scrambled with records cut anywhere.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "script/script_json.h"
#include "script/script_scrambler.h"
#include "script/script_sections.h"
#include "support/host_files.h"

namespace varno {
namespace {

std::string ReadData(const std::string& name) {
  const std::string path = std::string(VARNO_SCRIPT_TEST_DATA) + "/" + name;
  EXPECT_TRUE(std::filesystem::is_regular_file(path)) << name;
  return testing::ReadHostFile(path);
}

std::string Dump(std::string_view bytes) {
  ScriptModel model;
  MemoryByteSource source(bytes);
  const bool accepted = ParseScript(source, model) != 0;
  if (accepted) {
    model.ChooseDefaultDestination();
    model.ReserveSourcePath();
  }
  return DumpScriptJson(model, accepted);
}

// traps.inf holds: lines before the first header, CR LF and LF ends, TAB,
// quoted commas and semicolons, a header in the wrong case (a sixth [setup]
// line), a byte above 0x7F, an empty 0 directory before the real default,
// a 400-character line, [exec] blanks and a second [exec] line, comment
// text before its group, [ini] quoting and comments, a header after [ini],
// and a last line without LF. zero.inf ends at a zero byte before [apps].
TEST(DumpScript, TrapsGiveTheExpectedModel) {
  for (const char* name : {"traps", "zero"}) {
    const std::string script = ReadData(std::string(name) + ".inf");
    const std::string expected = ReadData(std::string(name) + ".json");
    EXPECT_EQ(Dump(script), expected) << name;
    for (std::size_t length : {1u, 7u, 100u, 512u}) {
      EXPECT_EQ(Dump(ScrambleScript(script, length)), expected) << name << " in records of " << length;
    }
  }
}

TEST(DumpScript, EscapesQuotesControlsAndHighBytes) {
  ScriptModel model;
  model.setup[kAppName] = model.AddPoolString("a\"b\\c\x01\xff");
  model.setup[kPackageName] = model.AddPoolString("");
  const std::string json = DumpScriptJson(model, false);
  EXPECT_NE(json.find(R"("APPNAME": "a\"b\\c\u0001ÿ")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("PACKAGENAME": "")"), std::string::npos);
  EXPECT_NE(json.find(R"("CAPTIONNAME": null)"), std::string::npos);
}

}  // namespace
}  // namespace varno
