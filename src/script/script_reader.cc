// The script reader: framing, blocks and records, and the lexical rules.

#include "script/script_reader.h"

#include <algorithm>
#include <cstring>

#include "script/script_model.h"
#include "script/script_scrambler.h"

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
  const int length = header[0] | (header[1] << 8);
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

int ReadScriptLine(ScriptByteSource& file, ScriptReader& r) {
  while (true) {
    r.length = 0;
    r.line[0] = '\0';
    r.lineCut = false;
    if (r.section == kSectionEnd) return kSectionEnd;

    const int section = r.section;  // the rules of the previous line's section
    const bool keepsBlanks = section == kSectionExec || section == kSectionIni;
    const bool plainCommas = section == kSectionIni;
    bool inComment = false;
    bool inQuotes = false;
    // The line is built through locals: a store into a char buffer may
    // alias any field of the reader, which would make the compiler reload
    // them all after every character.
    char* const out = r.line.data();
    std::size_t length = 0;
    int position = r.position;
    int count = r.count;
    auto store = [&](char c) {
      if (length == 0) r.lineNumber = r.physicalLine;
      out[length++] = c;
    };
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
        inComment = false;
        if (length > 0) break;
        continue;  // empty lines are not handed out; quotes carry on
      }
      if (inComment) continue;
      switch (c) {
        case ' ':
          if (inQuotes || (keepsBlanks && length > 0)) store(' ');
          break;
        case '"':
          if (!plainCommas) inQuotes = !inQuotes;
          break;
        case ',':
          store(inQuotes || plainCommas ? ',' : kFieldSeparator);
          break;
        case ';':
          if (inQuotes) {
            store(';');
          } else {
            inComment = true;
          }
          break;
        default:
          if (c > 0x20) store(static_cast<char>(c));  // other control bytes are dropped
          break;
      }
      if (length == kMaxLineLength) {
        r.lineCut = true;
        break;
      }
    }
    r.position = static_cast<std::int16_t>(position);
    r.length = length;
    r.line[r.length] = '\0';
    if (r.section == kSectionEnd) {
      r.length = 0;
      r.line[0] = '\0';
      return kSectionEnd;
    }
    if (r.line[0] == '[' && section != kSectionIni) {
      const int named = LookUpSection(r);
      if (named != section) {
        r.section = static_cast<std::int16_t>(named);
        r.headerLine = r.lineNumber;
        continue;  // a header: read on
      }
    }
    return section;
  }
}

}  // namespace varno
