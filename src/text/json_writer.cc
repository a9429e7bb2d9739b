#include "text/json_writer.h"

#include <array>
#include <cstdio>

#include "text/utf8.h"

namespace varno {
namespace {

// The bytes a JSON string holds as they are: printable ASCII but the quote
// and the backslash. A record writes a few such strings for every file.
constexpr std::array<bool, 256> kPlainJsonBytes = [] {
  std::array<bool, 256> plain{};
  for (int byte = 0x20; byte < 0x7F; ++byte) plain[byte] = byte != '"' && byte != '\\';
  return plain;
}();

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  std::size_t at = 0;
  while (at < text.size()) {
    // Runs of printable ASCII as they are; DEL, controls and the rest
    // character by character.
    std::size_t plain = at;
    while (plain < text.size() && kPlainJsonBytes[static_cast<unsigned char>(text[plain])]) ++plain;
    if (plain > at) {
      out.append(text.substr(at, plain - at));
      at = plain;
      continue;
    }
    char32_t c;
    if (!NextUtf8(text, &at, &c)) c = 0xFFFD;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      AppendUtf8(out, c);
    }
  }
  out += '"';
}

void JsonWriter::NewLine() {
  text_ += '\n';
  text_.append(2 * open_.size(), ' ');
}

void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (open_.empty()) return;
  if (!open_.back().empty) text_ += ',';
  open_.back().empty = false;
  NewLine();
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  BeforeValue();
  AppendJsonString(text_, key);
  text_ += ": ";
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  text_ += '{';
  open_.push_back({'}'});
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  text_ += '[';
  open_.push_back({']'});
  return *this;
}

JsonWriter& JsonWriter::End() {
  if (open_.empty()) return *this;
  const Level level = open_.back();
  open_.pop_back();
  if (!level.empty) NewLine();
  text_ += level.close;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
  BeforeValue();
  AppendJsonString(text_, value);
  return *this;
}

JsonWriter& JsonWriter::Number(std::int64_t value) {
  BeforeValue();
  text_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  text_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  text_ += "null";
  return *this;
}

const std::string& JsonWriter::Text() {
  if (text_.empty() || text_.back() != '\n') text_ += '\n';
  return text_;
}

}  // namespace varno
