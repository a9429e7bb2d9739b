// XXH3-128 in its canonical text, however the bytes come in.

#include "record/xxh3_digest.h"

#include <gtest/gtest.h>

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
