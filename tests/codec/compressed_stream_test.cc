// The stream adapter between the codec and a program's files: what a failed
// or misbehaving read or write does to the run, whichever program's files
// are behind it.

#include "codec/compressed_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "codec/compressed_format.h"

namespace varno {
namespace {

using Bytes = std::vector<unsigned char>;

// A short published stream: plain literals, 1024-byte dictionary, decoding
// to "AIAIAIAIAIAIA" through a literal pair and one overlapping copy.
const Bytes kStream = {0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f};
const std::string kExpanded = "AIAIAIAIAIAIA";

// Bytes in memory; the read numbered `failAt` (from 1) and every later one
// fail, and `overreport` makes each read claim one byte more than asked.
class MemoryReader : public StreamReader {
 public:
  explicit MemoryReader(Bytes data) : data_(std::move(data)) {}
  long Read(unsigned char* buffer, std::size_t count) override {
    if (++reads >= failAt) return -1;
    const std::size_t n = std::min(count, data_.size() - position_);
    std::copy_n(data_.begin() + static_cast<long>(position_), n, buffer);
    position_ += n;
    return overreport ? static_cast<long>(count) + 1 : static_cast<long>(n);
  }
  int reads = 0;
  int failAt = 1 << 30;
  bool overreport = false;

 private:
  Bytes data_;
  std::size_t position_ = 0;
};

class MemoryWriter : public StreamWriter {
 public:
  bool Write(const unsigned char* data, std::size_t count) override {
    ++writes;
    if (writes >= failAt) return false;
    text.append(reinterpret_cast<const char*>(data), count);
    return true;
  }
  std::string text;
  int writes = 0;
  int failAt = 1 << 30;
};

TEST(CompressedStream, ExpandsAndCompressesThroughReadersAndWriters) {
  MemoryReader in(kStream);
  MemoryWriter out;
  ExplodeWorkArea work;
  EXPECT_TRUE(ExpandStream(in, out, &work).ok());
  EXPECT_EQ(out.text, kExpanded);

  MemoryReader plain(Bytes(kExpanded.begin(), kExpanded.end()));
  MemoryWriter packed;
  auto encoder = std::make_unique<ImplodeWorkArea>();
  ASSERT_TRUE(CompressStream(plain, packed, encoder.get(), kLiteralCodingAscii, 2048));
  MemoryReader again(Bytes(packed.text.begin(), packed.text.end()));
  MemoryWriter round;
  EXPECT_TRUE(ExpandStream(again, round, &work).ok());
  EXPECT_EQ(round.text, kExpanded);
}

// A failed read's -1 must not reach the decoder as a count of 65535 bytes:
// the input ends there, nothing later is read, and the run fails.
TEST(CompressedStream, AFailedReadEndsTheInputAndFailsTheRun) {
  MemoryReader in(kStream);
  in.failAt = 1;
  MemoryWriter out;
  ExplodeWorkArea work;
  const ExpansionOutcome outcome = ExpandStream(in, out, &work);
  EXPECT_FALSE(outcome.ok());
  EXPECT_TRUE(outcome.readFailed);
  EXPECT_EQ(in.reads, 1);
  EXPECT_EQ(out.text, "");
}

// The decoder sees the stream through to its end code, so only the outcome
// can tell that the output is incomplete; and no chunk after the failed one
// is written.
TEST(CompressedStream, AFailedWriteFailsTheRunAndWritesNothingMore) {
  MemoryReader in(kStream);
  MemoryWriter out;
  out.failAt = 1;
  ExplodeWorkArea work;
  const ExpansionOutcome outcome = ExpandStream(in, out, &work);
  EXPECT_FALSE(outcome.ok());
  EXPECT_TRUE(outcome.writeFailed);
  EXPECT_FALSE(outcome.readFailed);
  EXPECT_EQ(out.writes, 1);
}

TEST(CompressedStream, AReadAboveTheRequestIsAFailure) {
  MemoryReader in(kStream);
  in.overreport = true;
  MemoryWriter out;
  ExplodeWorkArea work;
  const ExpansionOutcome outcome = ExpandStream(in, out, &work);
  EXPECT_FALSE(outcome.ok());
  EXPECT_TRUE(outcome.readFailed);
}

TEST(CompressedStream, OnlyTheExactSignatureCounts) {
  Bytes head(kCompressedHeader.begin(), kCompressedHeader.end());
  EXPECT_TRUE(StartsWithSignature(head.data(), head.size()));
  EXPECT_FALSE(StartsWithSignature(head.data(), head.size() - 1));
  head[3] = 'q';
  EXPECT_FALSE(StartsWithSignature(head.data(), head.size()));
}

}  // namespace
}  // namespace varno
