// The record store against the ways a record could be taken over: a name
// two products share, a record or folder another user could have written,
// a FIFO or a link at a record's name, and two runs at once.

#include "record/record_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unordered_map>

#include "host/posix_host.h"
#include "support/host_files.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

namespace fs = std::filesystem;
using Kind = InstallEvent::Kind;

RecordHeader HeaderOf(const std::string& product) {
  RecordHeader h;
  h.product = product;
  h.destination = "C:\\TALLYBRD";
  h.started = "2026-12-25T15:00:00Z";
  return h;
}

InstallRecord RecordOf(const std::string& product, const std::string& file) {
  InstallRecord record;
  record.header = HeaderOf(product);
  record.header.state = RecordState::kCompleted;
  InstallEvent e;
  e.kind = Kind::kFile;
  e.path = file;
  record.events.push_back(RecordedEvent{e, {}});
  return record;
}

// Two product names whose records the stem alone would put in one file:
// the same letters, and trailing punctuation found to make the hashes meet.
std::pair<std::string, std::string> CollidingProducts() {
  static const char kPunctuation[] = "!#$%&()*+,;<=>?@[]^_{|}~";
  std::unordered_map<std::string, std::string> seen;
  for (std::uint64_t i = 0;; ++i) {
    std::string product = "Tally 1.0 ";
    for (std::uint64_t n = i; n > 0 || product.size() == 10; n /= 24) product += kPunctuation[n % 24];
    auto [at, added] = seen.emplace(RecordStem(product, "C:\\TALLYBRD"), product);
    if (!added) return {at->second, product};
  }
}

class RecordTakeoverTest : public ::testing::Test {
 protected:
  RecordTakeoverTest() : host_(DriveMap()), store_(host_, Folder()) {
    const Problem opened = store_.Open(true);
    EXPECT_TRUE(opened.ok()) << opened.message();
  }
  std::string Folder() const { return dir_ / "state/varno"; }
  std::string Installed(const std::string& name) const {
    return dir_ / ("state/varno/installed/" + name);
  }
  // Claims the stem for a run of `product` and writes its record there.
  std::string Keep(const std::string& product, const std::string& file) {
    std::string stem;
    int lock = -1;
    const Problem claimed = store_.Claim(HeaderOf(product), &stem, &lock);
    EXPECT_TRUE(claimed.ok()) << claimed.message();
    const Problem written = store_.Write(stem, RecordOf(product, file));
    EXPECT_TRUE(written.ok()) << written.message();
    store_.Unlock(lock);
    return stem;
  }
  testing::TempDirectory dir_;
  PosixHost host_;
  RecordStore store_;
};

TEST_F(RecordTakeoverTest, TwoProductsNeverShareARecord) {
  const auto [first, second] = CollidingProducts();
  ASSERT_EQ(RecordStem(first, "C:\\TALLYBRD"), RecordStem(second, "C:\\TALLYBRD"));
  const std::string firstStem = Keep(first, "C:\\TALLYBRD\\FIRST.TXT");
  const std::string secondStem = Keep(second, "C:\\TALLYBRD\\SECOND.TXT");
  EXPECT_NE(firstStem, secondStem);
  // Each product again finds its own.
  EXPECT_EQ(Keep(second, "C:\\TALLYBRD\\SECOND.TXT"), secondStem);
  std::vector<Problem> problems;
  const std::vector<StoredRecord> records = store_.List(&problems);
  ASSERT_EQ(records.size(), 2u);
  for (const StoredRecord& stored : records) {
    ASSERT_EQ(stored.record.events.size(), 1u);
    const std::string& file = stored.record.events[0].event.path;
    EXPECT_EQ(file, stored.record.header.product == first ? "C:\\TALLYBRD\\FIRST.TXT"
                                                          : "C:\\TALLYBRD\\SECOND.TXT");
  }

  // A record planted under the stem a product would get is passed over,
  // and left as it is.
  const std::string stem = RecordStem("Grebe 2.0", "C:\\TALLYBRD");
  const Problem written = store_.Write(stem, RecordOf("Other 1.0", "C:\\ETC\\PASSWD"));
  ASSERT_TRUE(written.ok()) << written.message();
  EXPECT_EQ(Keep("Grebe 2.0", "C:\\TALLYBRD\\GREBE.TXT"), stem + "-2");
  StoredRecord planted;
  const Problem loaded = store_.Load(stem, &planted);
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  EXPECT_EQ(planted.record.header.product, "Other 1.0");
}

TEST_F(RecordTakeoverTest, RefusesWhatAnotherUserCouldHaveWritten) {
  const std::string stem = Keep("Tallybird 1.0", "C:\\TALLYBRD\\README.TXT");
  const std::string record = Installed(stem + ".record");
  struct Case {
    const char* what;
    std::string path;
    mode_t mode;
    uid_t owner;  // -1: kept
  } cases[] = {
      {"the state folder, writable by others", Folder(), 0777, static_cast<uid_t>(-1)},
      {"the records' folder, writable by its group", Installed(""), 0770, static_cast<uid_t>(-1)},
      {"the record, writable by others", record, 0606, static_cast<uid_t>(-1)},
      {"the record, another user's", record, 0600, 65534},
      {"the state folder, another user's", Folder(), 0700, 65534},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.owner != static_cast<uid_t>(-1) && ::geteuid() != 0) continue;  // only root can give it away
    struct stat before;
    ASSERT_EQ(::stat(c.path.c_str(), &before), 0);
    ASSERT_EQ(::chmod(c.path.c_str(), c.mode), 0);
    if (c.owner != static_cast<uid_t>(-1)) {
      ASSERT_EQ(::chown(c.path.c_str(), c.owner, -1), 0);
    }
    PosixHost host{DriveMap()};
    RecordStore store(host, Folder());
    std::vector<Problem> problems;
    EXPECT_TRUE(store.List(&problems).empty());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind(), Problem::Kind::kRefused);
    EXPECT_NE(problems[0].message().find(
                  "not used: it belongs to another user, or others may write to it"),
              std::string::npos)
        << problems[0].message();
    // Nor does an installation write there.
    std::string claimed;
    int lock = -1;
    Problem refused = store.Open(true);
    if (refused.ok()) refused = store.Claim(HeaderOf("Tallybird 1.0"), &claimed, &lock);
    EXPECT_EQ(refused.kind(), Problem::Kind::kRefused) << refused.message();
    ::chmod(c.path.c_str(), before.st_mode & 07777);
    ::chown(c.path.c_str(), before.st_uid, -1);
  }
}

TEST_F(RecordTakeoverTest, FifosAtARecordsNamesAreRefusedWithoutBlocking) {
  for (const char* suffix : {".record", ".journal"}) {
    SCOPED_TRACE(suffix);
    const std::string stem = RecordStem("Tallybird 1.0", "C:\\TALLYBRD");
    ASSERT_EQ(::mkfifo(Installed(stem + suffix).c_str(), 0600), 0);
    std::vector<Problem> problems;
    EXPECT_TRUE(store_.List(&problems).empty());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind(), Problem::Kind::kRefused);
    EXPECT_NE(problems[0].message().find("not a regular file"), std::string::npos)
        << problems[0].message();
    std::string claimed;
    int lock = -1;
    const Problem refused = store_.Claim(HeaderOf("Tallybird 1.0"), &claimed, &lock);
    EXPECT_EQ(refused.kind(), Problem::Kind::kRefused);
    EXPECT_NE(refused.message().find("not a regular file"), std::string::npos) << refused.message();
    fs::remove(Installed(stem + ".record"));
    fs::remove(Installed(stem + ".journal"));
  }
}

// A link or a second name at a record's names leads to a file the record
// store did not make: it is refused, whatever that file holds, and the
// file it names stays as it was.
TEST_F(RecordTakeoverTest, LinksAtARecordsNamesAreRefused) {
  const std::string stem = RecordStem("Tallybird 1.0", "C:\\TALLYBRD");
  const std::string elsewhere = dir_ / "elsewhere.record";
  // What the link leads to reads as a record of the product, so only the
  // link itself can be what refuses it.
  const std::string text =
      "{\"kind\": \"installation\", \"product\": \"Tallybird 1.0\", \"destination\": "
      "\"C:\\\\TALLYBRD\"}\n";
  for (const char* suffix : {".record", ".journal"}) {
    for (const bool hard : {false, true}) {
      SCOPED_TRACE(std::string(suffix) + (hard ? " hard link" : " link"));
      testing::WriteHostFile(elsewhere, text);
      const std::string name = Installed(stem + suffix);
      if (hard) {
        ASSERT_EQ(::link(elsewhere.c_str(), name.c_str()), 0);
      } else {
        fs::create_symlink(elsewhere, name);
      }
      std::vector<Problem> problems;
      EXPECT_TRUE(store_.List(&problems).empty());
      EXPECT_EQ(problems.size(), 1u);
      std::string claimed;
      int lock = -1;
      const Problem refused = store_.Claim(HeaderOf("Tallybird 1.0"), &claimed, &lock);
      EXPECT_EQ(refused.kind(), Problem::Kind::kRefused);
      EXPECT_NE(refused.message().find("not used"), std::string::npos) << refused.message();
      EXPECT_EQ(testing::ReadHostFile(elsewhere), text);
      fs::remove(name);
      fs::remove(Installed(stem + ".journal"));
    }
  }
}

TEST_F(RecordTakeoverTest, OneRunHoldsARecordAtATime) {
  std::string stem;
  int lock = -1;
  const Problem claimed = store_.Claim(HeaderOf("Tallybird 1.0"), &stem, &lock);
  ASSERT_TRUE(claimed.ok()) << claimed.message();
  PosixHost otherHost{DriveMap()};
  RecordStore other(otherHost, Folder());
  const Problem opened = other.Open(true);
  ASSERT_TRUE(opened.ok()) << opened.message();
  std::string otherStem;
  int otherLock = -1;
  const Problem held = other.Claim(HeaderOf("Tallybird 1.0"), &otherStem, &otherLock);
  EXPECT_FALSE(held.ok());
  EXPECT_NE(held.message().find("another run of this installation is under way"),
            std::string::npos)
      << held.message();
  // The first run ends with its fold, which drops the journal it locked.
  ASSERT_TRUE(store_.Write(stem, RecordOf("Tallybird 1.0", "C:\\TALLYBRD\\A.TXT")).ok());
  store_.Unlock(lock);
  const Problem claimedAgain = other.Claim(HeaderOf("Tallybird 1.0"), &otherStem, &otherLock);
  ASSERT_TRUE(claimedAgain.ok()) << claimedAgain.message();
  EXPECT_EQ(otherStem, stem);
  other.Unlock(otherLock);
}

}  // namespace
}  // namespace varno
