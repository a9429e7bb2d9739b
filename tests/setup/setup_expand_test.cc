// The loader's signature check and its feeding of the decoder, over files in
// memory that can be made to fail.

#include "setup/setup_expand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codec/explode.h"

namespace varno::setup {
namespace {

using Bytes = std::vector<unsigned char>;

// A file in memory.  The read or write numbered `fail_at` (from 1) fails, and
// so does every one after it.
class MemoryFile : public SetupFile {
 public:
  explicit MemoryFile(Bytes data = {}) : data_(std::move(data)) {}

  long Read(unsigned char* buffer, unsigned count) override {
    if (++reads_ >= fail_read_at_) return -1;
    std::size_t n = std::min<std::size_t>(count, data_.size() - position_);
    std::copy_n(data_.begin() + position_, n, buffer);
    position_ += n;
    return static_cast<long>(n);
  }
  long Write(const unsigned char* buffer, unsigned count) override {
    if (++writes_ >= fail_write_at_) return -1;
    data_.insert(data_.end(), buffer, buffer + count);
    return count;
  }
  bool Seek(long offset) override {
    if (fail_seek_ || offset < 0 || static_cast<std::size_t>(offset) > data_.size()) return false;
    position_ = static_cast<std::size_t>(offset);
    return true;
  }

  const Bytes& data() const { return data_; }
  std::size_t position() const { return position_; }
  int reads() const { return reads_; }

  int fail_read_at_ = 1 << 30;
  int fail_write_at_ = 1 << 30;
  bool fail_seek_ = false;

 private:
  Bytes data_;
  std::size_t position_ = 0;
  int reads_ = 0;
  int writes_ = 0;
};

Bytes Signed(const Bytes& stream) {
  Bytes file(sizeof Header + stream.size());
  std::copy(std::begin(Header), std::end(Header), file.begin());
  std::copy(stream.begin(), stream.end(), file.begin() + sizeof Header);
  return file;
}

// A short published stream: plain literals, 1024-byte dictionary, decoding
// to "AIAIAIAIAIAIA" through a literal pair and one overlapping copy.
const Bytes kStream = {0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f};
const std::string kExpanded = "AIAIAIAIAIAIA";

TEST(SetupSignature, OnlyTheExactTenBytesMarkACompressedFile) {
  struct Case {
    const char* name;
    Bytes data;
    int compressed;
  };
  Bytes lower = Signed({});
  lower[3] = 'q';
  Bytes last = Signed({1, 2, 3});
  last[9] = '1';
  const Case cases[] = {
      {"signature alone", Signed({}), 1},
      {"signature and data", Signed(kStream), 1},
      {"nine bytes", Bytes(Header, Header + 9), 0},
      {"empty", {}, 0},
      {"lower-case letter", lower, 0},
      {"last byte differs", last, 0},
      {"plain program", {'M', 'Z', 0x90, 0, 3, 0, 0, 0, 4, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile file(c.data);
    ASSERT_TRUE(file.Seek(static_cast<long>(c.data.size() / 2)));
    EXPECT_EQ(IsFileCompressed(file), c.compressed);
    EXPECT_EQ(file.position(), c.compressed ? sizeof Header : 0u);
  }
}

TEST(SetupSignature, FileThatCannotBeReadOrPositionedIsNotCompressed) {
  MemoryFile unreadable(Signed(kStream));
  unreadable.fail_read_at_ = 1;
  EXPECT_EQ(IsFileCompressed(unreadable), 0);
  MemoryFile unseekable(Signed(kStream));
  unseekable.fail_seek_ = true;
  EXPECT_EQ(IsFileCompressed(unseekable), 0);
}

struct Expansion {
  MemoryFile source;
  MemoryFile destination;
  ExpansionContext context;
  ExplodeWorkArea work_area;

  explicit Expansion(const Bytes& file) : source(file) {
    context.fh1 = &source;
    context.fh2 = &destination;
  }
  bool Run() { return IsFileCompressed(source) == 1 && RunExpansion(context, &work_area); }
  std::string Output() const { return {destination.data().begin(), destination.data().end()}; }
};

TEST(SetupExpansion, ExpandsAStreamAfterTheSignature) {
  Expansion e(Signed(kStream));
  EXPECT_TRUE(e.Run());
  EXPECT_EQ(e.Output(), kExpanded);
}

TEST(SetupExpansion, StreamsThatEndEarlyOrHoldNothingFail) {
  const Bytes cut(kStream.begin(), kStream.end() - 2);
  for (const Bytes& stream : {Bytes{}, cut, Bytes{0x07, 0x04, 0x00}}) {
    Expansion e(Signed(stream));
    EXPECT_FALSE(e.Run());
  }
}

// The failed read's -1 must not reach the decoder as a count of 65535 bytes:
// the expansion fails and nothing after the failure is read.
TEST(SetupExpansion, FailedReadEndsTheInputAndFailsTheExpansion) {
  Expansion e(Signed(kStream));
  e.source.fail_read_at_ = 2;  // the signature is read 1st
  EXPECT_FALSE(e.Run());
  EXPECT_TRUE(e.context.failed);
  EXPECT_EQ(e.Output(), "");
  EXPECT_EQ(e.source.reads(), 2);
}

// The decoder sees the stream through to its end code, so only the failure
// flag can tell that the output is incomplete.
TEST(SetupExpansion, FailedWriteFailsTheExpansion) {
  Expansion e(Signed(kStream));
  e.destination.fail_write_at_ = 1;
  EXPECT_FALSE(e.Run());
  EXPECT_TRUE(e.context.failed);
}

TEST(SetupExpansion, AReadAboveTheRequestIsAFailure) {
  class Overreporting : public MemoryFile {
   public:
    using MemoryFile::MemoryFile;
    long Read(unsigned char* buffer, unsigned count) override {
      long n = MemoryFile::Read(buffer, count);
      return n == static_cast<long>(sizeof Header) ? n : static_cast<long>(count) + 1;
    }
  };
  Overreporting source(Signed(kStream));
  MemoryFile destination;
  ExpansionContext context{&source, &destination};
  ExplodeWorkArea work_area;
  ASSERT_EQ(IsFileCompressed(source), 1);
  EXPECT_FALSE(RunExpansion(context, &work_area));
}

}  // namespace
}  // namespace varno::setup
