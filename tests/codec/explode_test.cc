// The decoder against hand-built streams and against StormLib's encoder.

#include "codec/explode.h"

#include <gtest/gtest.h>

#include <string>

#include "codec_io.h"
#include "support/codec_corpus.h"
#include "support/storm_oracle.h"

namespace varno {
namespace {

using codec_io::Bytes;
using codec_io::Explode;

// Builds a stream from its header bytes and bit fields written in stream
// order ("1" = the first bit out), so tests do not depend on our own tables.
Bytes Stream(unsigned char coding, unsigned char dict, const std::string& fields) {
  Bytes s{coding, dict};
  unsigned used = 8;
  for (char c : fields) {
    if (c == ' ') continue;
    if (used == 8) {
      s.push_back(0);
      used = 0;
    }
    if (c == '1') s.back() |= static_cast<unsigned char>(1u << used);
    ++used;
  }
  return s;
}

// Copy flag, length 519: the end code.
const std::string kEnd = "1 0000000 11111111";

std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(Explode, PublishedExample) {
  Bytes out;
  ASSERT_EQ(Explode({0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f}, &out),
            ExplodeResult::kComplete);
  EXPECT_EQ(AsString(out), "AIAIAIAIAIAIA");
}

// The header and the end code alone are an empty file; StormLib refuses this
// stream, but it is what an encoder writes for empty input.
TEST(Explode, HeaderAndEndCodeIsEmptyOutput) {
  for (unsigned char coding : {0, 1}) {
    for (unsigned char dict : {4, 5, 6}) {
      Bytes out{1};
      EXPECT_EQ(Explode(Stream(coding, dict, kEnd), &out), ExplodeResult::kComplete);
      EXPECT_TRUE(out.empty());
    }
  }
}

TEST(Explode, HeaderErrors) {
  struct Case {
    const char* name;
    Bytes stream;
    ExplodeResult want;
  } cases[] = {
      {"no input", {}, ExplodeResult::kInputEnded},
      {"one header byte", {0}, ExplodeResult::kInputEnded},
      {"header only", {0, 4}, ExplodeResult::kInputEnded},
      {"dictionary 3", Stream(0, 3, kEnd), ExplodeResult::kBadDictionarySize},
      {"dictionary 7", Stream(1, 7, kEnd), ExplodeResult::kBadDictionarySize},
      {"coding 2", Stream(2, 4, kEnd), ExplodeResult::kBadLiteralCoding},
      // Both wrong: the dictionary is checked first, as StormLib does.
      {"both wrong", Stream(2, 7, kEnd), ExplodeResult::kBadDictionarySize},
  };
  for (const Case& c : cases) {
    Bytes out;
    EXPECT_EQ(Explode(c.stream, &out), c.want) << c.name;
  }
}

// Copies whose distance reaches the first byte are fine; one byte further is
// bad data and must not read outside the window.
TEST(Explode, DistanceBeforeStartIsBadData) {
  // Literal 'A' (flag 0, 8 plain bits, least significant first).
  const std::string kLiteralA = "0 10000010";
  // Flag 1, length 3 (code 11), distance high part 0 (code 11).
  const std::string kCopy3High0 = "1 11 11";
  Bytes out;
  // Distance 1 after one byte: low bits 0000.
  EXPECT_EQ(Explode(Stream(0, 4, kLiteralA + kCopy3High0 + "0000" + kEnd), &out),
            ExplodeResult::kComplete);
  EXPECT_EQ(AsString(out), "AAAA");
  // Distance 2 after one byte.
  EXPECT_EQ(Explode(Stream(0, 4, kLiteralA + kCopy3High0 + "1000" + kEnd), &out),
            ExplodeResult::kBadData);
  // A copy before any output.
  EXPECT_EQ(Explode(Stream(0, 6, kCopy3High0 + "000000" + kEnd), &out),
            ExplodeResult::kBadData);
  // Length 2 takes 2 low bits whatever the dictionary: distance 1 is valid.
  EXPECT_EQ(Explode(Stream(0, 6, kLiteralA + "1 101 11 00" + kEnd), &out),
            ExplodeResult::kComplete);
  EXPECT_EQ(AsString(out), "AAA");
}

TEST(Explode, EveryTruncationEndsInputAndPaddingIsIgnored) {
  const Bytes data = codec_corpus::Text(3000);
  for (unsigned coding : {0u, 1u}) {
    const Bytes stream = storm::Implode(data, coding, 1024);
    for (std::size_t n = 0; n < stream.size(); ++n) {
      Bytes out;
      ASSERT_EQ(Explode(Bytes(stream.begin(), stream.begin() + n), &out),
                ExplodeResult::kInputEnded)
          << "cut at " << n;
    }
    Bytes padded = stream;
    padded.insert(padded.end(), {0xff, 0x00, 0x12});
    Bytes out;
    ASSERT_EQ(Explode(padded, &out), ExplodeResult::kComplete);
    EXPECT_EQ(out, data);
  }
}

// Whatever a damaged stream holds, the decoder stops with a defined result.
TEST(Explode, CorruptedStreamsStopCleanly) {
  const Bytes data = codec_corpus::Binary(20000);
  const Bytes stream = storm::Implode(data, 1, 4096);
  unsigned bad = 0;
  for (std::size_t i = 2; i < stream.size(); i += 37) {
    Bytes damaged = stream;
    damaged[i] ^= static_cast<unsigned char>(1u << (i % 8));
    Bytes out;
    const ExplodeResult r = Explode(damaged, &out);
    EXPECT_TRUE(r == ExplodeResult::kComplete || r == ExplodeResult::kBadData ||
                r == ExplodeResult::kInputEnded);
    if (r != ExplodeResult::kComplete || out != data) ++bad;
  }
  EXPECT_GT(bad, 0u);
}

// StormLib's encoder, every coding and dictionary size, the input handed
// over in awkward chunk sizes.
TEST(Explode, ExpandsStormLibStreams) {
  for (const auto& sample : codec_corpus::Samples()) {
    for (unsigned coding : {0u, 1u}) {
      for (unsigned dict : {1024u, 2048u, 4096u}) {
        const Bytes stream = storm::Implode(sample.data, coding, dict);
        for (std::size_t chunk : {0u, 1u, 7u}) {
          Bytes out;
          ASSERT_EQ(Explode(stream, &out, chunk), ExplodeResult::kComplete)
              << sample.name << " coding " << coding << " dict " << dict;
          ASSERT_EQ(out, sample.data) << sample.name << " coding " << coding
                                      << " dict " << dict << " chunk " << chunk;
        }
      }
    }
  }
}

// A read that returns 0 ends the input for good: the decoder does not ask
// again, and it reports the missing end code.
TEST(Explode, StopsReadingAfterEndOfInput) {
  const Bytes stream = storm::Implode(codec_corpus::Text(10000), 1, 2048);
  codec_io::Pipe pipe;
  const Bytes cut(stream.begin(), stream.begin() + stream.size() / 2);
  pipe.in = &cut;
  ExplodeWorkArea work;
  EXPECT_EQ(explode(codec_io::ReadPipe, codec_io::WritePipe, &work, &pipe),
            ExplodeResult::kInputEnded);
  EXPECT_EQ(pipe.reads_after_end, 0u);
}

}  // namespace
}  // namespace varno
