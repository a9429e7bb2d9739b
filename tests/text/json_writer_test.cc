#include "text/json_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace varno {
namespace {

TEST(JsonWriterTest, NestsAndIndentsWithEmptyContainersOnOneLine) {
  JsonWriter json;
  json.BeginObject().Key("a").Number(-1).Key("b").BeginArray().Bool(true).Null().End();
  json.Key("c").BeginObject().End().Key("d").BeginArray().End().End();
  EXPECT_EQ(json.Text(),
            "{\n"
            "  \"a\": -1,\n"
            "  \"b\": [\n"
            "    true,\n"
            "    null\n"
            "  ],\n"
            "  \"c\": {},\n"
            "  \"d\": []\n"
            "}\n");
}

// Whatever bytes a text holds, the document stays JSON: quotes,
// backslashes and control characters escaped, bytes that are no UTF-8
// replaced, other characters as they are.
TEST(JsonWriterTest, EscapesEveryStringIntoValidJson) {
  struct Case {
    const char* name;
    std::string text;
    const char* json;
  } cases[] = {
      {"plain", "C:TALLY", "\"C:TALLY\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"controls", std::string("\n\t\x01\x7f", 4), "\"\\u000a\\u0009\\u0001\\u007f\""},
      {"a NUL inside", std::string("a\0b", 3), "\"a\\u0000b\""},
      {"UTF-8 stays", "M\xc3\x9csik \xe2\x82\xac", "\"M\xc3\x9csik \xe2\x82\xac\""},
      {"a stray byte", "a\xff" "b", "\"a\xef\xbf\xbd" "b\""},
      {"a cut sequence at the end", "a\xe2\x82", "\"a\xef\xbf\xbd\xef\xbf\xbd\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    AppendJsonString(out, c.text);
    EXPECT_EQ(out, c.json);
  }
}

}  // namespace
}  // namespace varno
