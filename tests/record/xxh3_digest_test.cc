// XXH3-128 in its canonical text, however the bytes come in.

#include "record/xxh3_digest.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <random>
#include <string>

namespace varno {
namespace {

TEST(Xxh3DigestTest, GivesTheLibrarysCanonicalTextInAnyPieces) {
  // The reference value of the empty input (high half first, as xxh128sum
  // prints it).
  EXPECT_EQ(Xxh3Hex("", 0), "99aa06d3014798d86001c324468d497f");
  Xxh3Digest empty;
  EXPECT_EQ(empty.HexDigest(), "99aa06d3014798d86001c324468d497f");

  std::mt19937 random(22);
  std::string bytes(300000, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  const std::string whole = Xxh3Hex(bytes.data(), bytes.size());
  EXPECT_NE(whole, Xxh3Hex(bytes.data(), bytes.size() - 1));
  // The processor's wider code, where it is taken, gives what the
  // library's baseline code gives.
  XXH128_canonical_t baseline;
  XXH128_canonicalFromHash(&baseline, XXH3_128bits(bytes.data(), bytes.size()));
  std::string baselineText;
  for (unsigned char byte : baseline.digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    baselineText += kDigits[byte >> 4];
    baselineText += kDigits[byte & 15];
  }
  EXPECT_EQ(whole, baselineText);
  // Pieces across the library's internal block and stripe sizes, and an
  // object used again after HexDigest (which starts it afresh).
  Xxh3Digest digest;
  for (int round = 0; round < 2; ++round) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const std::size_t n = std::min<std::size_t>(random() % 5000, bytes.size() - at);
      digest.Update(bytes.data() + at, n);
      at += n;
    }
    EXPECT_EQ(digest.HexDigest(), whole) << round;
  }
  // A digest moved from is empty and works again.
  Xxh3Digest moved = std::move(digest);
  moved.Update(bytes.data(), 3);
  digest.Update(bytes.data(), 3);  // NOLINT(bugprone-use-after-move): it is made anew
  EXPECT_EQ(digest.HexDigest(), moved.HexDigest());
}

}  // namespace
}  // namespace varno
