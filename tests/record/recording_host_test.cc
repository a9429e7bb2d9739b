// The recording host notes each file renamed or named into place with the
// digest of what it holds, however its bytes got there (written, moved by
// the caller when the in-kernel copy is refused, written out of order,
// written on another thread through a detached writer), each directory it
// made, and nothing else.

#include "record/recording_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/detached_writer.h"
#include "host/posix_host.h"
#include "record/xxh3_digest.h"
#include "support/host_files.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

using Kind = InstallEvent::Kind;

struct Events : InstallLog {
  std::vector<InstallEvent> noted;
  std::function<void()> onNote;  // looks at the drive as each event is noted
  void Note(const InstallEvent& event) override {
    noted.push_back(event);
    if (onNote) onNote();
  }
};

class RecordingHostTest : public ::testing::Test {
 protected:
  RecordingHostTest() {
    std::filesystem::create_directories(dir_ / "c");
    // Larger than any one step of a copy.
    for (int i = 0; i < (3 << 20) + 5; ++i) copied_ += static_cast<char>(i * 7);
    testing::WriteHostFile(dir_ / "c/SOURCE.DAT", copied_);
    DriveMap drives;
    // Drives are numbered from 1 for A, so 3 is C.
    drives.Set(3, dir_ / "c");
    posix_ = std::make_unique<PosixHost>(drives);
    host_ = std::make_unique<RecordingHost>(*posix_, events_);
  }
  // Writes `content` to C:\NAME through a temporary, in `pieces` writes.
  void WriteThroughTemporary(const std::string& name, const std::string& content, bool rename) {
    int handle = -1;
    std::string temporary;
    ASSERT_EQ(host_->CreateTemporary("C:\\" + name, &handle, &temporary), HostError::kNone);
    std::size_t done = 0;
    ASSERT_EQ(host_->Write(handle, content.data(), content.size() / 2, &done), HostError::kNone);
    // Starts where the first write stopped, as `done` reports it, rather than at the half, so a
    // short first write loses no bytes.
    ASSERT_EQ(host_->Write(handle, content.data() + done, content.size() - done, &done),
              HostError::kNone);
    ASSERT_EQ(host_->Close(handle), HostError::kNone);
    if (rename) {
      ASSERT_EQ(host_->Rename(temporary, "C:\\" + name), HostError::kNone);
    } else {
      ASSERT_EQ(host_->Delete(temporary), HostError::kNone);
    }
  }

  // Writes `content` to a file without a name, in two writes, and names it
  // C:\NAME (or closes it unnamed).
  void WriteUnnamed(const std::string& name, const std::string& content, bool publish) {
    int handle = -1;
    ASSERT_EQ(host_->CreateUnnamed("C:\\" + name, &handle), HostError::kNone);
    std::size_t done = 0;
    ASSERT_EQ(host_->Write(handle, content.data(), content.size() / 2, &done), HostError::kNone);
    ASSERT_EQ(host_->Write(handle, content.data() + done, content.size() - done, &done),
              HostError::kNone);
    if (publish) {
      ASSERT_EQ(host_->Publish(handle, "C:\\" + name), HostError::kNone);
    }
    ASSERT_EQ(host_->Close(handle), HostError::kNone);
  }

  // Writes the first third of `content` to a new file C:\NAME through the
  // host, the rest on another thread through its detached writer, and
  // names it.
  void WriteDetached(const std::string& name, const std::string& content) {
    int handle = -1;
    ASSERT_EQ(host_->CreateTemporary("C:\\" + name, &handle, &temporary_), HostError::kNone);
    std::size_t done = 0;
    ASSERT_EQ(host_->Write(handle, content.data(), content.size() / 3, &done), HostError::kNone);
    std::unique_ptr<DetachedWriter> writer;
    ASSERT_EQ(host_->DetachWriting(handle, &writer), HostError::kNone);
    HostError errors[2];
    std::thread([&] {
      const std::size_t half = done + (content.size() - done) / 2;
      errors[0] = writer->Write(content.data() + done, half - done);
      errors[1] = writer->Write(content.data() + half, content.size() - half);
    }).join();
    writer.reset();
    EXPECT_EQ(errors[0], HostError::kNone);
    EXPECT_EQ(errors[1], HostError::kNone);
    ASSERT_EQ(host_->Close(handle), HostError::kNone);
    ASSERT_EQ(host_->Rename(temporary_, "C:\\" + name), HostError::kNone);
  }

  testing::TempDirectory dir_;
  std::string temporary_;
  std::string copied_;
  Events events_;
  std::unique_ptr<PosixHost> posix_;
  // Declared last, so destroyed first: it is built on posix_ and events_, which have to outlive
  // it.
  std::unique_ptr<RecordingHost> host_;
};

TEST_F(RecordingHostTest, NotesFilesInPlaceWithTheDigestOfWhatTheyHold) {
  std::string written;
  for (int i = 0; i < (3 << 20) + 1; ++i) written += static_cast<char>(i % 251);
  WriteThroughTemporary("WRITTEN.DAT", written, true);
  WriteThroughTemporary("DROPPED.DAT", "never renamed", false);
  WriteUnnamed("NAMED.DAT", written.substr(5), true);
  WriteUnnamed("UNNAMED.DAT", "never named", false);

  // A copy into a recorded file is refused, with nothing copied and both
  // positions kept, so the caller moves the bytes through Write as a host
  // without an in-kernel copy makes it do.
  const std::string& copied = copied_;
  int from = -1, to = -1;
  std::string temporary;
  ASSERT_EQ(host_->Open("C:\\SOURCE.DAT", OpenMode::kReadOnly, &from), HostError::kNone);
  ASSERT_EQ(host_->CreateTemporary("C:\\COPIED.DAT", &to, &temporary), HostError::kNone);
  std::size_t done = 0, total = 0;
  EXPECT_EQ(host_->CopyRange(from, to, 1 << 19, &done), HostError::kInvalidParameter);
  std::vector<char> buffer(1 << 18);
  while (host_->Read(from, buffer.data(), buffer.size(), &done) == HostError::kNone && done > 0) {
    std::size_t put = 0;
    ASSERT_EQ(host_->Write(to, buffer.data(), done, &put), HostError::kNone);
    total += put;
  }
  ASSERT_EQ(total, copied.size());
  host_->Close(from);
  host_->Close(to);
  ASSERT_EQ(host_->Rename(temporary, "C:\\COPIED.DAT"), HostError::kNone);

  // Written out of order: read back whole.
  ASSERT_EQ(host_->CreateTemporary("C:\\PATCHED.DAT", &to, &temporary), HostError::kNone);
  host_->Write(to, "xxxxxxxx", 8, &done);
  std::int64_t at = 0;
  host_->Seek(to, 2, SeekOrigin::kStart, &at);
  host_->Write(to, "AB", 2, &done);
  host_->Close(to);
  ASSERT_EQ(host_->Rename(temporary, "C:\\PATCHED.DAT"), HostError::kNone);

  // Written partly on another thread.
  WriteDetached("DETACHED.DAT", written);

  const struct {
    const char* path;
    std::string content;
  } expected[] = {{"C:\\WRITTEN.DAT", written},
                  {"C:\\NAMED.DAT", written.substr(5)},
                  {"C:\\COPIED.DAT", copied},
                  {"C:\\PATCHED.DAT", "xxABxxxx"},
                  {"C:\\DETACHED.DAT", written}};
  ASSERT_EQ(events_.noted.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].path);
    EXPECT_EQ(events_.noted[i].kind, Kind::kFile);
    EXPECT_EQ(events_.noted[i].path, expected[i].path);
    EXPECT_EQ(events_.noted[i].size, expected[i].content.size());
    EXPECT_EQ(events_.noted[i].xxh3,
              Xxh3Hex(expected[i].content.data(), expected[i].content.size()));
    EXPECT_EQ(events_.noted[i].sha256, "");
    EXPECT_GT(events_.noted[i].modified, 0);
  }
}

// A run killed between a file's rename and its note would leave an
// installed file that no record lists, and that no uninstallation removes.
TEST_F(RecordingHostTest, NotesAFileBeforeItTakesItsName) {
  bool presentWhenNoted = true;
  events_.onNote = [&] { presentWhenNoted = std::filesystem::exists(dir_ / "c/NEW.DAT"); };
  WriteThroughTemporary("NEW.DAT", "abc", true);
  ASSERT_EQ(events_.noted.size(), 1u);
  EXPECT_EQ(events_.noted[0].path, "C:\\NEW.DAT");
  EXPECT_FALSE(presentWhenNoted);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "c/NEW.DAT"));

  std::filesystem::remove(dir_ / "c/NEW.DAT");
  presentWhenNoted = true;
  WriteUnnamed("NEW.DAT", "abc", true);
  ASSERT_EQ(events_.noted.size(), 2u);
  EXPECT_EQ(events_.noted[1].path, "C:\\NEW.DAT");
  EXPECT_FALSE(presentWhenNoted);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "c/NEW.DAT"));
}

// The record keeps the time the file has: the one the copy gave it, or
// its own when the copy gave a stamp that is no moment (hour 25).
TEST_F(RecordingHostTest, NotesTheTimeTheFileHas) {
  const FatStamp given = PackFatStamp(1500000000);
  const FatStamp damaged{given.date, static_cast<std::uint16_t>(25 << 11)};
  for (const FatStamp stamp : {given, damaged}) {
    events_.noted.clear();
    int handle = -1;
    std::string temporary;
    ASSERT_EQ(host_->CreateTemporary("C:\\DATED.DAT", &handle, &temporary), HostError::kNone);
    std::size_t done = 0;
    ASSERT_EQ(host_->Write(handle, "abc", 3, &done), HostError::kNone);
    FileStatus3 info;
    info.lastWriteDate = info.lastAccessDate = stamp.date;
    info.lastWriteTime = info.lastAccessTime = stamp.time;
    ASSERT_EQ(host_->SetInfo(handle, info), HostError::kNone);
    ASSERT_EQ(host_->Close(handle), HostError::kNone);
    ASSERT_EQ(host_->Rename(temporary, "C:\\DATED.DAT"), HostError::kNone);
    ASSERT_EQ(events_.noted.size(), 1u);
    const auto written = std::filesystem::last_write_time(dir_ / "c/DATED.DAT");
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::file_clock::to_sys(written).time_since_epoch());
    // In the two-second steps of a stamp.
    EXPECT_EQ(events_.noted[0].modified, seconds.count() / 2 * 2);
    if (stamp.time == given.time) {
      EXPECT_EQ(seconds.count(), 1500000000);
    }
  }
}

TEST_F(RecordingHostTest, NotesOnlyTheDirectoriesItMade) {
  std::filesystem::create_directories(dir_ / "c/THERE");
  EXPECT_EQ(host_->CreateDirectory("C:\\THERE"), HostError::kFileExists);
  EXPECT_EQ(host_->CreateDirectory("C:\\NEW"), HostError::kNone);
  EXPECT_NE(host_->CreateDirectory("C:\\MISSING\\DEEP"), HostError::kNone);
  ASSERT_EQ(events_.noted.size(), 1u);
  EXPECT_EQ(events_.noted[0].kind, Kind::kDirectory);
  EXPECT_EQ(events_.noted[0].path, "C:\\NEW");
}

// Files that are not being recorded (opened, not made as temporaries) are
// still copied inside the kernel.
TEST_F(RecordingHostTest, CopiesOtherFilesInTheKernel) {
  testing::WriteHostFile(dir_ / "c/OTHER.DAT", "");
  int from = -1, to = -1;
  ASSERT_EQ(host_->Open("C:\\SOURCE.DAT", OpenMode::kReadOnly, &from), HostError::kNone);
  ASSERT_EQ(host_->Open("C:\\OTHER.DAT", OpenMode::kExisting, &to), HostError::kNone);
  std::size_t done = 0;
  EXPECT_EQ(host_->CopyRange(from, to, 4096, &done), HostError::kNone);
  EXPECT_EQ(done, 4096u);
  host_->Close(from);
  host_->Close(to);
  EXPECT_TRUE(events_.noted.empty());
}

}  // namespace
}  // namespace varno
