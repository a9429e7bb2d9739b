// Whole installations: what lands where, disks asked for, cancels at every
// point, overwrite rules, corrupt and failing files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "install_fixture.h"
#include "resources/string_ids.h"
#include "transfer/file_copy.h"

namespace varno::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// One script installs eight files that differ in directory code, flags, source folder or stored
// form, and the drive is then compared with what was staged. The pattern is the one the other
// installation tests follow: stage host files, run Install with a script and scripted answers,
// expect 1 for a completed run or 0 for one that ended early, then read drive C back.
TEST_F(InstallTest, InstallsEveryFileWithItsContentsTimeAndAttributes) {
  const std::string plain = Noise(20000, 1);
  const std::string text(30000, 'x');
  WriteHostFile(Disk1() + "/PROG.EXE", plain);
  // The script asks for HELP.TXT with the C flag, while the disk holds HELP.TX$: the source name
  // ends in a dollar sign and the installed name does not.
  WriteHostFile(Disk1() + "/HELP.TX$", Compressed(text));
  WriteHostFile(Disk1() + "/SUB/LOCKED.DAT", "read only");
  WriteHostFile(Disk1() + "/CODE1.TXT", "one");
  WriteHostFile(Disk1() + "/CODE1B.TXT", "one bin");
  WriteHostFile(Disk1() + "/SHARED.TXT", "two");
  WriteHostFile(Disk1() + "/NOCODE.TXT", "none");
  // The C flag alone does not force an expansion. Without the signature at its start the file is
  // copied byte for byte, still under the name STORED.EXE.
  WriteHostFile(Disk1() + "/STORED.EX$", "no signature: copied as it is");
  SetWriteTime(Disk1() + "/PROG.EXE", StampTime(1));
  SetWriteTime(Disk1() + "/HELP.TX$", StampTime(2));
  // No write bit is left on the source, so the copy must finish writing the contents before the
  // destination becomes read-only, or manage without reopening it.
  fs::permissions(Disk1() + "/SUB/LOCKED.DAT", fs::perms::owner_read | fs::perms::group_read);
  fs::permissions(Disk1() + "/PROG.EXE", fs::perms::owner_all, fs::perm_options::replace);

  // The third field picks the destination: 0 is GADGET, 1 the root of C:, 2 the SHARED directory,
  // and an empty field ends up in GADGET too. Text after the digit is a directory below, so 0BIN
  // gives GADGET/BIN. The fourth field belongs to the source only: SUB/LOCKED.DAT arrives as
  // GADGET/BIN/LOCKED.DAT.
  const std::string script = std::string(kScriptHead) + R"(0,R,0,,PROG.EXE,,,,20
0,RC,0BIN,,HELP.TXT,,,,30
0,R,0BIN,SUB,LOCKED.DAT,,,,1
0,R,1,,CODE1.TXT,,,,1
0,R,1BIN,,CODE1B.TXT,,,,1
0,R,2,,SHARED.TXT,,,,1
0,R,,,NOCODE.TXT,,,,1
0,RC,0,,STORED.EXE,,,,1
)";
  ASSERT_EQ(Install(script, ""), 1) << err_.str();

  EXPECT_EQ(ReadHostFile(OnC("GADGET/PROG.EXE")), plain);
  EXPECT_EQ(ReadHostFile(OnC("GADGET/BIN/HELP.TXT")), text);
  EXPECT_EQ(ReadHostFile(OnC("GADGET/BIN/LOCKED.DAT")), "read only");
  EXPECT_EQ(ReadHostFile(OnC("CODE1.TXT")), "one");
  EXPECT_EQ(ReadHostFile(OnC("BIN/CODE1B.TXT")), "one bin");
  EXPECT_EQ(ReadHostFile(OnC("SHARED/SHARED.TXT")), "two");
  EXPECT_EQ(ReadHostFile(OnC("GADGET/NOCODE.TXT")), "none");
  EXPECT_EQ(ReadHostFile(OnC("GADGET/STORED.EXE")), "no signature: copied as it is");

  // The stored file's time and attributes, also for an expanded file.
  EXPECT_EQ(WriteTime(OnC("GADGET/PROG.EXE")), StampTime(1));
  EXPECT_EQ(WriteTime(OnC("GADGET/BIN/HELP.TXT")), StampTime(2));
  // The mask 0222 covers the write bits of owner, group and others; none may have appeared on the
  // way.
  EXPECT_EQ(Mode(OnC("GADGET/BIN/LOCKED.DAT")) & 0222, 0u);
  EXPECT_NE(Mode(OnC("GADGET/PROG.EXE")) & 0100, 0u);  // still executable
  EXPECT_TRUE(TemporaryFiles(DriveC()).empty());
}

// The probe for a file's kind reads the copy's first step: files that end
// within it, at its edge and past it arrive whole, whether the rest goes
// through the kernel or through reads and writes.
TEST_F(InstallTest, PlainFilesOfEverySizeAroundTheFirstStepArriveWhole) {
  // An empty file and files one byte either side of the buffer size catch a first step that is
  // lost, written twice or taken for the end of the file.
  const std::size_t sizes[] = {0, 1, 10, kCopyBufferSize - 1, kCopyBufferSize,
                               kCopyBufferSize + 1, 3 * kCopyBufferSize + 5};
  std::string script = kScriptHead;
  std::vector<std::string> contents;
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    // Each file gets its own second argument to Noise, so that contents landing under the wrong
    // name would not compare equal.
    contents.push_back(Noise(sizes[i], static_cast<unsigned>(i) + 40));
    WriteHostFile(Disk1() + "/F" + std::to_string(i) + ".DAT", contents.back());
    script += "0,R,0,,F" + std::to_string(i) + ".DAT,,,,1\n";
  }
  // With 0 the first in-kernel copy already fails and reads and writes do the rest; with -1 no
  // failure is set up.
  for (int good : {-1, 0}) {
    SCOPED_TRACE(good);
    // The files of the first pass must go, since an existing destination under a plain R flag
    // raises the overwrite question, and this script has no answer for it.
    ClearDriveC();
    const int code =
        Install(script, "", [&](InstallHost& host) { host.kernelCopiesBeforeFailing = good; });
    ASSERT_EQ(code, 1) << err_.str();
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
      // Comparing inside EXPECT_TRUE keeps a failure from printing whole binary files; the size is
      // enough to identify the case.
      EXPECT_TRUE(ReadHostFile(OnC("GADGET/F" + std::to_string(i) + ".DAT")) == contents[i])
          << sizes[i] << " bytes";
    }
  }
}

// Both runs answer the disk prompt once although two files come from disk 2, so the location given
// for TWO.TXT has to serve THREE.TXT as well.
TEST_F(InstallTest, FindsTheSecondDiskThroughThePromptAndTheVerification) {
  WriteHostFile(Disk1() + "/ONE.TXT", "disk one");
  WriteHostFile(Disk2() + "/TWO.TXT", "disk two");
  WriteHostFile(Disk2() + "/THREE.TXT", "disk two again");
  const std::string script = std::string(kScriptHead) + R"(0,R,0,,ONE.TXT,,,,1
1,R,0,,TWO.TXT,,,,1
1,R,0,,THREE.TXT,,,,1
)";
  // The prompt is answered with B:, which holds the disk.
  ASSERT_EQ(Install(script, "dialog 100\n type 100 \"B:\"\n press 1\n"), 1) << err_.str();
  EXPECT_EQ(ReadHostFile(OnC("GADGET/TWO.TXT")), "disk two");
  EXPECT_EQ(ReadHostFile(OnC("GADGET/THREE.TXT")), "disk two again");

  // Now the disk is not in B: yet when the prompt is answered; the
  // verification question comes, and the disk goes in before OK.
  ClearDriveC();
  // The path is kept in a local because the message box callback needs it to move the directory
  // back to exactly where it was.
  const std::string disk2 = Disk2();
  fs::rename(disk2, root_ + "/outside");
  std::vector<std::string> asked;
  ASSERT_EQ(Install(script, "dialog 100\n type 100 \"B:\"\n press 1\n", {},
                    [&](const MessageBoxRequest& box) {
                      asked.push_back(box.text);
                      // The callback runs while the box is being asked, so the disk is in place
                      // before the answer takes effect. The rename works once: a second
                      // verification would find no "outside" directory and throw.
                      if (box.textId == kStringVerifyDisk) fs::rename(root_ + "/outside", disk2);
                    }),
            1)
      << err_.str();
  ASSERT_FALSE(asked.empty());
  // The whole text is compared, which also checks that the disk's name and the drive letter typed
  // at the prompt were filled in.
  EXPECT_EQ(asked[0],
            "Please verify that the Gadget Disk 2 is in drive B.  Click OK to continue, or "
            "Cancel to change disk location.");
  EXPECT_EQ(ReadHostFile(OnC("GADGET/THREE.TXT")), "disk two again");
}

TEST_F(InstallTest, AMissingDiskEndsAnUnattendedInstallationWithANote) {
  WriteHostFile(Disk1() + "/ONE.TXT", "disk one");
  const std::string script = std::string(kScriptHead) + "0,R,0,,ONE.TXT,,,,1\n1,R,0,,TWO.TXT,,,,1\n";
  // An empty response script leaves the disk prompt unanswered, and the run must then end with 0
  // instead of waiting or looping.
  EXPECT_EQ(Install(script, ""), 0);
  EXPECT_THAT(err_.str(), HasSubstr("A:\\TWO.TXT"));
  EXPECT_EQ(ReadHostFile(OnC("GADGET/ONE.TXT")), "disk one");
}

// Cancel at each point leaves every completed file and no partial one; a
// file that stood at the destination before stays as it was.
TEST_F(InstallTest, CancelLeavesCompletedFilesAndNoPartialOne) {
  struct Case {
    const char* name;
    const char* responses;
    // True when the cancel comes after BIG.DAT is complete, so that the new contents are expected
    // in place of the earlier ones.
    bool bigDone;
  } cases[] = {
      {"at the disk prompt", "dialog 100\n press 2\nbox 118 yes\n", true},
      {"between files", "dialog 800\n press 2 after 150000 bytes\nbox 118 yes\n", true},
      {"in the middle of a plain file", "dialog 800\n press 2 after 60000 bytes\nbox 118 yes\n",
       false},
  };
  // The sizes fix where the cancels fall. SMALL.DAT has 40000 bytes and BIG.DAT 100000, so 60000
  // lies inside BIG.DAT. The 150000 mark is reached before AFTER.DAT only if the 10000 of KEPT.DAT
  // count although that file is skipped.
  const std::string small = Noise(40000, 2);
  const std::string big = Noise(100000, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearDriveC();
    WriteHostFile(Disk1() + "/SMALL.DAT", small);
    WriteHostFile(Disk1() + "/BIG.DAT", big);
    WriteHostFile(Disk1() + "/KEPT.DAT", std::string(10000, 'k'));
    WriteHostFile(OnC("GADGET/BIG.DAT"), "the earlier big file");
    WriteHostFile(OnC("GADGET/KEPT.DAT"), std::string(10000, 'e'));
    // O2 replaces BIG.DAT and O3 keeps KEPT.DAT without a question, so the dialogs in the
    // responses are the only ones that need answers. The last line asks for another disk, which
    // brings up dialog 100 after everything on the first disk is done.
    const std::string script = std::string(kScriptHead) + R"(0,R,0,,SMALL.DAT,,,,40
0,RO2,0,,BIG.DAT,,,,100
0,RO3,0,,KEPT.DAT,,,,10
0,R,0,,AFTER.DAT,,,,1
1,R,0,,TWO.DAT,,,,1
)";
    WriteHostFile(Disk1() + "/AFTER.DAT", "after");
    EXPECT_EQ(Install(script, c.responses), 0) << err_.str();
    EXPECT_EQ(ReadHostFile(OnC("GADGET/SMALL.DAT")), small);
    EXPECT_EQ(ReadHostFile(OnC("GADGET/BIG.DAT")), c.bigDone ? big : "the earlier big file");
    EXPECT_EQ(ReadHostFile(OnC("GADGET/KEPT.DAT")), std::string(10000, 'e'));
    // AFTER.DAT follows the point where both byte-count cases cancel; only the case that gets as
    // far as the disk prompt has installed it.
    EXPECT_EQ(fs::exists(OnC("GADGET/AFTER.DAT")), std::string(c.name) == "at the disk prompt");
    EXPECT_FALSE(fs::exists(OnC("GADGET/TWO.DAT")));
    EXPECT_TRUE(TemporaryFiles(DriveC()).empty());
    // A cancel is the user's choice, so neither the general copy error nor the corruption message
    // may show up.
    EXPECT_THAT(err_.str(), Not(HasSubstr("An error occurred")));
    EXPECT_THAT(err_.str(), Not(HasSubstr("File corrupted")));
  }
}

// The cancel comes after about a quarter of the 200000 expanded bytes. O2 permits replacing
// BIG.DAT, yet the earlier file must survive, because the replacement may only take effect once
// the expansion is complete.
TEST_F(InstallTest, CancelInTheMiddleOfAnExpansion) {
  const std::string big = Noise(200000, 4);
  WriteHostFile(Disk1() + "/BIG.DA$", Compressed(big));
  WriteHostFile(OnC("GADGET/BIG.DAT"), "the earlier big file");
  const std::string script = std::string(kScriptHead) + "0,RCO2,0,,BIG.DAT,,,,200\n";
  EXPECT_EQ(Install(script, "dialog 800\n press 2 after 50000 bytes\nbox 118 yes\n"), 0)
      << err_.str();
  EXPECT_EQ(ReadHostFile(OnC("GADGET/BIG.DAT")), "the earlier big file");
  EXPECT_TRUE(TemporaryFiles(DriveC()).empty());
  // An expansion stopped by the user also ends before its end code; it must not be mistaken for
  // damaged input.
  EXPECT_THAT(err_.str(), Not(HasSubstr("File corrupted")));
}

// In dialog 5000 button 1 is yes, 2 no, 3 yes to all and 4 no to all. An O2 or O3 flag on a file
// decides before any of these answers is consulted.
TEST_F(InstallTest, OverwriteRulesGoBeforeTheStandingAnswer) {
  struct Case {
    const char* name;
    const char* responses;
    // Which of ASK1, ASK2, ALWAYS (O2), NEVER (O3) are replaced.
    bool ask1, ask2, always, never;
    int questions;
  } cases[] = {
      {"yes, then no", "dialog 5000\n press 1\ndialog 5000\n press 2\n", true, false, true, false,
       2},
      {"no to all", "dialog 5000\n press 4\n", false, false, true, false, 1},
      {"yes to all", "dialog 5000\n press 3\n", true, true, true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearDriveC();
    for (const char* name : {"ASK1", "ASK2", "ALWAYS", "NEVER"}) {
      WriteHostFile(Disk1() + "/" + name, std::string("new ") + name);
      WriteHostFile(OnC(std::string("GADGET/") + name), std::string("old ") + name);
    }
    WriteHostFile(Disk1() + "/FRESH", "fresh");
    // ALWAYS and NEVER stand between the two asked files, so an answer "to all" given at ASK1 is
    // already in force when they are reached. After "no to all" ALWAYS is still replaced, and
    // after "yes to all" NEVER is still kept. The small o in Ro3 checks that the flag's case does
    // not matter.
    const std::string script = std::string(kScriptHead) + R"(0,R,0,,ASK1,,,,1
0,RO2,0,,ALWAYS,,,,1
0,Ro3,0,,NEVER,,,,1
0,R,0,,ASK2,,,,1
0,R,0,,FRESH,,,,1
)";
    ASSERT_EQ(Install(script, c.responses), 1) << err_.str();
    // Old and new contents differ only in their first word, so the comparison tells which of the
    // two files is there.
    auto state = [&](const char* name, bool replaced) {
      EXPECT_EQ(ReadHostFile(OnC(std::string("GADGET/") + name)),
                std::string(replaced ? "new " : "old ") + name)
          << name;
    };
    state("ASK1", c.ask1);
    state("ASK2", c.ask2);
    state("ALWAYS", c.always);
    state("NEVER", c.never);
    EXPECT_EQ(ReadHostFile(OnC("GADGET/FRESH")), "fresh");  // no question for a new file
  }
}

TEST_F(InstallTest, ACorruptCompressedFileFailsAndKeepsTheEarlierFile) {
  std::string cut = Compressed(Noise(50000, 5));
  cut.resize(cut.size() / 2);  // cut short: no end code
  // A file with the signature and nothing behind it passes the probe and then fails in the
  // expansion, at the very start of its data.
  const std::string signatureOnly(kCompressedHeader.begin(), kCompressedHeader.end());
  for (const std::string& broken : {cut, signatureOnly}) {
    SCOPED_TRACE(broken.size());
    ClearDriveC();
    WriteHostFile(Disk1() + "/ONE.TXT", "one");
    WriteHostFile(Disk1() + "/BAD.DA$", broken);
    WriteHostFile(OnC("GADGET/BAD.DAT"), "the earlier file");
    // ONE.TXT comes first to show that a later failure does not undo a completed file. BAD.DAT
    // carries O2, so its earlier contents survive because the expansion failed, not because of an
    // overwrite rule.
    const std::string script =
        std::string(kScriptHead) + "0,R,0,,ONE.TXT,,,,1\n0,RCO2,0,,BAD.DAT,,,,50\n";
    EXPECT_EQ(Install(script, ""), 0);
    EXPECT_THAT(err_.str(), HasSubstr("File corrupted, fail to decompress."));
    EXPECT_THAT(err_.str(), HasSubstr("An error occurred while copying files to your hard disk."));
    EXPECT_EQ(ReadHostFile(OnC("GADGET/BAD.DAT")), "the earlier file");
    EXPECT_EQ(ReadHostFile(OnC("GADGET/ONE.TXT")), "one");
    EXPECT_TRUE(TemporaryFiles(DriveC()).empty());
  }
}

// A read that fails asks message 4000: Retry reads again, Cancel fails the
// copy (after message 3008 for an expansion, whose input then ends early).
TEST_F(InstallTest, AFailingReadIsAskedAbout) {
  // Plain files are probed for the signature as well, so read 0 belongs to the probe in the plain
  // cases too, and read 1 is the first one after it.
  struct Case {
    const char* name;
    bool compressed;
    int goodReads;  // before the one that fails: 0 is the signature's read
    const char* answer;
    bool installed;
  } cases[] = {
      {"signature, retry", false, 0, "retry", true},
      {"signature, cancel", false, 0, "cancel", false},
      {"plain data, cancel", false, 1, "cancel", false},
      {"compressed data, retry", true, 1, "retry", true},
      {"compressed data, cancel", true, 1, "cancel", false},
  };
  const std::string data = Noise(30000, 13);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = StageOverEarlierFile(data, c.compressed);
    std::vector<std::uint16_t> boxes;
    const int code = Install(
        script, std::string("box 4000 ") + c.answer + "\n",
        [&](InstallHost& host) {
          host.readsBeforeFailing = c.goodReads;
          // Only one read fails, so a Retry succeeds at once and the installation can complete.
          host.failingReads = 1;
        },
        [&](const MessageBoxRequest& box) { boxes.push_back(box.textId); });
    EXPECT_EQ(code, c.installed ? 1 : 0) << err_.str();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0], 4000);
    EXPECT_EQ(ReadHostFile(OnC("GADGET/DATA.BIN")), c.installed ? data : "the earlier file");
    // Both sides are truth values: the corruption message must appear exactly when an expansion
    // was cancelled, and must be absent in the four other cases.
    EXPECT_EQ(err_.str().find("File corrupted") != std::string::npos,
              c.compressed && !c.installed);
    EXPECT_EQ(err_.str().find("An error occurred") != std::string::npos, !c.installed);
    EXPECT_TRUE(TemporaryFiles(DriveC()).empty());
  }
}

// The position matters as much as the answer, since the caller goes on reading from the same
// handle: just behind the signature for a compressed file, at the first byte for any other.
TEST(IsFileCompressed, KnowsTheSignatureAndLeavesThePosition) {
  const std::string head(kCompressedHeader.begin(), kCompressedHeader.end());
  std::string lower = head;
  // One changed letter is enough to break the match, which shows that the comparison respects
  // case.
  lower[3] = 'q';
  struct Case {
    const char* name;
    std::string bytes;
    int compressed;
  } cases[] = {
      {"the signature alone", head, 1},
      {"the signature and data", head + "DATA", 1},
      {"nine bytes of it", head.substr(0, 9), 0},
      {"a letter in lower case", lower + "DATA", 0},
      {"empty", "", 0},
  };
  const TempDirectory dir;
  DriveMap drives;
  // Drive number 3 is C:, counting from A: as 1, which is why the file is opened as C:\F below.
  drives.Set(3, dir.path());
  PosixHost host(drives);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("F", c.bytes);
    int handle = -1;
    ASSERT_EQ(host.Open("C:\\F", OpenMode::kReadOnly, &handle), HostError::kNone);
    EXPECT_EQ(IsFileCompressed(host, handle), c.compressed);
    char next[4] = {};
    std::size_t got = 0;
    ASSERT_EQ(host.Read(handle, next, sizeof next, &got), HostError::kNone);
    // The nine-byte case expects the first four of its bytes again, so a probe that reads too
    // little must still go back to the start. For the signature alone the next read yields
    // nothing.
    const std::size_t from = c.compressed ? head.size() : 0;
    EXPECT_EQ(std::string(next, got), c.bytes.substr(std::min(from, c.bytes.size()), 4));
    host.Close(handle);
  }
}

// A plain file is copied in the kernel while that works; when it fails in
// the middle of a file, reading and writing take over from the same place,
// and the installed file is whole.
TEST_F(InstallTest, AFailedInKernelCopyIsFinishedByReadingAndWriting) {
  // The file has to need more than two in-kernel copies, or the run with good = 2 would never meet
  // its failure. The script gives the size in units of 1024 bytes, rounded up: 20 * 1024 is 20480,
  // and the odd 123 bytes make it 20481.
  const std::string data = Noise(20 * 1024 * 1024 + 123, 29);
  ClearDriveC();
  fs::remove_all(Disk1());
  WriteHostFile(Disk1() + "/DATA.BIN", data);
  const std::string script = std::string(kScriptHead) + "0,R,0,,DATA.BIN,,,,20481\n";
  for (int good : {0, 1, 2}) {
    SCOPED_TRACE(good);
    ClearDriveC();
    const int code =
        Install(script, "", [&](InstallHost& host) { host.kernelCopiesBeforeFailing = good; });
    EXPECT_EQ(code, 1) << err_.str();
    EXPECT_TRUE(ReadHostFile(OnC("GADGET/DATA.BIN")) == data);
    EXPECT_TRUE(TemporaryFiles(DriveC()).empty());
  }
}

// Plain and compressed files are each tried with a failing write and a failing create. All four
// runs end with 0, the general error message and the earlier file untouched.
TEST_F(InstallTest, AFailingWriteIsReportedAndLosesNothing) {
  struct Case {
    const char* name;
    bool compressed;
    bool onCreate;  // creating the file fails (else every write)
    HostError error;
    const char* responses;
  } cases[] = {
      {"full disk, plain", false, false, HostError::kDiskFull, ""},
      {"full disk, compressed", true, false, HostError::kDiskFull, ""},
      // A plain file's destination is offered again through dialog 500.
      {"read-only destination, plain", false, true, HostError::kAccessDenied,
       "dialog 500\n press 2\nbox 118 yes\n"},
      {"read-only destination, compressed", true, true, HostError::kWriteProtect, ""},
  };
  const std::string data = Noise(30000, 6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = StageOverEarlierFile(data, c.compressed);
    EXPECT_EQ(Install(script, c.responses,
                      [&](InstallHost& host) {
                        (c.onCreate ? host.createError : host.writeError) = c.error;
                      }),
              0);
    EXPECT_THAT(err_.str(), HasSubstr("An error occurred while copying files to your hard disk."));
    // For a compressed file, a write that fails must not be reported as bad input.
    EXPECT_THAT(err_.str(), Not(HasSubstr("File corrupted")));
    // Leaving at dialog 500 asks the exit confirmation first.
    if (c.onCreate && !c.compressed) {
      EXPECT_THAT(err_.str(), HasSubstr("Are you sure you want to exit"));
    }
    EXPECT_EQ(ReadHostFile(OnC("GADGET/DATA.BIN")), "the earlier file");
    EXPECT_TRUE(TemporaryFiles(DriveC()).empty());
  }
}

// Each host operation of the copy fails in turn, with each of three errors:
// every run ends with a message or succeeds (where a question retries), no
// partial file is left, and the file that stood at a destination stays
// whole unless the new one replaced it whole.
TEST_F(InstallTest, FailingEachOperationInTurnLosesNothing) {
  const std::string plain = Noise(20000, 7);
  const std::string packed = Noise(12000, 8);
  const std::string script = std::string(kScriptHead) + R"(0,R,0,,PLAIN.DAT,,,,20
0,RCO2,0BIN,,PACKED.DAT,,,,12
)";
  // Every run starts from the same files, because the one before may have installed either of them
  // and so changed which operations and questions follow.
  auto prepare = [&] {
    ClearDriveC();
    WriteHostFile(Disk1() + "/PLAIN.DAT", plain);
    WriteHostFile(Disk1() + "/PACKED.DA$", Compressed(packed));
    WriteHostFile(OnC("GADGET/BIN/PACKED.DAT"), "the earlier file");
  };
  prepare();
  ASSERT_EQ(Install(script, ""), 1) << err_.str();
  // The count is saved before the loop, since each later Install goes through the same fixture.
  // Requiring more than 10 keeps a broken counter from turning the loop into a test of nothing.
  const int operations = copyOperations_;
  ASSERT_GT(operations, 10);

  for (HostError error : {HostError::kDiskFull, HostError::kGeneralFailure, HostError::kAccessDenied}) {
    for (int n = 1; n <= operations; ++n) {
      SCOPED_TRACE(std::string(HostErrorName(error)) + " at operation " + std::to_string(n));
      prepare();
      const int code =
          Install(script, "", [&](InstallHost& host) { host.FailOperation(n, error); });
      // A run may still return 1 when the failing operation was retried or had a substitute; only
      // a run that gave up owes the user a message.
      if (code != 1) {
        EXPECT_THAT(err_.str(), HasSubstr(": ")) << "no message";
      }
      EXPECT_TRUE(TemporaryFiles(DriveC()).empty());
      // PLAIN.DAT is absent or whole; PACKED.DAT the earlier file or the
      // new one, whole.
      const bool plainThere = fs::exists(OnC("GADGET/PLAIN.DAT"));
      // The contents count only if the file exists: PLAIN.DAT had no earlier version, so its
      // absence is a valid outcome. PACKED.DAT had one, so its absence is a failure.
      const std::string p = ReadHostFile(OnC("GADGET/PLAIN.DAT"));
      EXPECT_TRUE(!plainThere || p == plain) << "PLAIN.DAT has " << p.size() << " bytes";
      const std::string q = ReadHostFile(OnC("GADGET/BIN/PACKED.DAT"));
      EXPECT_TRUE(q == packed || q == "the earlier file") << "PACKED.DAT has " << q.size() << " bytes";
      if (code == 1) {
        // A reported success has to be a real one: with code 1 an absent PLAIN.DAT or the earlier
        // PACKED.DAT no longer passes.
        EXPECT_TRUE(p == plain && q == packed) << err_.str();
      }
    }
  }
}

}  // namespace
}  // namespace varno::testing
