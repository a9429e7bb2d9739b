/*
 * Turns one record line into named fields and back, as a single flat JSON object whose values are
 * strings, whole numbers or booleans. For reading, RecordLine::Parse drives a Reader over the
 * line, which moves a position forward token by token, and ReadField picks the value's type from
 * its first character; the typed getters then look fields up by key. For writing, RecordLineWriter
 * appends pairs straight to its text, while RecordLine collects fields first and Text prints them
 * in order. A line that fails anywhere leaves the RecordLine with no fields, so a half-read line
 * is not seen.
 */
#include "record/record_line.h"

#include <array>
#include <charconv>

#include "text/json_writer.h"
#include "text/utf8.h"

namespace varno {
namespace {

// The bytes that end a run of plain characters in a JSON string: the
// quote, the backslash and the control characters.
constexpr std::array<bool, 256> kEndsPlain = [] {
  std::array<bool, 256> ends{};
  for (int c = 0; c < 0x20; ++c) ends[static_cast<std::size_t>(c)] = true;
  ends['"'] = ends['\\'] = true;
  return ends;
}();

}  // namespace

// A reader of one JSON line, which refuses anything but what Text writes
// (and the blanks JSON allows between tokens).
class RecordLine::Reader {
 public:
  // Keeps a view of the text, not a copy, so the line must outlive the reader.
  explicit Reader(std::string_view text) : text_(text) {}

  // A newline is not a blank here, as ParseRecordText splits at them; the carriage return is, so a
  // line ending in CR LF still parses.
  void Blanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  // Moves past `c` only when it is there, so a caller can try one token and then another; blanks
  // before it are skipped either way.
  bool Take(char c) {
    Blanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool AtEnd() {
    Blanks();
    return at_ == text_.size();
  }
  // The '\0' given at the end starts no value, so ReadField goes on to Integer, which finds no
  // digit and refuses the line.
  char Peek() {
    Blanks();
    return at_ < text_.size() ? text_[at_] : '\0';
  }
  // Compares a prefix: in "truex" the word matches, and the stray letter is refused by whatever
  // token is asked for next.
  bool Word(std::string_view word) {
    Blanks();
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  bool String(std::string* out) {
    if (!Take('"')) return false;
    out->clear();
    // Only bytes above ASCII taken as they stand can make the string no
    // UTF-8 (an escape always gives a whole character).
    bool ascii = true;
    while (at_ < text_.size()) {
      // The plain characters up to the next quote or escape, at once.
      std::size_t plain = at_;
      // All bytes of the run ORed together: the top bit is set when at least one byte is 0x80 or
      // above, which spares a test per byte.
      unsigned char seen = 0;
      while (plain < text_.size() && !kEndsPlain[static_cast<unsigned char>(text_[plain])]) {
        seen |= static_cast<unsigned char>(text_[plain]);
        ++plain;
      }
      ascii = ascii && seen < 0x80;
      out->append(text_.data() + at_, plain - at_);
      at_ = plain;
      // The text ran out before a closing quote: the string is refused below.
      if (at_ == text_.size()) break;
      const char c = text_[at_++];
      if (c == '"') return ascii || IsUtf8(*out);
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (at_ >= text_.size()) return false;
      const char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/': *out += e; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'u': {
          char32_t c32 = 0;
          if (!Hex4(&c32)) return false;
          if (c32 >= 0xD800 && c32 <= 0xDBFF) {
            // A surrogate pair.
            char32_t low = 0;
            if (!Word("\\u") || !Hex4(&low) || low < 0xDC00 || low > 0xDFFF) return false;
            // Each half carries ten bits. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            c32 = 0x10000 + ((c32 - 0xD800) << 10) + (low - 0xDC00);
          } else if (c32 >= 0xDC00 && c32 <= 0xDFFF) {
            return false;
          }
          AppendUtf8(*out, c32);
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  bool Integer(std::int64_t* out) {
    Blanks();
    bool negative = false;
    if (at_ < text_.size() && text_[at_] == '-') {
      negative = true;
      ++at_;
    }
    const std::size_t start = at_;
    std::uint64_t value = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      const unsigned digit = static_cast<unsigned>(text_[at_] - '0');
      // Tests before multiplying, so that value * 10 + digit cannot wrap round 64 bits and pass
      // for a small number.
      if (value > (UINT64_MAX - digit) / 10) return false;
      value = value * 10 + digit;
      ++at_;
    }
    if (at_ == start) return false;
    // The negative side reaches one further: -9223372036854775808 is taken, 9223372036854775808 is
    // not. The sign is applied in unsigned arithmetic, where negating 2^63 is well defined.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    if (value > limit) return false;
    *out = negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
    // A fraction or an exponent makes it no integer.
    return at_ == text_.size() || (text_[at_] != '.' && text_[at_] != 'e' && text_[at_] != 'E');
  }

 private:
  bool Hex4(char32_t* out) {
    // The subtraction cannot wrap, because at_ never passes the end of the text; keep that so
    // wherever at_ is moved.
    if (text_.size() - at_ < 4) return false;
    char32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<char32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<char32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<char32_t>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    *out = value;
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

void RecordLineWriter::Key(std::string_view key) {
  // More than one character past start_ means a pair is already there and needs a comma after it.
  // Counting from start_ matters because AppendRecordEventText may be given a string that already
  // holds earlier lines.
  if (text_.size() > start_ + 1) text_ += ", ";
  AppendJsonString(text_, key);
  text_ += ": ";
}

RecordLineWriter& RecordLineWriter::Set(std::string_view key, std::string_view value) {
  Key(key);
  AppendJsonString(text_, value);
  return *this;
}

RecordLineWriter& RecordLineWriter::SetNumber(std::string_view key, std::int64_t value) {
  Key(key);
  // The longest value, the lowest 64-bit integer, takes 20 characters with its sign. to_chars
  // writes no terminator, hence the append up to end.ptr.
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  text_.append(digits, end.ptr);
  return *this;
}

RecordLineWriter& RecordLineWriter::SetBool(std::string_view key, bool value) {
  Key(key);
  text_ += value ? "true" : "false";
  return *this;
}

// Keeps keys unique: setting one again replaces its value and type but not its place in the line.
RecordLine& RecordLine::Put(Field field) {
  for (Field& f : fields_) {
    if (f.key == field.key) {
      f = std::move(field);
      return *this;
    }
  }
  fields_.push_back(std::move(field));
  return *this;
}

RecordLine& RecordLine::Set(std::string_view key, std::string_view value) {
  return Put(Field{std::string(key), Type::kString, std::string(value), 0});
}

RecordLine& RecordLine::SetNumber(std::string_view key, std::int64_t value) {
  return Put(Field{std::string(key), Type::kNumber, {}, value});
}

RecordLine& RecordLine::SetBool(std::string_view key, bool value) {
  return Put(Field{std::string(key), Type::kBool, {}, value ? 1 : 0});
}

std::string RecordLine::Text() const {
  std::string out = "{";
  for (const Field& f : fields_) {
    if (out.size() > 1) out += ", ";
    AppendJsonString(out, f.key);
    out += ": ";
    switch (f.type) {
      case Type::kString: AppendJsonString(out, f.text); break;
      case Type::kNumber: out += std::to_string(f.number); break;
      case Type::kBool: out += f.number ? "true" : "false"; break;
    }
  }
  return out + "}";
}

std::optional<RecordLine> RecordLine::Parse(std::string_view line) {
  RecordLine parsed;
  if (!Parse(line, &parsed)) return std::nullopt;
  return parsed;
}

bool RecordLine::Parse(std::string_view line, RecordLine* into) {
  Reader reader(line);
  std::vector<Field>& fields = into->fields_;
  fields.reserve(16);  // more than any line of a record holds
  // The fields of the line read before are overwritten where they stand,
  // so that their storage serves again.
  std::size_t count = 0;
  bool ok = reader.Take('{');
  // An empty object is a valid line with no fields. After a comma the loop demands another field,
  // so a trailing comma is refused.
  if (ok && !reader.Take('}')) {
    do {
      if (count == fields.size()) fields.emplace_back();
      Field& field = fields[count];
      ok = ReadField(reader, &field);
      if (!ok) break;
      // A key given twice keeps its last value, in the first one's place.
      std::size_t same = 0;
      while (fields[same].key != field.key) ++same;
      // The search ends at the new field itself at the latest. For {"a": 1, "b": 2, "a": 3} the
      // third field finds same = 0 and is swapped there; count stays 2, and the old value is left
      // in the spare place for the next field or the resize to drop.
      if (same != count) {
        std::swap(fields[same], field);
      } else {
        ++count;
      }
    } while (reader.Take(','));
    ok = ok && reader.Take('}');
  }
  ok = ok && reader.AtEnd();
  fields.resize(ok ? count : 0);
  return ok;
}

bool RecordLine::ReadField(Reader& reader, Field* field) {
  if (!reader.String(&field->key) || !reader.Take(':')) return false;
  const char next = reader.Peek();
  // The field may still hold a value from the line read before, so what its new type does not use
  // is reset.
  field->number = 0;
  if (next == '"') {
    field->type = Type::kString;
    return reader.String(&field->text);
  }
  field->text.clear();
  if (next == 't' || next == 'f') {
    field->type = Type::kBool;
    if (reader.Word("true")) {
      field->number = 1;
      return true;
    }
    return reader.Word("false");
  }
  // Whatever is left must be an integer: null, an array, an object or a fraction fails here and
  // refuses the whole line, even under a key nobody asks for.
  field->type = Type::kNumber;
  return reader.Integer(&field->number);
}

// A key held with another type counts as missing: "size": "5" gives no number, and ReadEventLine
// then takes 0.
const RecordLine::Field* RecordLine::Find(std::string_view key, Type type) const {
  for (const Field& f : fields_) {
    if (f.key == key) return f.type == type ? &f : nullptr;
  }
  return nullptr;
}

std::string RecordLine::String(std::string_view key) const {
  return std::string(StringView(key));
}

// The view points into the field's own text, so it must not be used after the next Parse into this
// line or a TakeString of the same key. A missing key and an empty string look alike.
std::string_view RecordLine::StringView(std::string_view key) const {
  const Field* f = Find(key, Type::kString);
  return f ? std::string_view(f->text) : std::string_view();
}

// The field stays in the line but its text is moved out, so each key should be taken once.
std::string RecordLine::TakeString(std::string_view key) {
  Field* f = const_cast<Field*>(Find(key, Type::kString));
  return f ? std::move(f->text) : std::string();
}

// Unlike the string getters, tells a missing key from a zero, so that callers choose their own
// default.
std::optional<std::int64_t> RecordLine::Number(std::string_view key) const {
  const Field* f = Find(key, Type::kNumber);
  if (!f) return std::nullopt;
  return f->number;
}

bool RecordLine::Bool(std::string_view key) const {
  const Field* f = Find(key, Type::kBool);
  return f && f->number != 0;
}

}  // namespace varno
