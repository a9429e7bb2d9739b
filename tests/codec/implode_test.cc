// The encoder: its streams expand, by our decoder and by StormLib's, to the
// input, and they are no larger than StormLib's own.

#include "codec/implode.h"

#include <gtest/gtest.h>

#include "codec_io.h"
#include "support/codec_corpus.h"
#include "support/storm_oracle.h"

namespace varno {
namespace {

using codec_io::Bytes;

TEST(Implode, RoundTripsThroughBothDecoders) {
  for (const auto& sample : codec_corpus::Samples()) {
    for (unsigned coding : {0u, 1u}) {
      for (unsigned dict : {1024u, 2048u, 4096u}) {
        SCOPED_TRACE(sample.name + " coding " + std::to_string(coding) + " dict " +
                     std::to_string(dict));
        const Bytes stream = codec_io::Implode(sample.data, coding, dict);
        ASSERT_GE(stream.size(), 4u);
        EXPECT_EQ(stream[0], coding);
        EXPECT_EQ(stream[1], dict == 1024 ? 4 : dict == 2048 ? 5 : 6);
        Bytes ours;
        ASSERT_EQ(codec_io::Explode(stream, &ours), ExplodeResult::kComplete);
        ASSERT_EQ(ours, sample.data);
        // StormLib refuses streams of 4 bytes or fewer, valid or not.
        if (stream.size() > 4) {
          Bytes theirs;
          ASSERT_EQ(storm::Explode(stream, &theirs), 0u);
          ASSERT_EQ(theirs, sample.data);
        }
      }
    }
  }
}

// An empty input is the header and the end code, nothing else.
TEST(Implode, EmptyInput) {
  EXPECT_EQ(codec_io::Implode({}, 0, 1024), (Bytes{0x00, 0x04, 0x01, 0xff}));
}

// Input arriving a byte at a time gives the same stream as input in big
// reads: the encoder's result does not depend on the callback's chunking.
TEST(Implode, ChunkingDoesNotChangeTheStream) {
  const Bytes data = codec_corpus::Text(70000);
  Bytes whole, bytewise;
  ASSERT_EQ(codec_io::Implode(data, 1, 4096, &whole), ImplodeResult::kComplete);
  ASSERT_EQ(codec_io::Implode(data, 1, 4096, &bytewise, 1), ImplodeResult::kComplete);
  EXPECT_EQ(whole, bytewise);
}

TEST(Implode, RefusesBadArgumentsWithoutOutput) {
  const Bytes data{1, 2, 3};
  Bytes stream;
  EXPECT_EQ(codec_io::Implode(data, 0, 8192, &stream), ImplodeResult::kBadDictionarySize);
  EXPECT_TRUE(stream.empty());
  EXPECT_EQ(codec_io::Implode(data, 2, 4096, &stream), ImplodeResult::kBadLiteralCoding);
  EXPECT_TRUE(stream.empty());
}

// The parser is optimal for the fixed codes, so on compressible data it
// must not lose to StormLib's encoder at the same settings.
TEST(Implode, NoLargerThanStormLib) {
  for (const auto& sample : codec_corpus::Samples()) {
    if (sample.name != "text" && sample.name != "binary") continue;
    for (unsigned coding : {0u, 1u}) {
      for (unsigned dict : {1024u, 2048u, 4096u}) {
        const std::size_t ours = codec_io::Implode(sample.data, coding, dict).size();
        const std::size_t theirs = storm::Implode(sample.data, coding, dict).size();
        EXPECT_LE(ours, theirs) << sample.name << " coding " << coding << " dict " << dict;
      }
    }
  }
}

}  // namespace
}  // namespace varno
