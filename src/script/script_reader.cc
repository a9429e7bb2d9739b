// The script reader: framing, blocks and records, and the lexical rules.

#include "script/script_reader.h"

#include <algorithm>
#include <cstring>

#include "script/script_model.h"
#include "script/script_scrambler.h"
#include "text/little_endian.h"

namespace varno {

int MemoryByteSource::Read(void* buffer, int count) {
  if (count <= 0) return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(count), bytes_.size() - position_);
  if (n) std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  return static_cast<int>(n);
}

long MemoryByteSource::SeekToStart(long offset) {
  if (offset < 0 || static_cast<std::size_t>(offset) > bytes_.size()) return -1;
  position_ = static_cast<std::size_t>(offset);
  return offset;
}

namespace {

// Reads exactly `count` bytes unless the file ends or fails first.
int ReadFully(ScriptByteSource& file, std::uint8_t* buffer, int count) {
  int total = 0;
  while (total < count) {
    const int n = file.Read(buffer + total, count - total);
    if (n <= 0) break;
    total += n;
  }
  return total;
}

// Refills the block; false at the end of the script.
bool Refill(ScriptByteSource& file, ScriptReader& r) {
  r.position = 0;
  r.count = 0;
  if (!r.scrambled) {
    const int n = file.Read(r.block.data(), static_cast<int>(kBlockSize));
    if (n <= 0) return false;
    r.count = n;
    return true;
  }
  std::uint8_t header[2];
  if (ReadFully(file, header, 2) < 2) return false;
  const int length = static_cast<int>(Le16(header));
  if (length == 0) return false;
  if (static_cast<std::size_t>(length) > kBlockSize) {
    // Longer than any record we write and than the block: the script is
    // damaged, and the loader rejects it.
    r.oversizedRecord = true;
    return false;
  }
  if (ReadFully(file, r.block.data(), length) < length) return false;
  DescrambleRecord(std::span(r.block.data(), static_cast<std::size_t>(length)));
  r.count = length;
  return true;
}

}  // namespace

void DetectFraming(ScriptByteSource& file, ScriptReader& reader) {
  std::uint8_t first[3] = {};
  const int n = ReadFully(file, first, 3);
  reader.scrambled = n == 3 && std::equal(kScrambledMark.begin(), kScrambledMark.end(), first);
  if (!reader.scrambled) file.SeekToStart(0);
}

int ReadScriptByte(ScriptByteSource& file, ScriptReader& r) {
  if (r.ended) return 0;
  if (r.position >= r.count && !Refill(file, r)) {
    r.ended = true;
    return 0;
  }
  const int c = r.block[static_cast<std::size_t>(r.position++)];
  if (c == 0) {
    r.zeroInText = true;
    r.ended = true;
  }
  return c;
}

int LookUpSection(const ScriptReader& reader) {
  const std::string_view line = reader.Line();
  for (std::size_t i = 0; i < kSectionHeaders.size(); ++i) {
    if (line == kSectionHeaders[i]) return static_cast<int>(i) + 1;
  }
  return reader.section;
}

namespace {

// How a line is read depends on the section of the line before it.
struct LineRules {
  bool keepsBlanks;  // blanks after the line's first character are text
  bool plainCommas;  // commas are text, and quotes are neither text nor quotes
};

LineRules RulesOf(int section) {
  return {section == kSectionExec || section == kSectionIni, section == kSectionIni};
}

// The lexical state within one line: what each byte adds to it.
struct LineLexer {
  LineRules rules;
  bool inComment = false;
  bool inQuotes = false;

  // The character the byte `c` (not 0 or a line feed) adds to a line of
  // `length` characters so far, or '\0' for none.
  char Take(int c, std::size_t length) {
    if (inComment) return '\0';
    switch (c) {
      case ' ': return inQuotes || (rules.keepsBlanks && length > 0) ? ' ' : '\0';
      case '"':
        if (!rules.plainCommas) inQuotes = !inQuotes;
        return '\0';
      case ',': return inQuotes || rules.plainCommas ? ',' : kFieldSeparator;
      case ';':
        if (inQuotes) return ';';
        inComment = true;
        return '\0';
      default: return c > 0x20 ? static_cast<char>(c) : '\0';  // other control bytes are dropped
    }
  }
};

// Reads up to the end of the next non-empty line, the end of the script
// or a full line buffer, and leaves the text in r.line. At the end of the
// script r.section becomes kSectionEnd.
void ReadLineText(ScriptByteSource& file, ScriptReader& r, LineRules rules) {
  LineLexer lexer{rules};
  // The line is built through locals: a store into a char buffer may
  // alias any field of the reader, which would make the compiler reload
  // them all after every character.
  char* const out = r.line.data();
  std::size_t length = 0;
  int position = r.position;
  int count = r.count;
  while (true) {
    int c;
    if (position < count) {
      c = r.block[static_cast<std::size_t>(position++)];
      if (c == 0) r.zeroInText = r.ended = true;
    } else {
      r.position = static_cast<std::int16_t>(position);
      c = ReadScriptByte(file, r);
      position = r.position;
      count = r.count;
    }
    if (c == 0) {
      r.lostLastLine = length > 0;
      r.section = kSectionEnd;
      break;
    }
    if (c == '\n') {
      ++r.physicalLine;
      lexer.inComment = false;
      if (length > 0) break;
      continue;  // empty lines are not handed out; quotes carry on
    }
    const char kept = lexer.Take(c, length);
    if (kept != '\0') {
      if (length == 0) r.lineNumber = r.physicalLine;
      out[length++] = kept;
    }
    if (length == kMaxLineLength) {
      r.lineCut = true;
      break;
    }
  }
  r.position = static_cast<std::int16_t>(position);
  r.length = length;
  r.line[r.length] = '\0';
}

void ClearLine(ScriptReader& r) {
  r.length = 0;
  r.line[0] = '\0';
}

// Moves the reader into the section the line heads, if it is a header of
// another section than `section`; true when it did.
bool EnterSection(ScriptReader& r, int section) {
  if (r.line[0] != '[' || section == kSectionIni) return false;
  const int named = LookUpSection(r);
  if (named == section) return false;
  r.section = static_cast<std::int16_t>(named);
  r.headerLine = r.lineNumber;
  return true;
}

}  // namespace

int ReadScriptLine(ScriptByteSource& file, ScriptReader& r) {
  while (true) {
    ClearLine(r);
    r.lineCut = false;
    if (r.section == kSectionEnd) return kSectionEnd;
    const int section = r.section;  // the rules of the previous line's section
    ReadLineText(file, r, RulesOf(section));
    if (r.section == kSectionEnd) {
      ClearLine(r);
      return kSectionEnd;
    }
    if (EnterSection(r, section)) continue;  // a header: read on
    return section;
  }
}

}  // namespace varno
