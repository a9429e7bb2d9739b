#include "record/sha256.h"

#include <algorithm>
#include <cstring>

#include "text/ascii.h"
#include "text/big_endian.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define VARNO_SHA256_X86 1
#endif

namespace varno {
namespace {

// The round constants: the first 32 bits of the fractional parts of the
// cube roots of the first 64 primes.
alignas(16) constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The first hash value: the first 32 bits of the fractional parts of the
// square roots of the first 8 primes.
constexpr std::uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// FIPS 180-4, 6.2.2, one block at a time.
void CompressPortable(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks) {
  for (; blocks > 0; --blocks, data += 64) {
    std::uint32_t w[64];
    for (int t = 0; t < 16; ++t) w[t] = Be32(data + 4 * t);
    for (int t = 16; t < 64; ++t) {
      const std::uint32_t s0 = Rotr(w[t - 15], 7) ^ Rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
      const std::uint32_t s1 = Rotr(w[t - 2], 17) ^ Rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
      w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
      const std::uint32_t t1 =
          h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[t] + w[t];
      const std::uint32_t t2 =
          (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

#ifdef VARNO_SHA256_X86

// The same with the SHA extensions. SHA256RNDS2 does two rounds on the
// state held as {A,B,E,F} and {C,D,G,H}, taking W+K of the two from the
// low half of its third operand; SHA256MSG1 and SHA256MSG2 compute four
// words of the message schedule from the sixteen before them.
#define VARNO_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds: the schedule's next four words into `oldest` (from group 4
// on; the first four groups are the block itself), then the rounds.
VARNO_SHA_TARGET __attribute__((always_inline)) inline void FourRounds(
    __m128i& oldest, const __m128i& next, const __m128i& before, const __m128i& newest, int group,
    const std::uint8_t* block, __m128i& abef, __m128i& cdgh) {
  // Bytes of each word in big-endian order.
  const __m128i swap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
  if (group < 4) {
    oldest = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * group)),
                              swap);
  } else {
    // W[t..t+3] from W[t-16..t-1]: MSG1 adds sigma0 of the next words to
    // the oldest, the middle term W[t-7..t-4] is added, MSG2 adds sigma1 of
    // the newest.
    __m128i sum = _mm_sha256msg1_epu32(oldest, next);
    sum = _mm_add_epi32(sum, _mm_alignr_epi8(newest, before, 4));
    oldest = _mm_sha256msg2_epu32(sum, newest);
  }
  const auto* k = reinterpret_cast<const __m128i*>(kRound);
  __m128i wk = _mm_add_epi32(oldest, _mm_load_si128(k + group));
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
  wk = _mm_shuffle_epi32(wk, 0x0E);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, wk);
}

VARNO_SHA_TARGET void CompressSha(std::uint32_t* state, const std::uint8_t* data,
                                  std::size_t blocks) {
  // state[] is A..H: make {F,E,B,A} and {H,G,D,C} (high lane to low).
  const __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  const __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

  for (; blocks > 0; --blocks, data += 64) {
    const __m128i abefBefore = abef, cdghBefore = cdgh;
    // The schedule as four vectors of four words; each group of four
    // rounds replaces the oldest.
    __m128i w0 = _mm_setzero_si128(), w1 = w0, w2 = w0, w3 = w0;
    for (int group = 0; group < 16; group += 4) {
      FourRounds(w0, w1, w2, w3, group, data, abef, cdgh);
      FourRounds(w1, w2, w3, w0, group + 1, data, abef, cdgh);
      FourRounds(w2, w3, w0, w1, group + 2, data, abef, cdgh);
      FourRounds(w3, w0, w1, w2, group + 3, data, abef, cdgh);
    }
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);
  }
  // Back to A..H.
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

bool HasShaInstructions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return ssse3 && sse41 && (b & (1u << 29));
}

#else

bool HasShaInstructions() { return false; }
void CompressSha(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks) {
  CompressPortable(state, data, blocks);
}

#endif

bool& UseSha() {
  static bool use = HasShaInstructions();
  return use;
}

void Compress(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks) {
  if (UseSha()) {
    CompressSha(state, data, blocks);
  } else {
    CompressPortable(state, data, blocks);
  }
}

}  // namespace

bool Sha256::UsesShaInstructions() { return UseSha(); }

void Sha256::UseShaInstructions(bool use) { UseSha() = use && HasShaInstructions(); }

void Sha256::Reset() {
  std::memcpy(state_.data(), kInitial, sizeof kInitial);
  waiting_ = 0;
  length_ = 0;
}

void Sha256::Update(const void* bytes, std::size_t count) {
  const auto* in = static_cast<const std::uint8_t*>(bytes);
  length_ += count;
  if (waiting_ > 0) {
    const std::size_t take = std::min(count, block_.size() - waiting_);
    std::memcpy(block_.data() + waiting_, in, take);
    waiting_ += take;
    in += take;
    count -= take;
    if (waiting_ < block_.size()) return;
    Compress(state_.data(), block_.data(), 1);
    waiting_ = 0;
  }
  const std::size_t blocks = count / 64;
  if (blocks > 0) Compress(state_.data(), in, blocks);
  in += blocks * 64;
  count -= blocks * 64;
  std::memcpy(block_.data(), in, count);
  waiting_ = count;
}

std::string Sha256::HexDigest() {
  // The padding: a one bit, zeros, and the length in bits, to a whole
  // number of blocks.
  const std::uint64_t bits = length_ * 8;
  std::uint8_t pad[72] = {0x80};
  const std::size_t zeros = (waiting_ < 56 ? 56 : 120) - waiting_;
  for (int i = 0; i < 8; ++i) pad[zeros + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  Update(pad, zeros + 8);
  std::string digest;
  for (const std::uint32_t word : state_) AppendBe32(digest, word);
  Reset();
  return LowerHex(digest);
}

std::string Sha256Hex(const void* bytes, std::size_t count) {
  Sha256 digest;
  digest.Update(bytes, count);
  return digest.HexDigest();
}

}  // namespace varno
