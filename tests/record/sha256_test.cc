// SHA-256 against the examples of FIPS 180-4 and its own two ways of
// compressing blocks against each other, however the bytes come in.

#include "record/sha256.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace varno {
namespace {

TEST(Sha256Test, GivesTheStandardsDigestsBothWays) {
  const std::string million(1000000, 'a');
  struct Case {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (bool instructions : {false, true}) {
    Sha256::UseShaInstructions(instructions);
    SCOPED_TRACE(Sha256::UsesShaInstructions() ? "SHA instructions" : "portable");
    for (const Case& c : cases) {
      EXPECT_EQ(Sha256Hex(c.message.data(), c.message.size()), c.digest) << c.message.size();
    }
  }
  Sha256::UseShaInstructions(true);
}

TEST(Sha256Test, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
  std::mt19937 random(7);
  std::string bytes(200000, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  Sha256::UseShaInstructions(false);
  const std::string whole = Sha256Hex(bytes.data(), bytes.size());
  Sha256::UseShaInstructions(true);
  EXPECT_EQ(Sha256Hex(bytes.data(), bytes.size()), whole);
  // Lengths around the block and padding boundaries, in uneven pieces.
  for (std::size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 4097u, 200000u}) {
    Sha256 digest;
    std::size_t at = 0;
    while (at < length) {
      const std::size_t piece = std::min<std::size_t>(length - at, random() % 131);
      digest.Update(bytes.data() + at, piece);
      at += piece;
    }
    EXPECT_EQ(digest.HexDigest(), Sha256Hex(bytes.data(), length)) << length;
  }
  // The object starts again after a digest.
  Sha256 again;
  again.Update("x", 1);
  again.HexDigest();
  again.Update("abc", 3);
  EXPECT_EQ(again.HexDigest(), Sha256Hex("abc", 3));
}

}  // namespace
}  // namespace varno
