// JsonWriter: writes one JSON document, nested objects and arrays, into a
// string as its values are given, indented two blanks a level so that
// people can read it and any JSON tool can parse it. The caller opens and
// closes what it opens; keys come in the order they are written. Strings
// are UTF-8; a byte that is no UTF-8 is written as U+FFFD, so that the
// document stays valid whatever text a record or a script holds.

#ifndef VARNO_TEXT_JSON_WRITER_H_
#define VARNO_TEXT_JSON_WRITER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varno {

class JsonWriter {
 public:
  // A value in an array, or at the top.
  JsonWriter& BeginObject();
  JsonWriter& BeginArray();
  JsonWriter& String(std::string_view value);
  JsonWriter& Number(std::int64_t value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();
  JsonWriter& End();  // closes the innermost object or array

  // The key of the next value, in an object.
  JsonWriter& Key(std::string_view key);

  // The document, with a line end, once everything is closed.
  const std::string& Text();

 private:
  void BeforeValue();
  void NewLine();
  std::string text_;
  // For each open object or array: its closing bracket and whether it has
  // a member yet.
  struct Level {
    char close;
    bool empty = true;
  };
  std::vector<Level> open_;
  bool afterKey_ = false;
};

// Appends `text` as a JSON string, quoted and escaped.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace varno

#endif  // VARNO_TEXT_JSON_WRITER_H_
