// The loader's signature check and its expansion, over files in memory that
// can be made to fail. (The stream adapter's own failure rules are tested
// with the codec.)

#include "setup/setup_expand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "codec/compressed_format.h"
#include "codec/explode.h"
#include "setup/setup_resource.h"

namespace varno::setup {
namespace {

using Bytes = std::vector<unsigned char>;

// A file in memory.  The read or write numbered `fail_at` (from 1) fails, and
// so does every one after it.
class MemoryFile : public SetupFile {
 public:
  explicit MemoryFile(Bytes data = {}) : data_(std::move(data)) {}

  long Read(unsigned char* buffer, std::size_t count) override {
    if (++reads_ >= fail_read_at_) return -1;
    std::size_t n = std::min<std::size_t>(count, data_.size() - position_);
    std::copy_n(data_.begin() + position_, n, buffer);
    position_ += n;
    return static_cast<long>(n);
  }
  bool Write(const unsigned char* buffer, std::size_t count) override {
    if (++writes_ >= fail_write_at_) return false;
    data_.insert(data_.end(), buffer, buffer + count);
    return true;
  }
  bool Seek(long offset) override {
    if (fail_seek_ || offset < 0 || static_cast<std::size_t>(offset) > data_.size()) return false;
    position_ = static_cast<std::size_t>(offset);
    return true;
  }
  bool DiskFull() const override { return full_ && writes_ >= fail_write_at_; }

  const Bytes& data() const { return data_; }
  std::size_t position() const { return position_; }
  int reads() const { return reads_; }

  int fail_read_at_ = 1 << 30;
  int fail_write_at_ = 1 << 30;
  bool fail_seek_ = false;
  bool full_ = false;  // a failing write fails for want of room

 private:
  Bytes data_;
  std::size_t position_ = 0;
  int reads_ = 0;
  int writes_ = 0;
};

constexpr std::size_t kHeaderSize = kCompressedHeaderSize;

Bytes Signed(const Bytes& stream) {
  Bytes file(kHeaderSize + stream.size());
  std::copy(kCompressedHeader.begin(), kCompressedHeader.end(), file.begin());
  std::copy(stream.begin(), stream.end(), file.begin() + kHeaderSize);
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
      {"nine bytes", Bytes(kCompressedHeader.begin(), kCompressedHeader.begin() + 9), 0},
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
    EXPECT_EQ(file.position(), c.compressed ? kHeaderSize : 0u);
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
  ExplodeWorkArea work_area;

  explicit Expansion(const Bytes& file) : source(file) {}
  ExpansionOutcome Run() {
    if (IsFileCompressed(source) != 1) return {};
    return RunExpansion(source, destination, &work_area);
  }
  std::string Output() const { return {destination.data().begin(), destination.data().end()}; }
};

TEST(SetupExpansion, ExpandsAStreamAfterTheSignature) {
  Expansion e(Signed(kStream));
  EXPECT_TRUE(e.Run().ok());
  EXPECT_EQ(e.Output(), kExpanded);
}

TEST(SetupExpansion, StreamsThatEndEarlyOrHoldNothingFail) {
  const Bytes cut(kStream.begin(), kStream.end() - 2);
  for (const Bytes& stream : {Bytes{}, cut, Bytes{0x07, 0x04, 0x00}}) {
    Expansion e(Signed(stream));
    EXPECT_FALSE(e.Run().ok());
  }
}

// A full disk is not a corrupt stream: the outcome tells the two apart.
TEST(SetupExpansion, FailedReadsAndWritesAreToldApart) {
  Expansion reading(Signed(kStream));
  reading.source.fail_read_at_ = 2;  // the signature is read 1st
  const ExpansionOutcome read = reading.Run();
  EXPECT_TRUE(read.readFailed);
  EXPECT_FALSE(read.writeFailed);
  EXPECT_EQ(reading.Output(), "");

  Expansion writing(Signed(kStream));
  writing.destination.fail_write_at_ = 1;
  const ExpansionOutcome write = writing.Run();
  EXPECT_FALSE(write.ok());
  EXPECT_TRUE(write.writeFailed);
  EXPECT_EQ(write.result, ExplodeResult::kComplete);
}

// What the user is told: a disk that fills during the expansion is named
// full, and only a damaged stream is called a corrupt file.
TEST(SetupExpansion, EachFailureIsReportedAsWhatItIs) {
  const Bytes cut(kStream.begin(), kStream.end() - 2);
  struct Case {
    const char* name;
    Bytes stream;
    int fail_read_at;
    int fail_write_at;
    bool full;
    ExpansionFailure failure;
    std::array<int, 3> messages;
  } cases[] = {
      {"expanded", kStream, 1 << 30, 1 << 30, false, ExpansionFailure::kNone, {0, 0, 0}},
      {"disk full", kStream, 1 << 30, 1, true, ExpansionFailure::kDiskFull, {IDS_DISK_FULL, 0, 0}},
      {"write fails", kStream, 1 << 30, 1, false, ExpansionFailure::kWriteFailed,
       {IDS_COPY_FAILED, 0, 0}},
      {"read fails", kStream, 2, 1 << 30, false, ExpansionFailure::kUnreadable,
       {IDS_COPY_FAILED, 0, 0}},
      {"stream cut short", cut, 1 << 30, 1 << 30, false, ExpansionFailure::kCorrupt,
       {IDS_CORRUPTED, IDS_COPY_FAILED, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Expansion e(Signed(c.stream));
    e.source.fail_read_at_ = c.fail_read_at;
    e.destination.fail_write_at_ = c.fail_write_at;
    e.destination.full_ = c.full;
    const ExpansionFailure failure = FailureOf(e.Run(), e.destination);
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(MessagesFor(failure), c.messages);
  }
  EXPECT_EQ(MessagesFor(ExpansionFailure::kNoWorkArea),
            (std::array<int, 3>{IDS_NO_WORK_AREA, IDS_COPY_FAILED, 0}));
}

}  // namespace
}  // namespace varno::setup
