// The decoder of the imploded format (see transfer/implode_codes.h).
//
// Why it is fast: the three codes are fixed, so their lookup tables are
// built at compile time.  A 64-bit bit buffer is topped up with one
// unaligned load before every token, which always leaves room for the
// longest token (1 + 7 + 8 + 8 + 6 = 30 bits), so a token is decoded with at
// most three table lookups and no per-bit loop.  Copies of 8 bytes or more
// back move 8 bytes at a time.
//
// Why it is safe: every index into a table is masked to the table's size;
// input beyond the end reads as zero bits, and a token that needed more bits
// than the input held ends the stream with kInputEnded; a distance is checked
// against the bytes produced before it is used.  The window keeps 4096 bytes
// of history (the largest distance), so memory is bounded whatever the
// length of the stream.

#include "transfer/explode.h"

#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "transfer/implode_codes.h"

namespace varno {
namespace {

using imploded::Code;

// ---- Lookup tables -------------------------------------------------------
//
// Each table is indexed by the next bits of the stream (the first bit in
// bit 0), as many as the longest code of its kind; every entry whose low
// bits equal a code holds that code's symbol and length.

// Literal table entry: symbol in bits 0-7, code length in bits 8-11.
struct LiteralTable {
  std::uint16_t entry[1 << imploded::kMaxLiteralCodeBits];
};

// Length table entry: the code length plus the extra bits' count (the bits
// to take after the flag, 0-15) and the base length.
struct LengthEntry {
  std::uint16_t base;
  std::uint8_t code_bits;
  std::uint8_t extra_bits;
};
struct LengthTable {
  LengthEntry entry[1 << imploded::kMaxLengthCodeBits];
};

// Distance table entry: high part in bits 0-5, code length in bits 8-11.
struct DistanceTable {
  std::uint16_t entry[1 << imploded::kMaxDistanceCodeBits];
};

template <int Bits, typename Fill>
constexpr void ForEachIndex(const Code& code, Fill fill) {
  for (int high = 0; high < (1 << (Bits - code.length)); ++high) {
    fill((high << code.length) | code.bits);
  }
}

constexpr LiteralTable BuildLiteralTable() {
  LiteralTable t{};
  for (int s = 0; s < imploded::kLiteralSymbols; ++s) {
    const Code& c = imploded::kLiteralCodes.code[s];
    ForEachIndex<imploded::kMaxLiteralCodeBits>(c, [&](int i) {
      t.entry[i] = static_cast<std::uint16_t>(s | (c.length << 8));
    });
  }
  return t;
}

constexpr LengthTable BuildLengthTable() {
  LengthTable t{};
  for (int s = 0; s < imploded::kLengthSymbols; ++s) {
    const Code& c = imploded::kLengthCodes.code[s];
    ForEachIndex<imploded::kMaxLengthCodeBits>(c, [&](int i) {
      t.entry[i] = LengthEntry{imploded::kLengthBase[s], c.length,
                               imploded::kLengthExtraBits[s]};
    });
  }
  return t;
}

constexpr DistanceTable BuildDistanceTable() {
  DistanceTable t{};
  for (int s = 0; s < imploded::kDistanceSymbols; ++s) {
    const Code& c = imploded::kDistanceCodes.code[s];
    ForEachIndex<imploded::kMaxDistanceCodeBits>(c, [&](int i) {
      t.entry[i] = static_cast<std::uint16_t>(s | (c.length << 8));
    });
  }
  return t;
}

constexpr LiteralTable kLiteralTable = BuildLiteralTable();
constexpr LengthTable kLengthTable = BuildLengthTable();
constexpr DistanceTable kDistanceTable = BuildDistanceTable();

// ---- Work area -----------------------------------------------------------

// Input is read in requests of this size.
constexpr unsigned kInputSize = 2048;
// Slack after the input so that an 8-byte load near the end stays inside.
constexpr unsigned kLoadSlack = 8;

// Output window: [0, kHistory) holds the history after a slide; output is
// written out once `pos` reaches kFlushAt, which leaves at least kHistory
// bytes behind it to keep.  A token that starts below kFlushAt ends at most
// kMaxLength bytes past it, and a wide copy overruns by at most 7 bytes.
constexpr unsigned kHistory = imploded::kMaxDictionarySize;
constexpr unsigned kFlushAt = 2 * kHistory;
constexpr unsigned kWindowSize = kFlushAt + imploded::kMaxLength + 8;

struct ExplodeState {
  unsigned char input[kInputSize + kLoadSlack];
  unsigned char window[kWindowSize];
};

static_assert(sizeof(ExplodeState) + alignof(ExplodeState) - 1 <=
                  kExplodeWorkAreaSize,
              "the decoder's state must fit the caller's work area");
static_assert(kFlushAt + imploded::kMaxLength <= 0xffff,
              "a written chunk must fit the 16-bit count");

inline std::uint64_t LoadLittleEndian64(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) {
    v = ((v & 0x00000000000000ffull) << 56) | ((v & 0x000000000000ff00ull) << 40) |
        ((v & 0x0000000000ff0000ull) << 24) | ((v & 0x00000000ff000000ull) << 8) |
        ((v & 0x000000ff00000000ull) >> 8) | ((v & 0x0000ff0000000000ull) >> 24) |
        ((v & 0x00ff000000000000ull) >> 40) | ((v & 0xff00000000000000ull) >> 56);
  }
  return v;
}

// Pulls input through the read callback into state.input.
class Input {
 public:
  Input(ExplodeReadFn read, void* context, unsigned char* buffer)
      : read_(read), context_(context), buffer_(buffer) {}

  // Moves the unread bytes to the front and asks for more until at least 8
  // are buffered or the input has ended.  Zeroes the slack past the end so
  // that loads there read zero bits.
  void Fill() {
    if (pos_ > 0) {
      std::memmove(buffer_, buffer_ + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    }
    while (!ended_ && end_ < kLoadSlack) {
      std::uint16_t count = static_cast<std::uint16_t>(kInputSize - end_);
      const std::uint16_t asked = count;
      std::uint16_t got = read_(buffer_ + end_, count, context_);
      if (got == 0) {
        ended_ = true;
      } else {
        end_ += got < asked ? got : asked;
      }
    }
    std::memset(buffer_ + end_, 0, kLoadSlack);
  }

  // Reads one header byte; false when the input has ended.
  bool Byte(unsigned char& b) {
    if (pos_ == end_) Fill();
    if (pos_ == end_) return false;
    b = buffer_[pos_++];
    return true;
  }

  unsigned available() const { return end_ - pos_; }
  const unsigned char* next() const { return buffer_ + pos_; }
  void Advance(unsigned n) { pos_ += n; }

 private:
  ExplodeReadFn read_;
  void* context_;
  unsigned char* buffer_;
  unsigned pos_ = 0;
  unsigned end_ = 0;
  bool ended_ = false;
};

void Write(ExplodeWriteFn write, void* context, const unsigned char* data,
           unsigned size) {
  if (size == 0) return;
  std::uint16_t count = static_cast<std::uint16_t>(size);
  write(data, count, context);
}

}  // namespace

ExplodeResult explode(ExplodeReadFn read, ExplodeWriteFn write,
                      void* work_area, void* context) {
  void* aligned = work_area;
  std::size_t space = kExplodeWorkAreaSize;
  std::align(alignof(ExplodeState), sizeof(ExplodeState), aligned, space);
  ExplodeState* state = ::new (aligned) ExplodeState;

  Input input(read, context, state->input);
  unsigned char coding = 0;
  unsigned char shift = 0;
  if (!input.Byte(coding) || !input.Byte(shift)) {
    return ExplodeResult::kInputEnded;
  }
  if (shift < imploded::kMinDictionaryShift ||
      shift > imploded::kMaxDictionaryShift) {
    return ExplodeResult::kBadDictionarySize;
  }
  if (coding != imploded::kCodingPlain && coding != imploded::kCodingText) {
    return ExplodeResult::kBadLiteralCoding;
  }
  const bool coded_literals = coding == imploded::kCodingText;
  const unsigned low_mask = (1u << shift) - 1;

  unsigned char* const window = state->window;
  unsigned pos = 0;      // next byte of output in the window
  unsigned written = 0;  // window bytes below this have been written out
  std::uint64_t bits = 0;
  unsigned bit_count = 0;  // valid bits in `bits`; above them are zeros

  for (;;) {
    // Top up the bit buffer: at least 56 valid bits unless the input ends.
    if (input.available() >= kLoadSlack) {
      bits |= LoadLittleEndian64(input.next()) << bit_count;
      input.Advance((63 - bit_count) >> 3);
      bit_count |= 56;
    } else {
      input.Fill();
      while (bit_count < 56 && input.available() > 0) {
        bits |= static_cast<std::uint64_t>(*input.next()) << bit_count;
        input.Advance(1);
        bit_count += 8;
      }
    }

    if ((bits & 1) == 0) {
      unsigned literal;
      unsigned used;
      if (coded_literals) {
        const unsigned e =
            kLiteralTable.entry[(bits >> 1) & ((1u << imploded::kMaxLiteralCodeBits) - 1)];
        literal = e & 0xff;
        used = 1 + (e >> 8);
      } else {
        literal = (bits >> 1) & 0xff;
        used = 9;
      }
      if (used > bit_count) return ExplodeResult::kInputEnded;
      bits >>= used;
      bit_count -= used;
      window[pos++] = static_cast<unsigned char>(literal);
    } else {
      const LengthEntry& le =
          kLengthTable.entry[(bits >> 1) & ((1u << imploded::kMaxLengthCodeBits) - 1)];
      unsigned used = 1 + le.code_bits;
      const unsigned length =
          le.base + static_cast<unsigned>((bits >> used) & ((1u << le.extra_bits) - 1));
      used += le.extra_bits;
      if (length == imploded::kEndLength) {
        if (used > bit_count) return ExplodeResult::kInputEnded;
        break;
      }
      const std::uint64_t rest = bits >> used;
      const unsigned de = kDistanceTable.entry[rest & 0xff];
      const unsigned high_bits = de >> 8;
      unsigned distance;
      if (length == 2) {
        distance = ((de & 0x3f) << 2) + static_cast<unsigned>((rest >> high_bits) & 3) + 1;
        used += high_bits + 2;
      } else {
        distance = ((de & 0x3f) << shift) +
                   static_cast<unsigned>((rest >> high_bits) & low_mask) + 1;
        used += high_bits + shift;
      }
      if (used > bit_count) return ExplodeResult::kInputEnded;
      bits >>= used;
      bit_count -= used;
      if (distance > pos) return ExplodeResult::kBadData;

      unsigned char* dst = window + pos;
      const unsigned char* src = dst - distance;
      if (distance >= 8) {
        unsigned char* const end = dst + length;
        do {
          std::memcpy(dst, src, 8);
          dst += 8;
          src += 8;
        } while (dst < end);
      } else if (distance == 1) {
        std::memset(dst, *src, length);
      } else {
        for (unsigned i = 0; i < length; ++i) dst[i] = src[i];
      }
      pos += length;
    }

    if (pos >= kFlushAt) {
      Write(write, context, window + written, pos - written);
      std::memmove(window, window + pos - kHistory, kHistory);
      pos = kHistory;
      written = kHistory;
    }
  }

  Write(write, context, window + written, pos - written);
  return ExplodeResult::kComplete;
}

}  // namespace varno
