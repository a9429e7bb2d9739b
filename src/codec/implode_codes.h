// The imploded data format: its fixed codes, shared by the decoder
// (codec/explode.cc) and the encoder (codec/implode.cc).
//
// Stream layout
//   byte 0   literal coding: 0 = literals stored as 8 plain bits,
//            1 = literals Shannon-Fano coded (meant for text)
//   byte 1   dictionary size as a shift: 4, 5 or 6 for 1024, 2048, 4096 bytes
//   then     a bit stream, least significant bit of each byte first, made
//            of tokens; after the end code the rest of the last byte is
//            padding and anything after it is ignored.
//
// A token opens with one flag bit.
//   0  a literal: 8 plain bits (coding 0) or a literal code (coding 1).
//   1  a copy: a length code and its extra bits, then (unless the length is
//      the end code) a distance code and its low bits.  The copy repeats
//      `length` bytes starting `distance` bytes back in the output; it may
//      overlap the bytes it produces.
//
// Lengths: 16 length codes, each a base and 0 to 8 extra bits that are
// added to it (the extra bits read as a plain little-endian number).  The
// largest, 264 + 255 = 519, is the end code, so copies run from 2 to 518.
//
// Distances: a 6-bit high part, Shannon-Fano coded, then low bits stored
// plain.  For a copy of length 2 there are always 2 low bits; otherwise as
// many as the dictionary byte says.  distance = (high << lowBits) + low + 1,
// which reaches exactly the dictionary size (256 for length 2).
//
// The three Shannon-Fano codes are fixed.  Each is given by the code length
// of every symbol; the codes themselves are the canonical ones for those
// lengths (shorter codes first, symbols in order within a length) with every
// bit inverted, and a code's first bit in the stream is its most
// significant.  All three codes are complete: every bit pattern starts a
// valid code, so the only bad data a stream can hold is a distance that
// reaches before the start of the output.
//
// The length lists are written in the compact form in which they are
// commonly published: each byte holds (count - 1) << 4 | code_length for a
// run of `count` consecutive symbols with the same length.

#ifndef VARNO_CODEC_IMPLODE_CODES_H_
#define VARNO_CODEC_IMPLODE_CODES_H_

#include <cstddef>
#include <cstdint>

namespace varno::imploded {

inline constexpr std::uint8_t kCodingPlain = 0;
inline constexpr std::uint8_t kCodingText = 1;
inline constexpr int kMinDictionaryShift = 4;
inline constexpr int kMaxDictionaryShift = 6;
inline constexpr int kMaxDictionarySize = 1 << (kMaxDictionaryShift + 6);

inline constexpr int kMinLength = 2;
inline constexpr int kMaxLength = 518;
inline constexpr int kEndLength = 519;
// Copies of length 2 keep their distance within 2 low bits and 6 high ones.
inline constexpr int kMaxDistanceLength2 = 256;

inline constexpr int kLengthSymbols = 16;
inline constexpr std::uint16_t kLengthBase[kLengthSymbols] = {
    3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
inline constexpr std::uint8_t kLengthExtraBits[kLengthSymbols] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
inline constexpr std::uint8_t kLengthCodeRuns[] = {0x02, 0x23, 0x24, 0x35,
                                                   0x26, 0x17};

inline constexpr int kDistanceSymbols = 64;
inline constexpr std::uint8_t kDistanceCodeRuns[] = {0x02, 0x14, 0x35, 0xe6,
                                                     0xf7, 0x97, 0xf8};

inline constexpr int kLiteralSymbols = 256;
inline constexpr std::uint8_t kLiteralCodeRuns[] = {
    0x0b, 0x7c, 0x08, 0x07, 0x1c, 0x07, 0xbc, 0x0d, 0x4c, 0x04, 0x0a, 0x08,
    0x0c, 0x0a, 0x0c, 0x0a, 0x08, 0x17, 0x08, 0x09, 0x07, 0x06, 0x07, 0x08,
    0x07, 0x06, 0x37, 0x08, 0x17, 0x18, 0x0c, 0x0b, 0x07, 0x09, 0x0b, 0x0c,
    0x06, 0x07, 0x16, 0x05, 0x07, 0x18, 0x06, 0x0b, 0x09, 0x06, 0x07, 0x16,
    0x07, 0x0b, 0x26, 0x07, 0x09, 0x08, 0x19, 0x0b, 0x08, 0x0b, 0x09, 0x0c,
    0x08, 0x0c, 0x05, 0x26, 0x05, 0x26, 0x05, 0x0b, 0x07, 0x05, 0x06, 0x15,
    0x06, 0x0a, 0x35, 0x08, 0x07, 0x18, 0x0a, 0x1b, 0x2c, 0xfd, 0xfd, 0xfd,
    0xfc, 0xfc, 0xfc, 0x0d, 0x0c, 0x2d, 0x0c, 0x2d, 0x0c, 0x3d, 0x0c, 0x2d,
    0x2c, 0xad};

inline constexpr int kMaxLengthCodeBits = 7;
inline constexpr int kMaxDistanceCodeBits = 8;
inline constexpr int kMaxLiteralCodeBits = 13;

// One code: its bits in stream order (the first bit to go out is bit 0), so
// that a writer can OR it into a little-endian bit buffer as it is.
struct Code {
  std::uint16_t bits = 0;
  std::uint8_t length = 0;
};

template <int N>
struct CodeTable {
  Code code[N];
};

// Expands a compact run list and assigns the inverted canonical codes.
template <int N, std::size_t R>
constexpr CodeTable<N> BuildCodes(const std::uint8_t (&runs)[R]) {
  std::uint8_t lengths[N] = {};
  int symbol = 0;
  for (std::size_t i = 0; i < R; ++i) {
    for (int k = 0; k <= runs[i] >> 4 && symbol < N; ++k) {
      lengths[symbol++] = runs[i] & 15;
    }
  }
  int countOfLength[16] = {};
  for (int s = 0; s < N; ++s) ++countOfLength[lengths[s]];
  countOfLength[0] = 0;
  int next[16] = {};
  int value = 0;
  for (int len = 1; len < 16; ++len) {
    value = (value + countOfLength[len - 1]) << 1;
    next[len] = value;
  }
  CodeTable<N> table{};
  for (int s = 0; s < N; ++s) {
    const int len = lengths[s];
    const int canonical = next[len]++;
    const int inverted = ~canonical & ((1 << len) - 1);
    int reversed = 0;  // most significant bit first in the stream
    for (int b = 0; b < len; ++b) reversed |= ((inverted >> b) & 1) << (len - 1 - b);
    table.code[s].bits = static_cast<std::uint16_t>(reversed);
    table.code[s].length = static_cast<std::uint8_t>(len);
  }
  return table;
}

inline constexpr CodeTable<kLengthSymbols> kLengthCodes =
    BuildCodes<kLengthSymbols>(kLengthCodeRuns);
inline constexpr CodeTable<kDistanceSymbols> kDistanceCodes =
    BuildCodes<kDistanceSymbols>(kDistanceCodeRuns);
inline constexpr CodeTable<kLiteralSymbols> kLiteralCodes =
    BuildCodes<kLiteralSymbols>(kLiteralCodeRuns);

// The length symbol of a copy length (2..519).
constexpr int LengthSymbol(int length) {
  int symbol = 0;
  for (int s = 0; s < kLengthSymbols; ++s) {
    if (kLengthBase[s] <= length &&
        length < kLengthBase[s] + (1 << kLengthExtraBits[s])) {
      symbol = s;
    }
  }
  return symbol;
}

}  // namespace varno::imploded

#endif  // VARNO_CODEC_IMPLODE_CODES_H_
