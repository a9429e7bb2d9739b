// The record's text: its lines read back as written, what is no record
// line is refused, a line cut short at the end (a killed writer) is passed
// over, and a later run folds into an earlier one.

#include "record/install_record.h"

#include <gtest/gtest.h>

#include <string>

#include "record/record_line.h"
#include "host/posix_host.h"
#include "record/record_store.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

using Kind = InstallEvent::Kind;

// Builds one sample record of three events, turns it into text as a writer would, and checks what
// parsing, merging and the store on disk make of it. Sample and TextOf feed the later tests, which
// rely on the event order by index: file, profile entry, desktop file. The model holds code page
// bytes, while the text, the host paths and the names given on the command line are UTF-8, so many
// checks sit on one side or the other of that conversion.
TEST(RecordLineTest, ReadsBackWhatItWritesAndRefusesTheRest) {
  RecordLine line;
  line.Set("path", "C:\\TALLY\\\"q\"\n\x01 \xC3\xBC").SetNumber("size", -42).SetBool("yes", true);
  std::optional<RecordLine> back = RecordLine::Parse(line.Text());
  ASSERT_TRUE(back) << line.Text();
  EXPECT_EQ(back->String("path"), "C:\\TALLY\\\"q\"\n\x01 \xC3\xBC");
  EXPECT_EQ(back->Number("size"), -42);
  EXPECT_TRUE(back->Bool("yes"));
  EXPECT_EQ(back->String("size"), "");  // another type reads as missing
  // The two escapes are one surrogate pair: 0x10000 + (0x3D << 10) + 0x26 = 0x1F426, which is the
  // four UTF-8 bytes expected here.
  EXPECT_EQ(RecordLine::Parse("{\"a\": \"\\ud83d\\udc26\"}")->String("a"), "\xF0\x9F\x90\xA6");

  // Each text breaks one rule: a flat object with nothing after it, whole numbers that fit (20
  // nines do not fit in 64 bits), known escapes, no lone surrogate, valid UTF-8.
  for (const char* bad :
       {"", "[]", "{\"a\": {\"b\": 1}}", "{\"a\": 1.5}", "{\"a\": 1e3}", "{\"a\": \"x\"",
        "{\"a\" \"x\"}", "{\"a\": \"\\q\"}", "{\"a\": \"\\ud800\"}",
        "{\"a\": 99999999999999999999}", "{\"a\": nul}", "{\"a\": 1} x", "{\"a\": \"\xFF\"}"}) {
    EXPECT_FALSE(RecordLine::Parse(bad)) << bad;
  }
}

// A record is read through one line object: each line must read as
// itself, whatever the lines before it held or how they failed.
TEST(RecordLineTest, OneLineObjectReadsEachLineAsItself) {
  RecordLine line;
  ASSERT_TRUE(RecordLine::Parse(
      "{\"kind\": \"file\", \"path\": \"C:\\\\A\", \"size\": 7, \"old\": true}", &line));
  EXPECT_EQ(line.TakeString("path"), "C:\\A");
  EXPECT_FALSE(RecordLine::Parse("{\"kind\": \"file\", \"path\": \"\xC3\xBC\xFF\"}", &line));
  EXPECT_EQ(line.String("kind"), "");  // a line that failed leaves nothing
  // A key given twice keeps its last value.
  ASSERT_TRUE(RecordLine::Parse("{\"size\": 1, \"kind\": \"dir\", \"size\": 2}", &line));
  EXPECT_EQ(line.Number("size"), 2);
  EXPECT_EQ(line.String("kind"), "dir");
  EXPECT_EQ(line.String("path"), "");
  EXPECT_FALSE(line.Bool("old"));
  ASSERT_TRUE(RecordLine::Parse("{\"path\": \"\xC3\xBC\"}", &line));
  EXPECT_EQ(line.String("path"), "\xC3\xBC");
  EXPECT_EQ(line.Number("size"), std::nullopt);
}

InstallRecord Sample() {
  InstallRecord record;
  record.header.product = "Gr\x81nvogel 1.0";
  record.header.destination = "C:\\GR\x9ANVOG";
  record.header.started = "2026-12-25T15:00:00Z";
  record.header.drives.push_back(RecordDrive{'C', "/tmp/c"});
  InstallEvent file;
  file.kind = Kind::kFile;
  file.path = "C:\\GR\x9ANVOG\\M\x9ASIK.TXT";
  file.size = 8;
  file.xxh3 = "ab";
  record.events.push_back(RecordedEvent{file, "/tmp/c/GR\xC3\x9CNVOG/M\xC3\x9CSIK.TXT"});
  InstallEvent entry;
  entry.kind = Kind::kProfileEntry;
  entry.path = "C:\\GR\x9ANVOG\\A.INI";
  entry.group = "Gr\x81n";
  entry.key = "Heim";
  entry.value = "C:\\GR\x9ANVOG";
  entry.groupAdded = true;
  record.events.push_back(RecordedEvent{entry, {}});
  InstallEvent desktop;
  desktop.kind = Kind::kDesktopFile;
  desktop.path = "/home/me/.local/share/applications/x.desktop";
  record.events.push_back(RecordedEvent{desktop, {}});
  return record;
}

// A running record gets no end line, and that absence is how the reader knows the writer did not
// finish.
std::string TextOf(const InstallRecord& record, RecordState end) {
  std::string text = RecordHeaderText(record.header, CodePage::Default());
  for (const RecordedEvent& e : record.events) text += RecordEventText(e, CodePage::Default());
  if (end != RecordState::kRunning) text += RecordEndText(end, "2026-12-25T15:00:09Z");
  return text;
}

TEST(InstallRecordTest, ItsTextReadsBackInTheCodePage) {
  const InstallRecord record = Sample();
  const std::string text = TextOf(record, RecordState::kCompleted);
  // The text is UTF-8: ü as two bytes.
  EXPECT_NE(text.find("\"Gr\xC3\xBCnvogel 1.0\""), std::string::npos) << text;
  InstallRecord back;
  const Problem parsed = ParseRecordText(text, &back);
  ASSERT_TRUE(parsed.ok()) << parsed.message();
  EXPECT_EQ(back.header.product, record.header.product);
  EXPECT_EQ(back.header.destination, record.header.destination);
  EXPECT_EQ(back.header.state, RecordState::kCompleted);
  ASSERT_EQ(back.header.drives.size(), 1u);
  EXPECT_EQ(back.header.drives[0].hostDirectory, "/tmp/c");
  ASSERT_EQ(back.events.size(), 3u);
  EXPECT_EQ(back.events[0].event.path, record.events[0].event.path);
  EXPECT_EQ(back.events[0].hostPath, record.events[0].hostPath);
  EXPECT_EQ(back.events[0].event.size, 8u);
  EXPECT_EQ(back.events[0].event.xxh3, "ab");
  EXPECT_EQ(back.events[0].event.sha256, "");
  EXPECT_EQ(back.events[1].event.group, "Gr\x81n");
  EXPECT_TRUE(back.events[1].event.groupAdded);
  EXPECT_EQ(back.events[2].event.path, record.events[2].event.path);
}

// Records written before XXH3 hold SHA-256 digests: read as such, and
// written again as they were when a later run leaves their files alone.
TEST(InstallRecordTest, AnOlderRecordsDigestStaysWhatItIs) {
  const std::string old =
      "{\"kind\": \"installation\", \"product\": \"P 1.0\", \"destination\": \"C:\\\\P\"}\n"
      "{\"kind\": \"file\", \"path\": \"C:\\\\P\\\\A.TXT\", \"size\": 3, "
      "\"sha256\": \"ba7816bf\"}\n";
  InstallRecord back;
  const Problem parsed = ParseRecordText(old, &back);
  ASSERT_TRUE(parsed.ok()) << parsed.message();
  ASSERT_EQ(back.events.size(), 1u);
  EXPECT_EQ(back.events[0].event.sha256, "ba7816bf");
  EXPECT_EQ(back.events[0].event.xxh3, "");
  const std::string line = RecordEventText(back.events[0], CodePage::Default());
  EXPECT_NE(line.find("\"sha256\": \"ba7816bf\""), std::string::npos) << line;
  EXPECT_EQ(line.find("xxh3"), std::string::npos) << line;
}

TEST(InstallRecordTest, AKilledWritersLastLineAndLaterKindsArePassedOver) {
  const std::string whole = TextOf(Sample(), RecordState::kRunning);
  InstallRecord back;
  // Cut inside the last line.
  const Problem parsed = ParseRecordText(whole.substr(0, whole.size() - 10), &back);
  ASSERT_TRUE(parsed.ok()) << parsed.message();
  EXPECT_EQ(back.events.size(), 2u);
  EXPECT_EQ(back.header.state, RecordState::kRunning);
  // A kind of a later version.
  ASSERT_TRUE(ParseRecordText(whole + "{\"kind\": \"font\", \"path\": \"x\"}\n", &back).ok());
  EXPECT_EQ(back.events.size(), 3u);
  // No record at all.
  EXPECT_EQ(ParseRecordText("{\"kind\": \"file\", \"path\": \"x\"}\n", &back).kind(),
            Problem::Kind::kInvalidInput);
  EXPECT_EQ(ParseRecordText(whole.substr(0, 30) + "\n" + whole, &back).kind(),
            Problem::Kind::kInvalidInput);
}

TEST(InstallRecordTest, ALaterRunReplacesWhatItRewroteAndKeepsTheRest) {
  InstallRecord earlier = Sample();
  InstallRecord later;
  later.header = earlier.header;
  later.header.started = "2026-12-26T10:00:00Z";
  later.header.drives = {RecordDrive{'D', "/tmp/d"}};
  // The earlier run's file was recorded by an older version.
  earlier.events[0].event.xxh3.clear();
  earlier.events[0].event.sha256 = "ab";
  InstallEvent rewritten = earlier.events[0].event;
  rewritten.sha256.clear();
  rewritten.xxh3 = "cd";
  InstallEvent added;
  added.kind = Kind::kFile;
  added.path = "D:\\NEW.TXT";
  later.events = {RecordedEvent{rewritten, {}}, RecordedEvent{added, {}}};
  MergeRecord(later, &earlier);
  ASSERT_EQ(earlier.events.size(), 4u);
  EXPECT_EQ(earlier.events[0].event.xxh3, "cd");
  EXPECT_EQ(earlier.events[0].event.sha256, "");
  EXPECT_EQ(earlier.events[1].event.kind, Kind::kProfileEntry);  // kept as the earlier run wrote it
  EXPECT_EQ(earlier.events[3].event.path, "D:\\NEW.TXT");
  EXPECT_EQ(earlier.header.started, "2026-12-26T10:00:00Z");
  EXPECT_EQ(earlier.header.drives.size(), 2u);
}

TEST(RecordStoreTest, WritesWholeReadsTheJournalOverTheRecordAndMatchesNames) {
  testing::TempDirectory dir;
  PosixHost host{DriveMap()};
  RecordStore store(host, dir / "state/varno");
  const Problem opened = store.Open(true);
  ASSERT_TRUE(opened.ok()) << opened.message();
  const InstallRecord record = Sample();
  const std::string stem = RecordStem(record.header.product, record.header.destination);
  EXPECT_EQ(stem.substr(0, 14), "gr-nvogel-1-0-");
  EXPECT_EQ(stem, RecordStem(record.header.product, "c:\\gr\x9Anvog"));
  const Problem written = store.Write(stem, record);
  ASSERT_TRUE(written.ok()) << written.message();
  // A journal a killed run left: read over the record.
  InstallRecord run;
  run.header = record.header;
  InstallEvent file;
  file.kind = Kind::kFile;
  file.path = "C:\\GR\x9ANVOG\\LATE.TXT";
  run.events.push_back(RecordedEvent{file, {}});
  dir.Write("state/varno/installed/" + stem + ".journal", TextOf(run, RecordState::kRunning));
  std::vector<Problem> problems;
  std::vector<StoredRecord> records = store.List(&problems);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(problems.empty());
  EXPECT_TRUE(records[0].interrupted);
  EXPECT_EQ(records[0].record.events.size(), 4u);
  for (const char* name : {"gr\xC3\xBCnvogel 1.0", "C:\\GR\xC3\x9CNVOG\\", stem.c_str()}) {
    EXPECT_EQ(MatchRecords(records, name).size(), 1u) << name;
  }
  EXPECT_TRUE(MatchRecords(records, "Gr\x81nvogel 1.0").empty());  // the command line is UTF-8
  const Problem removed = store.Remove(stem);
  ASSERT_TRUE(removed.ok()) << removed.message();
  EXPECT_TRUE(store.List(&problems).empty());
}

// Listing reads a record's head and tail only: it must find what reading
// the whole record finds of its header, and read whole what it cannot
// tell from those (a journal, a head with nothing after the header).
TEST(RecordStoreTest, HeadersReadFromHeadAndTailAreThoseOfTheWholeRecord) {
  testing::TempDirectory dir;
  PosixHost host{DriveMap()};
  RecordStore store(host, dir / "state/varno");
  const Problem opened = store.Open(true);
  ASSERT_TRUE(opened.ok()) << opened.message();
  InstallRecord large = Sample();
  for (int i = 0; i < 2000; ++i) {
    InstallEvent file;
    file.kind = Kind::kFile;
    file.path = "C:\\GR\x9ANVOG\\F" + std::to_string(i) + ".DAT";
    file.xxh3 = std::string(32, 'a');
    large.events.push_back(RecordedEvent{file, {}});
  }
  const std::string completed = TextOf(large, RecordState::kCompleted);
  const std::string running = TextOf(large, RecordState::kRunning);
  const struct {
    const char* stem;
    std::string text;
    RecordState state;
  } rows[] = {
      {"small", TextOf(Sample(), RecordState::kCompleted), RecordState::kCompleted},
      {"completed", completed, RecordState::kCompleted},
      {"cancelled", TextOf(large, RecordState::kCancelled), RecordState::kCancelled},
      {"ends-with-an-event", running, RecordState::kRunning},
      // A writer killed inside the end line.
      {"cut-short", completed.substr(0, completed.size() - 20), RecordState::kRunning},
  };
  for (const auto& row : rows) {
    dir.Write(std::string("state/varno/installed/") + row.stem + ".record", row.text);
  }
  // One with a journal is read whole: its events are there.
  dir.Write("state/varno/installed/journalled.record", completed);
  dir.Write("state/varno/installed/journalled.journal", TextOf(Sample(), RecordState::kRunning));
  // Not a record at all, and not one after its header: named either way.
  dir.Write("state/varno/installed/garbage.record", std::string(20000, 'x') + "\n");

  std::vector<Problem> wholeProblems, headProblems;
  const std::vector<StoredRecord> whole = store.List(&wholeProblems);
  const std::vector<StoredRecord> heads = store.ListHeaders(&headProblems);
  ASSERT_EQ(heads.size(), whole.size());
  ASSERT_EQ(heads.size(), std::size(rows) + 1);
  EXPECT_EQ(headProblems.size(), 1u);
  EXPECT_EQ(wholeProblems.size(), 1u);
  for (std::size_t i = 0; i < heads.size(); ++i) {
    const RecordHeader &h = heads[i].record.header, &w = whole[i].record.header;
    SCOPED_TRACE(heads[i].stem);
    EXPECT_EQ(heads[i].stem, whole[i].stem);
    EXPECT_EQ(h.product, w.product);
    EXPECT_EQ(h.destination, w.destination);
    EXPECT_EQ(h.started, w.started);
    EXPECT_EQ(h.finished, w.finished);
    EXPECT_EQ(h.state, w.state);
    EXPECT_EQ(heads[i].interrupted, whole[i].interrupted);
    EXPECT_EQ(h.drives.size(), w.drives.size());
    if (heads[i].stem == "journalled") {
      EXPECT_EQ(heads[i].record.events.size(), whole[i].record.events.size());
    } else if (heads[i].stem != "small") {
      EXPECT_TRUE(heads[i].record.events.empty());
    }
    for (const auto& row : rows) {
      if (heads[i].stem == row.stem) {
        EXPECT_EQ(h.state, row.state);
      }
    }
  }
}

}  // namespace
}  // namespace varno
