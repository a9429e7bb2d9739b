// The encoder of the imploded format (see codec/implode_codes.h).
//
// The format's codes are fixed, so the exact cost in bits of every literal
// and every copy is known in advance.  That makes an optimal parse cheap and
// exact: for each block of input the encoder finds, at every position, the
// nearest copy of every length (nearer is never dearer, because distance
// codes grow with the distance), then a shortest-path pass over the block
// picks the sequence of literals and copies with the fewest bits.
//
// Matches come from two finders: the nearest earlier occurrence of each
// 2-byte pair (copies of length 2 must lie within 256 bytes), and hash
// chains over 3-byte prefixes for everything longer, walked nearest first
// within the dictionary.  A very long copy is taken at once, which keeps
// long runs fast.
//
// Memory is fixed: the input window slides through a buffer of a few
// blocks, and all tables live in the caller's work area.

#include "codec/implode.h"

#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "codec/implode_codes.h"

namespace varno {
namespace {

using imploded::Code;
using imploded::kMaxLength;

// ---- Costs and codes of tokens --------------------------------------------

struct TokenTables {
  // Flag, length code and extra bits of a copy of each length (2..519),
  // in stream order, and their count.
  std::uint32_t lengthBits[imploded::kEndLength + 1];
  std::uint8_t lengthCount[imploded::kEndLength + 1];
  std::uint8_t distanceCodeBits[imploded::kDistanceSymbols];
  std::uint8_t literalCost[2][imploded::kLiteralSymbols];  // by coding
};

constexpr TokenTables BuildTokenTables() {
  TokenTables t{};
  for (int len = imploded::kMinLength; len <= imploded::kEndLength; ++len) {
    const int s = imploded::LengthSymbol(len);
    const Code& c = imploded::kLengthCodes.code[s];
    const int extra = len - imploded::kLengthBase[s];
    t.lengthBits[len] = 1u | (static_cast<std::uint32_t>(c.bits) << 1) |
                         (static_cast<std::uint32_t>(extra) << (1 + c.length));
    t.lengthCount[len] =
        static_cast<std::uint8_t>(1 + c.length + imploded::kLengthExtraBits[s]);
  }
  for (int s = 0; s < imploded::kDistanceSymbols; ++s) {
    t.distanceCodeBits[s] = imploded::kDistanceCodes.code[s].length;
  }
  for (int b = 0; b < imploded::kLiteralSymbols; ++b) {
    t.literalCost[0][b] = 9;
    t.literalCost[1][b] =
        static_cast<std::uint8_t>(1 + imploded::kLiteralCodes.code[b].length);
  }
  return t;
}

constexpr TokenTables kTokens = BuildTokenTables();

// ---- Work area -----------------------------------------------------------

constexpr int kHistory = imploded::kMaxDictionarySize;
// Positions parsed in one shortest-path pass.
constexpr int kBlock = 16384;
// The input buffer: history, two blocks, and the bytes a copy may reach
// past the end of a block.  It slides when the next block would not fit.
constexpr int kCapacity = kHistory + 2 * kBlock + kMaxLength;
constexpr int kHash3Bits = 15;
// How many earlier occurrences of a 3-byte prefix are tried per position.
constexpr int kChainDepth = 48;
// A copy at least this long is taken without parsing the bytes it covers.
constexpr int kTakeLength = 160;
// Output is handed to the write callback in pieces of this size.
constexpr int kOutputSize = 4096;

struct ImplodeState {
  unsigned char input[kCapacity + 8];      // 8 bytes of slack for wide compares
  std::int32_t head3[1 << kHash3Bits];     // latest position of a 3-byte hash
  std::int32_t head2[1 << 16];             // latest position of a 2-byte pair
  std::int32_t previous[kCapacity];        // earlier position, same 3-byte hash
  std::uint32_t price[kBlock + 1];         // bits to reach each block offset
  std::uint16_t stepLength[kBlock + 1];   // last token there: 1 = literal
  std::uint16_t stepDistance[kBlock + 1];
  unsigned char output[kOutputSize + 8];
};

static_assert(sizeof(ImplodeState) + alignof(ImplodeState) - 1 <=
                  kImplodeWorkAreaSize,
              "the encoder's state must fit its work area");

inline unsigned Hash3(const unsigned char* p) {
  const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
  return (v * 2654435761u) >> (32 - kHash3Bits);
}

// Length of the common prefix of a and b, at most `limit`.  Both may be
// read up to 8 bytes past `limit` (the buffer's slack).
inline int MatchLength(const unsigned char* a, const unsigned char* b, int limit) {
  int n = 0;
  while (n < limit) {
    std::uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    const std::uint64_t diff = x ^ y;
    if (diff != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        n += std::countr_zero(diff) >> 3;
      } else {
        n += std::countl_zero(diff) >> 3;
      }
      return n < limit ? n : limit;
    }
    n += 8;
  }
  return limit;
}

class Encoder {
 public:
  Encoder(ImplodeReadFn read, ImplodeWriteFn write, void* context,
          ImplodeState* s, unsigned coding, unsigned shift)
      : read_(read), write_(write), context_(context), s_(s), coding_(coding),
        shift_(shift), dictionary_(1 << (shift + 6)) {}

  void Run() {
    std::memset(s_->head3, 0xff, sizeof s_->head3);
    std::memset(s_->head2, 0xff, sizeof s_->head2);
    std::memset(s_->input, 0, sizeof s_->input);
    s_->output[0] = static_cast<unsigned char>(coding_);
    s_->output[1] = static_cast<unsigned char>(shift_);
    out_pos_ = 2;

    for (;;) {
      if (!ended_ && end_ - pos_ < kBlock + kMaxLength) {
        if (pos_ + kBlock + kMaxLength > kCapacity) Slide();
        Fill();
      }
      if (pos_ == end_) break;
      const int n = end_ - pos_ < kBlock ? end_ - pos_ : kBlock;
      pos_ += ParseBlock(n);
    }
    PutBits(kTokens.lengthBits[imploded::kEndLength],
            kTokens.lengthCount[imploded::kEndLength]);
    while (bit_count_ > 0) {
      s_->output[out_pos_++] = static_cast<unsigned char>(bits_);
      bits_ >>= 8;
      bit_count_ = bit_count_ > 8 ? bit_count_ - 8 : 0;
    }
    FlushOutput();
  }

 private:
  void Fill() {
    while (!ended_ && end_ < kCapacity) {
      const int room = kCapacity - end_;
      std::uint16_t count = static_cast<std::uint16_t>(room < 0xffff ? room : 0xffff);
      const std::uint16_t asked = count;
      const std::uint16_t got = read_(s_->input + end_, count, context_);
      if (got == 0) {
        ended_ = true;
      } else {
        end_ += got < asked ? got : asked;
      }
    }
  }

  // Drops input older than the history of the next block; positions held in
  // the match finders move with it.
  void Slide() {
    const int shift = pos_ - kHistory;
    if (shift <= 0) return;
    std::memmove(s_->input, s_->input + shift, end_ - shift);
    std::memset(s_->input + end_ - shift, 0, kCapacity + 8 - (end_ - shift));
    auto rebase = [shift](std::int32_t& p) { p = p >= shift ? p - shift : -1; };
    for (auto& p : s_->head3) rebase(p);
    for (auto& p : s_->head2) rebase(p);
    for (int i = 0; i < end_ - shift; ++i) {
      s_->previous[i] = s_->previous[i + shift];
      rebase(s_->previous[i]);
    }
    pos_ -= shift;
    end_ -= shift;
  }

  // Records position i in both match finders.  Returns the previous
  // position of its 2-byte pair and of its 3-byte hash (-1 for none).
  void Insert(int i, std::int32_t* pair, std::int32_t* chain) {
    *pair = -1;
    *chain = -1;
    if (i + 1 >= end_) return;
    const unsigned key = s_->input[i] | (s_->input[i + 1] << 8);
    *pair = s_->head2[key];
    s_->head2[key] = i;
    if (i + 2 >= end_) return;
    const unsigned h = Hash3(s_->input + i);
    *chain = s_->head3[h];
    s_->previous[i] = *chain;
    s_->head3[h] = i;
  }

  void Relax(int k, std::uint32_t price, int length, int distance) {
    if (price < s_->price[k]) {
      s_->price[k] = price;
      s_->stepLength[k] = static_cast<std::uint16_t>(length);
      s_->stepDistance[k] = static_cast<std::uint16_t>(distance);
    }
  }

  std::uint32_t DistanceCost(int distance, int lowBits) const {
    return kTokens.distanceCodeBits[(distance - 1) >> lowBits] + lowBits;
  }

  // Parses the n bytes at pos_; returns how many it consumed (n, or less
  // when it took a long copy early).
  int ParseBlock(int n) {
    const unsigned char* in = s_->input;
    const std::uint8_t* literalCost = kTokens.literalCost[coding_];
    s_->price[0] = 0;
    for (int k = 1; k <= n; ++k) s_->price[k] = 0xffffffffu;

    for (int k = 0; k < n; ++k) {
      const int i = pos_ + k;
      const std::uint32_t here = s_->price[k];
      const int limit = n - k < kMaxLength ? n - k : kMaxLength;
      std::int32_t pair, p;
      Insert(i, &pair, &p);
      Relax(k + 1, here + literalCost[in[i]], 1, 0);
      if (limit < 2) continue;
      if (pair >= 0 && i - pair <= imploded::kMaxDistanceLength2) {
        Relax(k + 2, here + kTokens.lengthCount[2] + DistanceCost(i - pair, 2), 2,
              i - pair);
      }
      if (limit < 3) continue;

      int best = 2;
      int bestDistance = 0;
      for (int depth = kChainDepth; p >= 0 && i - p <= dictionary_ && depth > 0;
           --depth, p = s_->previous[p]) {
        if (in[p + best] != in[i + best] || in[p] != in[i]) continue;
        const int len = MatchLength(in + p, in + i, limit);
        if (len <= best) continue;
        const int distance = i - p;
        const std::uint32_t base = here + DistanceCost(distance, shift_);
        for (int l = best + 1; l <= len; ++l) {
          Relax(k + l, base + kTokens.lengthCount[l], l, distance);
        }
        best = len;
        bestDistance = distance;
        if (len == limit) break;
      }

      if (best >= kTakeLength) {
        Emit(k);
        PutCopy(best, bestDistance);
        for (int j = i + 1; j < i + best; ++j) Insert(j, &pair, &p);
        return k + best;
      }
    }
    Emit(n);
    return n;
  }

  // Writes the cheapest tokens from the block's start up to offset `to`.
  void Emit(int to) {
    std::uint32_t* stack = s_->price;  // prices are no longer needed
    int count = 0;
    for (int k = to; k > 0; k -= s_->stepLength[k]) stack[count++] = k;
    while (count > 0) {
      const int k = static_cast<int>(stack[--count]);
      const int len = s_->stepLength[k];
      if (len == 1) {
        PutLiteral(s_->input[pos_ + k - 1]);
      } else {
        PutCopy(len, s_->stepDistance[k]);
      }
    }
  }

  void PutLiteral(unsigned char b) {
    if (coding_ == imploded::kCodingText) {
      const Code& c = imploded::kLiteralCodes.code[b];
      PutBits(static_cast<std::uint32_t>(c.bits) << 1, 1 + c.length);
    } else {
      PutBits(static_cast<std::uint32_t>(b) << 1, 9);
    }
  }

  void PutCopy(int length, int distance) {
    PutBits(kTokens.lengthBits[length], kTokens.lengthCount[length]);
    const int lowBits = length == 2 ? 2 : shift_;
    const unsigned d = static_cast<unsigned>(distance - 1);
    const Code& c = imploded::kDistanceCodes.code[d >> lowBits];
    PutBits(c.bits | ((d & ((1u << lowBits) - 1)) << c.length), c.length + lowBits);
  }

  // Appends `count` (at most 32) bits, first bit in bit 0.
  void PutBits(std::uint32_t value, unsigned count) {
    bits_ |= static_cast<std::uint64_t>(value) << bit_count_;
    bit_count_ += count;
    if (bit_count_ >= 32) {
      unsigned char* o = s_->output + out_pos_;
      o[0] = static_cast<unsigned char>(bits_);
      o[1] = static_cast<unsigned char>(bits_ >> 8);
      o[2] = static_cast<unsigned char>(bits_ >> 16);
      o[3] = static_cast<unsigned char>(bits_ >> 24);
      out_pos_ += 4;
      bits_ >>= 32;
      bit_count_ -= 32;
      if (out_pos_ >= kOutputSize) FlushOutput();
    }
  }

  void FlushOutput() {
    if (out_pos_ == 0) return;
    std::uint16_t count = static_cast<std::uint16_t>(out_pos_);
    write_(s_->output, count, context_);
    out_pos_ = 0;
  }

  ImplodeReadFn read_;
  ImplodeWriteFn write_;
  void* context_;
  ImplodeState* s_;
  const unsigned coding_;
  const int shift_;
  const int dictionary_;
  int pos_ = 0;  // next byte to encode in s_->input
  int end_ = 0;  // bytes of input buffered
  bool ended_ = false;
  std::uint64_t bits_ = 0;
  unsigned bit_count_ = 0;
  int out_pos_ = 0;
};

}  // namespace

ImplodeResult implode(ImplodeReadFn read, ImplodeWriteFn write, void* workArea,
                      void* context, unsigned literalCoding,
                      unsigned dictionarySize) {
  unsigned shift;
  switch (dictionarySize) {
    case 1024: shift = 4; break;
    case 2048: shift = 5; break;
    case 4096: shift = 6; break;
    default: return ImplodeResult::kBadDictionarySize;
  }
  if (literalCoding != kLiteralCodingBinary && literalCoding != kLiteralCodingAscii) {
    return ImplodeResult::kBadLiteralCoding;
  }
  void* aligned = workArea;
  std::size_t space = kImplodeWorkAreaSize;
  std::align(alignof(ImplodeState), sizeof(ImplodeState), aligned, space);
  ImplodeState* state = ::new (aligned) ImplodeState;
  Encoder(read, write, context, state, literalCoding, shift).Run();
  return ImplodeResult::kComplete;
}

}  // namespace varno
