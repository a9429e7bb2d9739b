#include "kit/kit_size_fields.h"

#include <algorithm>
#include <cstring>

#include "kit/kit_codec_files.h"
#include "script/script_scrambler.h"

namespace varno::kit {

namespace {

// Scripts are small; a file larger than this is no script to rewrite.
constexpr std::size_t kLargestScript = 16u << 20;

constexpr std::size_t kSizeField = 8;  // from 0

// Where the size field of the line at [begin, end) lies, under the lexical
// rules of [apps]: commas outside quotes separate, a semicolon outside
// quotes starts a comment. `separators` is how many commas came before
// the field's end, when the line has fewer than nine fields.
struct FieldSpan {
  std::size_t begin = 0, end = 0;
  std::size_t separators = 0;
};

FieldSpan FindField(const std::string& text, std::size_t begin, std::size_t end, std::size_t field) {
  FieldSpan span;
  bool inQuotes = false;
  std::size_t fieldStart = begin;
  std::size_t content = end;  // where the line's text ends: comment or CR
  for (std::size_t i = begin; i < end; ++i) {
    const char c = text[i];
    if (c == '"') inQuotes = !inQuotes;
    if (inQuotes) continue;
    if (c == ';') {
      content = i;
      break;
    }
    if (c == ',') {
      if (span.separators == field) {
        span.begin = fieldStart;
        span.end = i;
        return span;
      }
      ++span.separators;
      fieldStart = i + 1;
    }
  }
  while (content > begin && (text[content - 1] == '\r' || text[content - 1] == ' ' || text[content - 1] == '\t')) {
    --content;
  }
  span.begin = span.separators == field ? fieldStart : content;
  span.end = content;
  return span;
}

}  // namespace

bool SetFields(std::string& plain, std::vector<FieldEdit> edits) {
  // From the last field of the last line back, so that the offsets of what
  // is still to be done stay where they are.
  std::sort(edits.begin(), edits.end(), [](const FieldEdit& a, const FieldEdit& b) {
    return a.line != b.line ? a.line > b.line : a.field > b.field;
  });
  std::vector<std::size_t> starts = {0};
  for (std::size_t i = 0; i < plain.size() && plain[i] != '\0'; ++i) {
    if (plain[i] == '\n') starts.push_back(i + 1);
  }
  for (const FieldEdit& edit : edits) {
    if (edit.line < 1 || static_cast<std::size_t>(edit.line) > starts.size()) return false;
    const std::size_t begin = starts[static_cast<std::size_t>(edit.line - 1)];
    std::size_t end = plain.find('\n', begin);
    if (end == std::string::npos) end = plain.size();
    FieldSpan span = FindField(plain, begin, end, edit.field);
    std::string value = edit.value;
    if (span.separators < edit.field) value = std::string(edit.field - span.separators, ',') + value;
    // Keep the blanks around a field's text.
    while (span.begin < span.end && plain[span.begin] == ' ') ++span.begin;
    while (span.end > span.begin && plain[span.end - 1] == ' ') --span.end;
    plain.replace(span.begin, span.end - span.begin, value);
  }
  return true;
}

bool SetSizeFields(std::string& plain, const std::vector<SizeFix>& fixes) {
  std::vector<FieldEdit> edits;
  for (const SizeFix& fix : fixes) edits.push_back({fix.line, kSizeField, std::to_string(fix.kiB)});
  return SetFields(plain, std::move(edits));
}

Problem RewriteSizeFields(const std::string& path, const std::vector<SizeFix>& fixes) {
  InputFile in;
  if (Problem opened = in.Open(path); !opened.ok()) return opened;
  if (in.size() > kLargestScript) {
    return Problem::InvalidInput("'" + path + "' is too large to be rewritten as a script");
  }
  std::string bytes;
  unsigned char chunk[32768];
  for (long n; (n = in.Read(chunk, sizeof chunk)) > 0 && bytes.size() <= kLargestScript;) {
    bytes.append(reinterpret_cast<char*>(chunk), static_cast<std::size_t>(n));
  }
  if (in.error_number() != 0) {
    return Problem::IoError("cannot read '" + path + "': " + std::strerror(in.error_number()));
  }
  UnscrambleResult unscrambled;
  const bool scrambled = UnscrambleScript(bytes, unscrambled);
  std::string plain = scrambled ? unscrambled.plain : bytes;
  if (!SetSizeFields(plain, fixes)) {
    return Problem::InvalidInput("'" + path + "' changed while it was checked");
  }
  // What follows the scrambled script's end is no part of it, but it is
  // the maker's: it stays, after the new end.
  const std::string out =
      scrambled ? ScrambleScript(plain) + bytes.substr(unscrambled.end) : plain;
  return WriteWholeOutputFile(path, out);
}

}  // namespace varno::kit
