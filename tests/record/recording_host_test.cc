// The recording host notes each file renamed into place with the digest of
// what it holds, however its bytes got there (written, copied by the host,
// written out of order), each directory it made, and nothing else.

#include "record/recording_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/posix_host.h"
#include "record/sha256.h"
#include "support/host_files.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

using Kind = InstallEvent::Kind;

// Drives a RecordingHost laid over a real PosixHost, whose drive C is a temporary directory, and
// compares the events it notes with what the files hold. Events is the log that collects the notes
// in the order they arrive. Files are made as an installer makes them: create a temporary, fill
// it, close it, then rename it into place. The rename is what makes a file count, so a temporary
// that is deleted leaves no event.
struct Events : InstallLog {
  std::vector<InstallEvent> noted;
  void Note(const InstallEvent& event) override { noted.push_back(event); }
};

class RecordingHostTest : public ::testing::Test {
 protected:
  RecordingHostTest() {
    std::filesystem::create_directories(dir_ / "c");
    // Past a megabyte a file is hashed on the worker: these are.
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

  testing::TempDirectory dir_;
  std::string copied_;
  Events events_;
  std::unique_ptr<PosixHost> posix_;
  // Declared last, so destroyed first: it is built on posix_ and events_, which have to outlive
  // it.
  std::unique_ptr<RecordingHost> host_;
};

TEST_F(RecordingHostTest, NotesFilesInPlaceWithTheDigestOfWhatTheyHold) {
  std::string written;
  // The pattern repeats every 251 bytes, out of step with power-of-two block sizes, so a block
  // hashed twice or in the wrong place would change the digest.
  for (int i = 0; i < (3 << 20) + 1; ++i) written += static_cast<char>(i % 251);
  WriteThroughTemporary("WRITTEN.DAT", written, true);
  WriteThroughTemporary("DROPPED.DAT", "never renamed", false);

  // Bytes the host copies itself, from a file of the drive.
  const std::string& copied = copied_;
  int from = -1, to = -1;
  std::string temporary;
  ASSERT_EQ(host_->Open("C:\\SOURCE.DAT", OpenMode::kReadOnly, &from), HostError::kNone);
  ASSERT_EQ(host_->CreateTemporary("C:\\COPIED.DAT", &to, &temporary), HostError::kNone);
  // `total` adds up what each call reports, since a call may copy less than asked. The source has
  // 3 * 1048576 + 5 bytes: with full pieces of 524288 that is six pieces and a last one of 5.
  std::size_t done = 0, total = 0;
  while (host_->CopyRange(from, to, 1 << 19, &done) == HostError::kNone && done > 0) total += done;
  ASSERT_EQ(total, copied.size());
  host_->Close(from);
  host_->Close(to);
  ASSERT_EQ(host_->Rename(temporary, "C:\\COPIED.DAT"), HostError::kNone);

  // Written out of order: read back whole.
  ASSERT_EQ(host_->CreateTemporary("C:\\PATCHED.DAT", &to, &temporary), HostError::kNone);
  host_->Write(to, "xxxxxxxx", 8, &done);
  std::int64_t at = 0;
  // Going back to offset 2 puts AB over the third and fourth x, so the file stays 8 bytes long. A
  // digest fed in writing order would cover the ten bytes xxxxxxxxAB instead.
  host_->Seek(to, 2, SeekOrigin::kStart, &at);
  host_->Write(to, "AB", 2, &done);
  host_->Close(to);
  ASSERT_EQ(host_->Rename(temporary, "C:\\PATCHED.DAT"), HostError::kNone);

  // Four temporaries were made, but DROPPED.DAT was deleted, so three events remain, in the order
  // of the renames.
  ASSERT_EQ(events_.noted.size(), 3u);
  const struct {
    const char* path;
    std::string content;
  } expected[] = {
      {"C:\\WRITTEN.DAT", written}, {"C:\\COPIED.DAT", copied}, {"C:\\PATCHED.DAT", "xxABxxxx"}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].path);
    EXPECT_EQ(events_.noted[i].kind, Kind::kFile);
    EXPECT_EQ(events_.noted[i].path, expected[i].path);
    EXPECT_EQ(events_.noted[i].size, expected[i].content.size());
    EXPECT_EQ(events_.noted[i].sha256,
              Sha256Hex(expected[i].content.data(), expected[i].content.size()));
    EXPECT_GT(events_.noted[i].modified, 0);
  }
}

TEST_F(RecordingHostTest, NotesOnlyTheDirectoriesItMade) {
  std::filesystem::create_directories(dir_ / "c/THERE");
  EXPECT_EQ(host_->CreateDirectory("C:\\THERE"), HostError::kFileExists);
  EXPECT_EQ(host_->CreateDirectory("C:\\NEW"), HostError::kNone);
  // The parent does not exist. Which error comes back is left open; what matters is that a failed
  // call notes nothing.
  EXPECT_NE(host_->CreateDirectory("C:\\MISSING\\DEEP"), HostError::kNone);
  ASSERT_EQ(events_.noted.size(), 1u);
  EXPECT_EQ(events_.noted[0].kind, Kind::kDirectory);
  EXPECT_EQ(events_.noted[0].path, "C:\\NEW");
  // The test above takes its expected digests from Sha256Hex itself, so one published digest ties
  // that function to the standard.
  EXPECT_EQ(Sha256Hex("abc", 3),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace varno
