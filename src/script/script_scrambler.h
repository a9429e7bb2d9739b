// The scrambled form of a script file.
//
//   offset 0   3 bytes  mark: 0x0D 0x0A 0x1A
//   offset 3   2 bytes  length L of the first record (little-endian)
//   offset 5   L bytes  the first record, scrambled
//   then       2 bytes  length of the next record, and so on;
//              a length of 0, a short length or a short record ends it.
//
// The records joined in order are the plain script; a record boundary may
// fall anywhere, even inside a line. The installer reads records of 1 to
// 512 bytes; a longer one makes it reject the script.
//
// One record is scrambled in four passes, each undone in reverse order by
// DescrambleRecord: rotate each overlapping little-endian 16-bit window
// left by kSecondRotation (sweeping forward), XOR with the 12-byte key,
// rotate left by kFirstRotation (forward), XOR with the 7-byte key. Both
// keys restart at every record.

#ifndef VARNO_SCRIPT_SCRIPT_SCRAMBLER_H_
#define VARNO_SCRIPT_SCRIPT_SCRAMBLER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace varno {

inline constexpr std::array<std::uint8_t, 3> kScrambledMark = {0x0D, 0x0A, 0x1A};
inline constexpr std::size_t kMaxRecordLength = 512;

// Our scrambler's constants. No key holds a zero byte, so a key never
// leaves a byte unchanged by accident; each rotation lies in 1 to 15.
inline constexpr std::array<std::uint8_t, 7> kShortKey = {0x3C, 0x91, 0x5F, 0xA6, 0x0D, 0xD8, 0x27};
inline constexpr std::array<std::uint8_t, 12> kLongKey = {0x5A, 0xC3, 0x17, 0x9E, 0x44, 0xB1,
                                                          0x2D, 0xF0, 0x68, 0x0B, 0xE7, 0x73};
inline constexpr int kFirstRotation = 5;
inline constexpr int kSecondRotation = 11;

void DescrambleRecord(std::span<std::uint8_t> record);
void ScrambleRecord(std::span<std::uint8_t> record);

// The whole scrambled file for `plain`, in records of at most
// `recordLength` bytes (1 to 512), ending with a zero length.
std::string ScrambleScript(std::string_view plain, std::size_t recordLength = kMaxRecordLength);

// The plain text of a scrambled file, as the installer reads it (up to the
// first zero length, short length or short record). Records longer than
// 512 bytes are descrambled too, and counted in `oversized`; `truncated`
// is set when the file ends inside a length or a record. `end` is where
// reading stopped: the bytes from there on are not part of the script (a
// tool that rewrites the file keeps them). False when the file lacks the
// mark.
struct UnscrambleResult {
  std::string plain;
  int records = 0;
  int oversized = 0;
  bool truncated = false;
  std::size_t end = 0;
};
bool UnscrambleScript(std::string_view file, UnscrambleResult& result);

}  // namespace varno

#endif  // VARNO_SCRIPT_SCRIPT_SCRAMBLER_H_
