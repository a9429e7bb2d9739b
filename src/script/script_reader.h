// The script reader: turns the bytes of a script file, plain or scrambled,
// into logical lines, and tells with each line which section it belongs to.
// It applies the lexical rules (comments, quotes, blanks, field separators,
// section headers) so that the section parser sees separated fields.
//
// The file is read in 512-byte blocks (or one record at a time); a line is
// built in a fixed 384-byte buffer; nothing is allocated.

#ifndef VARNO_SCRIPT_SCRIPT_READER_H_
#define VARNO_SCRIPT_SCRIPT_READER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace varno {

// Section numbers, as ReadScriptLine returns them.
enum ScriptSection : int {
  kSectionEnd = -1,   // the script has ended
  kSectionNone = 0,   // before the first header
  kSectionSetup = 1,
  kSectionDisks = 2,
  kSectionDirectories = 3,
  kSectionApps = 4,
  kSectionProgman = 5,
  kSectionExec = 6,
  kSectionIni = 7,
  kSectionComments = 8,
};

// The header texts of sections 1 to 8, compared exactly.
inline constexpr std::array<std::string_view, 8> kSectionHeaders = {
    "[setup]", "[disks]", "[directories]", "[apps]", "[progman]", "[exec]", "[ini]", "[comments]"};

inline constexpr std::size_t kBlockSize = 512;
inline constexpr std::size_t kMaxLineLength = 383;

// What the reader needs of an open script file.
class ScriptByteSource {
 public:
  virtual ~ScriptByteSource() = default;
  // Reads up to `count` bytes: the count read, 0 at the end, -1 on error.
  virtual int Read(void* buffer, int count) = 0;
  // Moves to `offset` from the start: the new position, or -1.
  virtual long SeekToStart(long offset) = 0;
};

// A script held in memory (tests, fuzzing, varno-kit).
class MemoryByteSource : public ScriptByteSource {
 public:
  explicit MemoryByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  explicit MemoryByteSource(std::string_view text)
      : bytes_(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) {}
  int Read(void* buffer, int count) override;
  long SeekToStart(long offset) override;

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// The state of reading one script file. Start with a value-initialised one.
struct ScriptReader {
  std::int16_t section = kSectionNone;
  std::array<std::uint8_t, kBlockSize> block{};
  std::array<char, kMaxLineLength + 1> line{};
  std::int16_t position = 0;
  std::int32_t count = 0;
  bool scrambled = false;  // set by DetectFraming

  // Length of the text in `line`.
  std::size_t length = 0;

  // What an author's checker wants to know; the installer ignores it.
  int physicalLine = 1;        // the file's line being read, from 1
  int lineNumber = 0;          // where the line handed out began
  int headerLine = 0;          // where the header most recently taken began
  bool lineCut = false;        // the line handed out was cut at 383 characters
  bool lostLastLine = false;   // the script ended inside a line without LF
  bool zeroInText = false;     // a zero byte in the text ended the script
  bool oversizedRecord = false;  // a record longer than 512 bytes ended it
  bool ended = false;          // the end of the script has been read

  std::string_view Line() const { return {line.data(), length}; }
};

// Reads the first three bytes and decides plain or scrambled; a plain file
// is then read from its start again.
void DetectFraming(ScriptByteSource& file, ScriptReader& reader);

// The next byte of script text (0 to 255), or 0 at the end of the script,
// on a read error, or at a zero byte in the text.
int ReadScriptByte(ScriptByteSource& file, ScriptReader& reader);

// Fills reader.line with the next logical line and returns its section
// (1 to 8), 0 for a line before every header, or -1 at the end. Header
// lines are consumed, not returned, unless they name the current section.
int ReadScriptLine(ScriptByteSource& file, ScriptReader& reader);

// The section whose header equals the current line exactly, or the
// reader's current section when none does.
int LookUpSection(const ScriptReader& reader);

}  // namespace varno

#endif  // VARNO_SCRIPT_SCRIPT_READER_H_
