// One line of an installation record: a flat JSON object whose values are
// strings, integers or booleans, its keys in the order they were set. The
// record is a file of such lines (JSON Lines), readable by people and by
// any JSON tool. Strings are UTF-8; a string that is not is written with
// its stray bytes as U+FFFD.

#ifndef VARNO_RECORD_RECORD_LINE_H_
#define VARNO_RECORD_RECORD_LINE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varno {

// Writes one line of the same form straight into a string, in the order
// the fields are given: the writer's way, since an installation writes a
// line for every file (RecordLine is the reader's).
class RecordLineWriter {
 public:
  RecordLineWriter() : text_(own_), start_(0) { text_ += '{'; }
  // Appends the line to `out`, whose storage a caller may keep from one
  // line to the next; End finishes it there.
  explicit RecordLineWriter(std::string& out) : text_(out), start_(out.size()) { text_ += '{'; }
  RecordLineWriter(const RecordLineWriter&) = delete;
  RecordLineWriter& operator=(const RecordLineWriter&) = delete;

  RecordLineWriter& Set(std::string_view key, std::string_view value);
  RecordLineWriter& SetNumber(std::string_view key, std::int64_t value);
  RecordLineWriter& SetBool(std::string_view key, bool value);
  // Ends the line, with its line end.
  void End() { text_ += "}\n"; }
  // The line, with its line end.
  std::string Line() {
    End();
    return &text_ == &own_ ? std::move(own_) : text_.substr(start_);
  }

 private:
  void Key(std::string_view key);
  std::string own_;
  std::string& text_;
  std::size_t start_;  // where the line begins in text_
};

class RecordLine {
 public:
  RecordLine& Set(std::string_view key, std::string_view value);
  RecordLine& SetNumber(std::string_view key, std::int64_t value);
  RecordLine& SetBool(std::string_view key, bool value);

  // The JSON text, without a line end.
  std::string Text() const;

  // The object that `line` holds, or nothing when it is no flat object of
  // strings, integers and booleans (nested values and floating-point
  // numbers included).
  static std::optional<RecordLine> Parse(std::string_view line);
  // The same into `into`, whose storage a caller may keep from one line to
  // the next (as the whole record is read); false, `into` left empty, when
  // the line is no such object.
  static bool Parse(std::string_view line, RecordLine* into);

  // A field's value; empty, nothing or false when the field is missing or
  // of another type.
  std::string String(std::string_view key) const;
  // The same as a view into the line, good until the line is read again.
  std::string_view StringView(std::string_view key) const;
  // The same, moved out of the line: the field is empty afterwards.
  std::string TakeString(std::string_view key);
  std::optional<std::int64_t> Number(std::string_view key) const;
  bool Bool(std::string_view key) const;

 private:
  enum class Type { kString, kNumber, kBool };
  struct Field {
    std::string key;
    Type type = Type::kString;
    std::string text;
    std::int64_t number = 0;
  };
  class Reader;
  static bool ReadField(Reader& reader, Field* field);
  const Field* Find(std::string_view key, Type type) const;
  RecordLine& Put(Field field);

  std::vector<Field> fields_;
};

}  // namespace varno

#endif  // VARNO_RECORD_RECORD_LINE_H_
