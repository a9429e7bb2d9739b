// The decoder of the imploded format (see codec/implode_codes.h).
//
// Why it is fast: the three codes are fixed, so their lookup tables are
// built at compile time, and the token loop is compiled once per literal
// coding and dictionary size.  A 64-bit bit buffer is topped up with one
// unaligned load whenever it may hold less than the longest token
// (1 + 7 + 8 + 8 + 6 = 30 bits), so no token checks for bits.  With coded
// literals one lookup decodes any common token, literal or copy, with no
// branch on its kind; with plain literals common copies take one lookup
// and literals come six to a step.  Each entry starts with the token's size,
// so the shift to the next token follows the load directly.  Short copies
// that do not overlap themselves move one 16-byte block; longer ones move
// 8 or 16 bytes at a time.
//
// Why it is safe: every index into a table is masked to the table's size;
// input beyond the end reads as zero bits, and a token that needed more bits
// than the input held ends the stream with kInputEnded; a distance is checked
// against the bytes produced before it is used; every store lands in the
// window, whose slack past the flush point covers the longest copy and the
// widest store.  The window keeps the dictionary size of history (the
// largest distance), so memory is bounded whatever the length of the stream.

#include "codec/explode.h"

#include <bit>
#include <cstring>
#include <new>

#include "codec/implode_codes.h"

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
  std::uint8_t codeBits;
  std::uint8_t extraBits;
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

// A whole copy code at once, one table per dictionary size: indexed by the
// kCopyIndexBits after a copy's flag, an entry holds the length, the
// distance's high part and low-bit count, the bits of the length code, its
// extra bits and the distance code together (code bits), and those plus the
// low bits (used bits), when the codes fit the index (the common short
// copies); 0 otherwise.  One lookup instead of two dependent ones, and the
// token's size ready in the entry, shorten the chain from one token's bits
// to the next.
constexpr int kCopyIndexBits = 12;
//
// The used bits come first, so that a shift by the entry itself (the
// processor takes the count modulo 64) drops the token: one step less
// between one token's lookup and the next.
struct CopyEntry {
  static constexpr unsigned kUsedBitsMask = 0x3f;  // bits 0-5
  static constexpr unsigned kLengthShift = 6;      // bits 6-15
  static constexpr unsigned kLengthMask = 0x3ff;
  static constexpr unsigned kHighShift = 16;       // bits 16-21
  static constexpr unsigned kCodeBitsShift = 22;   // bits 22-25
  static constexpr unsigned kLowBitsShift = 26;    // bits 26-28
};
struct CopyTable {
  std::uint32_t entry[1 << kCopyIndexBits];
};

template <unsigned kShift>
constexpr CopyTable BuildCopyTable() {
  CopyTable t{};
  for (int ls = 0; ls < imploded::kLengthSymbols; ++ls) {
    const Code& lc = imploded::kLengthCodes.code[ls];
    const int extra = imploded::kLengthExtraBits[ls];
    if (lc.length + extra >= kCopyIndexBits) continue;
    for (int x = 0; x < (1 << extra); ++x) {
      const int length = imploded::kLengthBase[ls] + x;
      if (length == imploded::kEndLength) continue;
      const int lowBits = length == 2 ? 2 : static_cast<int>(kShift);
      for (int ds = 0; ds < imploded::kDistanceSymbols; ++ds) {
        const Code& dc = imploded::kDistanceCodes.code[ds];
        const int codeBits = 1 + lc.length + extra + dc.length;  // with the flag
        if (codeBits - 1 > kCopyIndexBits) continue;
        const int code = lc.bits | (x << lc.length) | (dc.bits << (lc.length + extra));
        for (int high = 0; high < (1 << (kCopyIndexBits - codeBits + 1)); ++high) {
          t.entry[(high << (codeBits - 1)) | code] = static_cast<std::uint32_t>(
              (codeBits + lowBits) | (length << CopyEntry::kLengthShift) |
              (ds << CopyEntry::kHighShift) | ((codeBits - 1) << CopyEntry::kCodeBitsShift) |
              (lowBits << CopyEntry::kLowBitsShift));
        }
      }
    }
  }
  return t;
}

template <unsigned kShift>
constexpr CopyTable kCopyTable = BuildCopyTable<kShift>();

// Any token at once, for coded literals, one table per dictionary size:
// indexed by the next kTokenIndexBits of the stream, flag included, an
// entry holds a literal, a copy, or a literal and the copy after it (in text
// most literals stand alone between copies), when the codes fit the index;
// 0 otherwise.  Taking every kind of token through one lookup leaves no
// branch on the flag, which the processor cannot predict in text.  A
// literal-only entry has length 0 and no low bits: its copy is one byte back
// and moves nothing, so literals and copies run the same instructions.
constexpr int kTokenIndexBits = 13;
// The used bits come first, as in the copy table.
struct TokenEntry {
  static constexpr unsigned kUsedBitsMask = 0x3f;    // bits 0-5
  static constexpr unsigned kLiteralShift = 6;       // bits 6-13
  static constexpr unsigned kHasLiteralShift = 14;   // bit 14
  static constexpr unsigned kLengthShift = 15;       // bits 15-22
  static constexpr unsigned kHighShift = 23;         // bits 23-28
  static constexpr unsigned kLowBitsShift = 29;      // bits 29-31
};
struct TokenTable {
  std::uint32_t entry[1 << kTokenIndexBits];
};

template <unsigned kShift>
constexpr TokenTable BuildTokenTable() {
  TokenTable t{};
  constexpr unsigned kCopyMask = (1u << kCopyIndexBits) - 1;
  // A copy whose flag is at bit `at` of index i, if its codes end inside
  // the index: the copy-table entry, else 0.
  auto copyAt = [](int i, int at) -> std::uint32_t {
    const std::uint32_t ce = kCopyTable<kShift>.entry[(static_cast<unsigned>(i) >> (at + 1)) & kCopyMask];
    if (ce == 0) return 0;
    const int codeBits = 1 + static_cast<int>((ce >> CopyEntry::kCodeBitsShift) & 15);
    return at + codeBits <= kTokenIndexBits ? ce : 0;
  };
  auto pack = [](unsigned literal, bool hasLiteral, std::uint32_t ce, unsigned before) {
    const unsigned used = before + (ce & CopyEntry::kUsedBitsMask);
    const unsigned length = (ce >> CopyEntry::kLengthShift) & CopyEntry::kLengthMask;
    const unsigned high = (ce >> CopyEntry::kHighShift) & 0x3f;
    const unsigned lowBits = (ce >> CopyEntry::kLowBitsShift) & 7;
    return static_cast<std::uint32_t>(
        used | (literal << TokenEntry::kLiteralShift) |
        (static_cast<unsigned>(hasLiteral) << TokenEntry::kHasLiteralShift) |
        (length << TokenEntry::kLengthShift) | (high << TokenEntry::kHighShift) |
        (lowBits << TokenEntry::kLowBitsShift));
  };
  for (int i = 0; i < (1 << kTokenIndexBits); ++i) {
    if ((i & 1) != 0) {
      const std::uint32_t ce = copyAt(i, 0);
      if (ce != 0 && ((ce >> CopyEntry::kLengthShift) & CopyEntry::kLengthMask) <= 0xff) {
        t.entry[i] = pack(0, false, ce, 0);
      }
      continue;
    }
    const unsigned e = kLiteralTable.entry[(i >> 1) & ((1 << imploded::kMaxLiteralCodeBits) - 1)];
    const int literalBits = 1 + static_cast<int>(e >> 8);
    if (literalBits > kTokenIndexBits) continue;
    std::uint32_t ce = 0;
    if (literalBits < kTokenIndexBits && ((i >> literalBits) & 1) != 0) {
      ce = copyAt(i, literalBits);
      if (((ce >> CopyEntry::kLengthShift) & CopyEntry::kLengthMask) > 0xff) ce = 0;
    }
    if (ce != 0) {
      t.entry[i] = pack(e & 0xff, true, ce, static_cast<unsigned>(literalBits));
    } else {
      t.entry[i] = static_cast<std::uint32_t>(
          static_cast<unsigned>(literalBits) | ((e & 0xff) << TokenEntry::kLiteralShift) |
          (1u << TokenEntry::kHasLiteralShift));
    }
  }
  return t;
}

template <unsigned kShift>
constexpr TokenTable kTokenTable = BuildTokenTable<kShift>();
constexpr LengthTable kLengthTable = BuildLengthTable();
constexpr DistanceTable kDistanceTable = BuildDistanceTable();

// ---- Work area -----------------------------------------------------------

// Input is read in requests of this size.
constexpr unsigned kInputSize = 2048;
// Slack after the input so that an 8-byte load near the end stays inside.
constexpr unsigned kLoadSlack = 8;

// The output window takes the rest of the work area.  [0, history) holds
// the history after a slide, where history is the stream's dictionary size
// (no distance reaches further back); output is written out once `pos`
// reaches kFlushAt.  A token (or run of literals) that starts below
// kFlushAt ends at most kMaxLength bytes past it, and a wide copy overruns
// by at most 15 bytes: kCopySlack.  The larger the window, the larger the
// chunks handed to the write callback and the less history is moved.
constexpr unsigned kCopySlack = 16;
constexpr unsigned kWindowSize = kExplodeWorkAreaSize - kInputSize - kLoadSlack;
constexpr unsigned kFlushAt = kWindowSize - imploded::kMaxLength - kCopySlack;
// Bits of the longest token: flag, length code and extra bits, distance
// code and low bits.
constexpr unsigned kLongestToken = 1 + 7 + 8 + 8 + 6;
// Bits of the longest literal token of each coding.
template <bool kCoded>
constexpr unsigned kLongestLiteralFor = kCoded ? 1 + imploded::kMaxLiteralCodeBits : 9;

struct ExplodeState {
  unsigned char input[kInputSize + kLoadSlack];
  unsigned char window[kWindowSize];
};

static_assert(alignof(ExplodeState) == 1 && sizeof(ExplodeState) <= kExplodeWorkAreaSize,
              "the decoder's state must fit the caller's work area");
static_assert(kFlushAt >= 2 * imploded::kMaxDictionarySize,
              "a slide must free at least as much as it keeps");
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

// Pulls input through the read callback into state.input; [next, end) are
// the bytes not yet taken into the bit buffer.
struct Input {
  ExplodeReadFn read;
  void* context;
  unsigned char* buffer;
  const unsigned char* next;
  const unsigned char* end;
  bool ended;

  // Moves the unread bytes to the front and asks for more until at least 8
  // are buffered or the input has ended.  Zeroes the slack past the end so
  // that loads there read zero bits.
  void Fill() {
    unsigned have = static_cast<unsigned>(end - next);
    if (next != buffer) std::memmove(buffer, next, have);
    while (!ended && have < kLoadSlack) {
      std::uint16_t count = static_cast<std::uint16_t>(kInputSize - have);
      const std::uint16_t asked = count;
      const std::uint16_t got = read(buffer + have, count, context);
      if (got == 0) {
        ended = true;
      } else {
        have += got < asked ? got : asked;
      }
    }
    std::memset(buffer + have, 0, kLoadSlack);
    next = buffer;
    end = buffer + have;
  }
};

void Write(ExplodeWriteFn write, void* context, const unsigned char* data,
           unsigned size) {
  if (size == 0) return;
  std::uint16_t count = static_cast<std::uint16_t>(size);
  write(data, count, context);
}

// The token loop, compiled once per literal coding and dictionary size.
template <bool kCodedLiterals, unsigned kShift>
ExplodeResult Decode(Input& input, ExplodeWriteFn write, void* context,
                     unsigned char* const window) {
  constexpr unsigned kLongestLiteral = kLongestLiteralFor<kCodedLiterals>;
  constexpr unsigned kHistory = 1u << (kShift + 6);
  constexpr unsigned kLowMask = (1u << kShift) - 1;
  const unsigned char* in = input.next;
  const unsigned char* inEnd = input.end;
  unsigned pos = 0;      // next byte of output in the window
  unsigned written = 0;  // window bytes below this have been written out
  std::uint64_t bits = 0;
  unsigned bitCount = 0;  // valid bits in `bits`

  // Writes out what is pending once the window is full and keeps the last
  // kHistory bytes.  Once a slide has happened pos >= kHistory, so the
  // distance check against pos stays exact.
  auto flushIfFull = [&] {
    if (pos >= kFlushAt) {
      Write(write, context, window + written, pos - written);
      std::memmove(window, window + pos - kHistory, kHistory);
      pos = kHistory;
      written = kHistory;
    }
  };

  // Repeats `length` bytes from `distance` back (distance <= pos).  Short
  // copies that do not overlap the bytes they make move one 16-byte block;
  // bytes past `length` are overwritten later.
  auto copy = [&](unsigned length, unsigned distance) {
    unsigned char* dst = window + pos;
    const unsigned char* src = dst - distance;
    pos += length;
    if (length <= 16 && length <= distance) {
      unsigned char block[16];
      std::memcpy(block, src, 16);
      std::memcpy(dst, block, 16);
    } else if (distance >= 16) {
      unsigned char* const end = dst + length;
      do {
        std::memcpy(dst, src, 16);
        dst += 16;
        src += 16;
      } while (dst < end);
    } else if (distance >= 8) {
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
  };

  // One token, any kind.  kChecked: the buffer may hold fewer bits than the
  // token needs (the input is ending), so every use of bits is checked
  // first.  Returns kContinue, or the result that ends the stream.
  constexpr int kContinue = -1;
  auto token = [&]<bool kChecked>() -> int {
    if constexpr (kCodedLiterals && !kChecked) {
      const std::uint32_t te = kTokenTable<kShift>.entry[bits & ((1u << kTokenIndexBits) - 1)];
      if (te != 0) {
        window[pos] = static_cast<unsigned char>(te >> TokenEntry::kLiteralShift);
        pos += (te >> TokenEntry::kHasLiteralShift) & 1;
        const unsigned length = (te >> TokenEntry::kLengthShift) & 0xff;
        const unsigned used = te & TokenEntry::kUsedBitsMask;
        const unsigned lowBits = te >> TokenEntry::kLowBitsShift;
        const unsigned distance =
            (((te >> TokenEntry::kHighShift) & 0x3f) << lowBits) +
            static_cast<unsigned>((bits >> (used - lowBits)) & ((1u << lowBits) - 1)) + 1;
        bits >>= te & 63;
        bitCount -= used;
        if (distance > pos) return static_cast<int>(ExplodeResult::kBadData);
        // `copy` without its cases for long runs of short distances, which
        // entries never hold; the shorter code here measured faster.
        unsigned char* dst = window + pos;
        const unsigned char* src = dst - distance;
        if (length <= 16 && length <= distance) {
          unsigned char block[16];
          std::memcpy(block, src, 16);
          std::memcpy(dst, block, 16);
        } else if (distance >= 8) {
          unsigned char* const end = dst + length;
          do {
            std::memcpy(dst, src, 8);
            dst += 8;
            src += 8;
          } while (dst < end);
        } else {
          for (unsigned i = 0; i < length; ++i) dst[i] = src[i];
        }
        pos += length;
        flushIfFull();
        return kContinue;
      }
    }
    if ((bits & 1) == 0) {
      if constexpr (!kCodedLiterals && !kChecked) {
        // Plain literals six at a time: the flags of the next six tokens
        // sit every 9 bits, and the first one set ends the run.  All six
        // bytes are stored (eight on little-endian hosts); the window's
        // slack allows for that, and bytes past the run are overwritten.
        if (inEnd - in >= static_cast<std::ptrdiff_t>(kLoadSlack)) {
          bits |= LoadLittleEndian64(in) << bitCount;
          in += (63 - bitCount) >> 3;
          bitCount |= 56;
          constexpr std::uint64_t kFlags =
              1ull | 1ull << 9 | 1ull << 18 | 1ull << 27 | 1ull << 36 | 1ull << 45;
          const unsigned runBits =
              static_cast<unsigned>(std::countr_zero((bits & kFlags) | (1ull << 54)));
          const unsigned count = runBits * 57 >> 9;  // runBits / 9
          const std::uint64_t t = bits >> 1;
          const std::uint64_t six = (t & 0xff) | ((t >> 1) & 0xff00) | ((t >> 2) & 0xff0000) |
                                    ((t >> 3) & 0xff000000) | ((t >> 4) & 0xff00000000ull) |
                                    ((t >> 5) & 0xff0000000000ull);
          if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(window + pos, &six, sizeof six);
          } else {
            for (int k = 0; k < 6; ++k) {
              window[pos + k] = static_cast<unsigned char>(six >> (8 * k));
            }
          }
          pos += count;
          bits >>= runBits;
          bitCount -= runBits;
          flushIfFull();
          return kContinue;
        }
      }
      // A run of literals while the buffer surely holds the next one: at
      // most 63 / 5 = 12 bytes, which the window's slack allows for.
      do {
        unsigned literal;
        unsigned used;
        if constexpr (kCodedLiterals) {
          const unsigned e =
              kLiteralTable.entry[(bits >> 1) & ((1u << imploded::kMaxLiteralCodeBits) - 1)];
          literal = e & 0xff;
          used = 1 + (e >> 8);
        } else {
          literal = (bits >> 1) & 0xff;
          used = 9;
        }
        if (kChecked && used > bitCount) return static_cast<int>(ExplodeResult::kInputEnded);
        bits >>= used;
        bitCount -= used;
        window[pos++] = static_cast<unsigned char>(literal);
      } while (!kChecked && (bits & 1) == 0 && bitCount >= kLongestLiteral);
    } else {
      unsigned length;
      unsigned distance;
      unsigned used;
      // Coded literals reach here only for copies the token table does
      // not hold, which the copy table does not hold either.
      const std::uint32_t ce =
          kCodedLiterals ? 0 : kCopyTable<kShift>.entry[(bits >> 1) & ((1u << kCopyIndexBits) - 1)];
      if (!kChecked && ce != 0) {
        length = (ce >> CopyEntry::kLengthShift) & CopyEntry::kLengthMask;
        const unsigned lowBits = ce >> CopyEntry::kLowBitsShift;
        const unsigned codeBits = 1 + ((ce >> CopyEntry::kCodeBitsShift) & 15);
        distance = (((ce >> CopyEntry::kHighShift) & 0x3f) << lowBits) +
                   static_cast<unsigned>((bits >> codeBits) & ((1u << lowBits) - 1)) + 1;
        bits >>= ce & 63;
        bitCount -= ce & CopyEntry::kUsedBitsMask;
        if (distance > pos) return static_cast<int>(ExplodeResult::kBadData);
        copy(length, distance);
        flushIfFull();
        return kContinue;
      } else {
        const LengthEntry& le =
            kLengthTable.entry[(bits >> 1) & ((1u << imploded::kMaxLengthCodeBits) - 1)];
        used = 1 + le.codeBits;
        length = le.base + static_cast<unsigned>((bits >> used) & ((1u << le.extraBits) - 1));
        used += le.extraBits;
        if (length == imploded::kEndLength) {
          if (kChecked && used > bitCount) return static_cast<int>(ExplodeResult::kInputEnded);
          Write(write, context, window + written, pos - written);
          return static_cast<int>(ExplodeResult::kComplete);
        }
        const std::uint64_t rest = bits >> used;
        const unsigned de = kDistanceTable.entry[rest & 0xff];
        const unsigned highBits = de >> 8;
        const unsigned lowBits = length == 2 ? 2 : kShift;
        const unsigned mask = length == 2 ? 3 : kLowMask;
        distance =
            ((de & 0x3f) << lowBits) + static_cast<unsigned>((rest >> highBits) & mask) + 1;
        used += highBits + lowBits;
      }
      if (kChecked && used > bitCount) return static_cast<int>(ExplodeResult::kInputEnded);
      bits >>= used;
      bitCount -= used;
      if (distance > pos) return static_cast<int>(ExplodeResult::kBadData);
      copy(length, distance);
    }
    flushIfFull();
    return kContinue;
  };

  for (;;) {
    if (inEnd - in >= static_cast<std::ptrdiff_t>(kLoadSlack)) {
      // Top up the bit buffer to 56 bits or more with one load.  Bits above
      // bitCount are zero or already the next input bits in their places,
      // so ORing the same bytes in again changes nothing.
      bits |= LoadLittleEndian64(in) << bitCount;
      in += (63 - bitCount) >> 3;
      bitCount |= 56;
      // Every token fits while kLongestToken bits remain.
      do {
        const int r = token.template operator()<false>();
        if (r != kContinue) return static_cast<ExplodeResult>(r);
      } while (bitCount >= kLongestToken);
    } else {
      // Near the end of the buffered input: refill, and go byte by byte
      // once the input has ended.
      input.next = in;
      input.Fill();
      in = input.next;
      inEnd = input.end;
      if (inEnd - in >= static_cast<std::ptrdiff_t>(kLoadSlack)) continue;
      while (bitCount < 56 && in < inEnd) {
        bits |= static_cast<std::uint64_t>(*in++) << bitCount;
        bitCount += 8;
      }
      const int r = token.template operator()<true>();
      if (r != kContinue) return static_cast<ExplodeResult>(r);
    }
  }
}

template <bool kCodedLiterals>
ExplodeResult DecodeWithShift(Input& input, ExplodeWriteFn write, void* context,
                              unsigned char* window, unsigned shift) {
  static_assert(imploded::kMinDictionaryShift == 4 && imploded::kMaxDictionaryShift == 6);
  switch (shift) {
    case 4:
      return Decode<kCodedLiterals, 4>(input, write, context, window);
    case 5:
      return Decode<kCodedLiterals, 5>(input, write, context, window);
    default:
      return Decode<kCodedLiterals, 6>(input, write, context, window);
  }
}

}  // namespace

ExplodeResult explode(ExplodeReadFn read, ExplodeWriteFn write,
                      void* workArea, void* context) {
  ExplodeState* state = ::new (workArea) ExplodeState;
  unsigned char* const window = state->window;

  Input input{read, context, state->input, state->input, state->input, false};
  input.Fill();
  if (input.end - input.next < 2) return ExplodeResult::kInputEnded;
  const unsigned char coding = input.next[0];
  const unsigned char shift = input.next[1];
  input.next += 2;
  if (shift < imploded::kMinDictionaryShift ||
      shift > imploded::kMaxDictionaryShift) {
    return ExplodeResult::kBadDictionarySize;
  }
  if (coding == imploded::kCodingPlain) {
    return DecodeWithShift<false>(input, write, context, window, shift);
  }
  if (coding == imploded::kCodingText) {
    return DecodeWithShift<true>(input, write, context, window, shift);
  }
  return ExplodeResult::kBadLiteralCoding;
}

}  // namespace varno
