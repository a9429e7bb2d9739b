// The script reader: lexical rules, headers, framing and scrambled records.

#include "script/script_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "script/script_model.h"
#include "script/script_scrambler.h"

namespace varno {
namespace {

using Lines = std::vector<std::pair<int, std::string>>;

// Drains a whole script into (section, text) pairs. DetectFraming has to run before the first
// read, because it settles whether the bytes are plain or scrambled. The two checks after the loop
// run for every script passed through here: at the end the line is empty, and a further read still
// reports kSectionEnd. The reader is copied out last, so a caller sees the flags of this script
// and nothing from an earlier one.
Lines ReadAll(std::string_view bytes, ScriptReader* out = nullptr) {
  MemoryByteSource source(bytes);
  ScriptReader reader{};
  DetectFraming(source, reader);
  Lines lines;
  for (int s; (s = ReadScriptLine(source, reader)) != kSectionEnd;) lines.emplace_back(s, std::string(reader.Line()));
  EXPECT_EQ(reader.Line(), "");
  EXPECT_EQ(ReadScriptLine(source, reader), kSectionEnd);  // and stays ended
  if (out) *out = reader;
  return lines;
}

// The separator as a string, so that expected lines can be built with +. A comma outside quotes
// becomes this character in sections such as [setup] and [apps], while a comma inside quotes or in
// [ini] stays a comma.
const std::string kSep(1, kFieldSeparator);

// The section numbers seen here are 0 before any header, 1 [setup], 2 [disks], 4 [apps], 6 [exec]
// and 7 [ini]. A header is recognised on the line as it stands after the current section's lexical
// rules. [exec] keeps blanks, so "[setup] " does not match there and comes out as a line of
// section 6, while in other sections the blank has already vanished.
TEST(ReadScriptLine, LexicalRulesPerSection) {
  struct Case {
    const char* name;
    // A std::string rather than a char pointer, because one script holds a zero byte and needs its
    // length given explicitly.
    std::string text;
    Lines expected;
  } cases[] = {
      {"quoted comma, blanks and comment in [apps]", "[apps]\na, \"b,c\" ;note\n", {{4, "a" + kSep + "b,c"}}},
      {"[ini] drops quotes, keeps commas, ; still comments",
       "[ini]\nPath=C:\\X; D:\\Y\nKey=\"a b\"\nA=1,2 ,3\n",
       {{7, "Path=C:\\X"}, {7, "Key=a b"}, {7, "A=1,2 ,3"}}},
      {"[exec] keeps inner blanks", "[exec]\n  prog.exe  /x\n", {{6, "prog.exe  /x"}}},
      {"blanks outside quotes vanish elsewhere", "[setup]\nAPPNAME, My Product\nAPPNAME,\"My Product\"\n",
       {{1, "APPNAME" + kSep + "MyProduct"}, {1, "APPNAME" + kSep + "My Product"}}},
      {"TAB and CR vanish, also inside quotes", "[apps]\r\na\tb,\"c\td\"\r\n", {{4, "ab" + kSep + "cd"}}},
      {"semicolon inside quotes is text", "[apps]\n\"a;b\";c\n", {{4, "a;b"}}},
      {"empty, blank and comment-only lines are not handed out", "[disks]\n\n   \n; note\n\r\n1\n", {{2, "1"}}},
      {"lines before the first header are section 0", "x,y\n[disks]\n1\n", {{0, "x" + kSep + "y"}, {2, "1"}}},
      {"wrong case is no header", "[Setup]\nA\n", {{0, "[Setup]"}, {0, "A"}}},
      {"own header again is an ordinary line", "[setup]\n[setup]\n", {{1, "[setup]"}}},
      {"unknown bracket line is an ordinary line", "[disks]\n[other]\n", {{2, "[other]"}}},
      {"header with a comment and blanks is a header", "[disks]  ; the disks\n1\n", {{2, "1"}}},
      {"in [exec] a trailing blank spoils the next header", "[exec]\nrun\n[setup] \nX\n",
       {{6, "run"}, {6, "[setup] "}, {6, "X"}}},
      {"a header ends [exec] when written exactly", "[exec]\nrun\n[disks]\n1\n", {{6, "run"}, {2, "1"}}},
      {"[ini] never ends", "[ini]\n[comments]\n@1\n[setup]\n", {{7, "[comments]"}, {7, "@1"}, {7, "[setup]"}}},
      {"header after header", "[setup]\n[disks]\n1\n", {{2, "1"}}},
      {"last line without LF is lost", "[disks]\n1\n2", {{2, "1"}}},
      {"zero byte ends the script", std::string("[disks]\n1\n2\0\n3\n", 14), {{2, "1"}}},
      {"a quote opened on an empty line carries over", "[apps]\n\"\n\na b\"\nc d\n",
       {{4, "a b"}, {4, "cd"}}},
      {"a quote opened on a handed-out line does not reach the next", "[apps]\n\"a b\n c,d\n",
       {{4, "a b"}, {4, "c" + kSep + "d"}}},
      {"bytes above 0x7F are kept", "[apps]\n\xE9t\xE9\n", {{4, "\xE9t\xE9"}}},
  };
  // Each row gets a fresh reader, so neither an open quote nor the current section can leak into
  // the next row.
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.text), c.expected) << c.name;
}

TEST(ReadScriptLine, CrLfAndLfGiveTheSameLines) {
  const std::string lf = "[setup]\nAPPNAME,\"A b\"\n[disks]\n1,A:\\,Disk 1\n";
  std::string crlf;
  // Only a CR before each LF is added, so a difference between the two results can come from
  // nothing but the handling of CR.
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  EXPECT_EQ(ReadAll(lf), ReadAll(crlf));
}

// The excess is not dropped: 400 characters give one line of 383 and a second of 400 - 383 = 17 in
// the same section, and the line behind them is read normally.
TEST(ReadScriptLine, CutsLongLinesAt383Characters) {
  const std::string text = "[apps]\n" + std::string(400, 'x') + "\nnext\n";
  const Lines lines = ReadAll(text);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].second, std::string(383, 'x'));
  EXPECT_EQ(lines[1].second, std::string(17, 'x'));
  EXPECT_EQ(lines[2].second, "next");
}

TEST(ReadScriptLine, ReportsWhereLinesBeganAndWhatWasLost) {
  MemoryByteSource source(std::string_view("[apps]\n\n a\nb\nc"));
  ScriptReader reader{};
  DetectFraming(source, reader);
  ASSERT_EQ(ReadScriptLine(source, reader), kSectionApps);
  EXPECT_EQ(reader.lineNumber, 3);
  ASSERT_EQ(ReadScriptLine(source, reader), kSectionApps);
  EXPECT_EQ(reader.lineNumber, 4);
  EXPECT_EQ(ReadScriptLine(source, reader), kSectionEnd);
  EXPECT_TRUE(reader.lostLastLine);
  EXPECT_FALSE(reader.zeroInText);
}

// A zero key byte would leave its data byte unchanged in the XOR, and rotating a 16-bit window by
// 0 or 16 would leave the window as it was.
TEST(Scrambler, KeysAndRotationsAreUsable) {
  for (std::uint8_t b : kShortKey) EXPECT_NE(b, 0);
  for (std::uint8_t b : kLongKey) EXPECT_NE(b, 0);
  EXPECT_GE(kFirstRotation, 1);
  EXPECT_LE(kFirstRotation, 15);
  EXPECT_GE(kSecondRotation, 1);
  EXPECT_LE(kSecondRotation, 15);
}

TEST(Scrambler, DescrambleUndoesScrambleForEveryLength) {
  // The fixed seed makes a failing length fail again on the next run.
  std::mt19937 random(7);
  for (std::size_t n = 0; n <= kMaxRecordLength; ++n) {
    std::vector<std::uint8_t> plain(n);
    for (auto& b : plain) b = static_cast<std::uint8_t>(random());
    std::vector<std::uint8_t> record = plain;
    ScrambleRecord(record);
    // An empty record cannot change, and a very short one might come out equal to its plain bytes
    // by coincidence, so a difference is demanded only from four bytes on.
    if (n >= 4) {
      EXPECT_NE(record, plain) << n;
    }
    DescrambleRecord(record);
    EXPECT_EQ(record, plain) << n;
  }
}

TEST(Scrambler, DescramblesTheDocumentedPasses) {
  // One byte: no 16-bit window, so only the two XOR passes act.
  std::uint8_t one[1] = {0x41};
  DescrambleRecord(one);
  EXPECT_EQ(one[0], 0x41 ^ kShortKey[0] ^ kLongKey[0]);
  // Two bytes: XOR, one window rotated right, XOR, rotated right again.
  std::uint8_t two[2] = {0x12, 0x34};
  // Rotates within 16 bits: the mask drops what the left shift pushes above bit 15. For example,
  // 0x0001 rotated by 1 gives 0x8000.
  auto rotr = [](unsigned w, int n) { return ((w >> n) | (w << (16 - n))) & 0xFFFF; };
  // The window is little-endian: the first byte is the low half, so without the key the two bytes
  // would form 0x3412.
  unsigned w = (0x12 ^ kShortKey[0]) | ((0x34 ^ kShortKey[1]) << 8);
  w = rotr(w, kFirstRotation);
  w ^= kLongKey[0] | (kLongKey[1] << 8);
  w = rotr(w, kSecondRotation);
  DescrambleRecord(two);
  EXPECT_EQ(two[0], w & 0xFF);
  EXPECT_EQ(two[1], w >> 8);
}

// The four passes one after the other, each window read from the bytes
// that the window behind it has already rotated.
void DescrambleByPasses(std::vector<std::uint8_t>& b) {
  // Neighbouring windows share a byte, so the order matters. The sweep runs from the last pair to
  // the first, and going the other way would give different bytes.
  auto sweepRight = [&b](int count) {
    // With three bytes, o takes the values 1 and 0. A record of fewer than two bytes starts at 0
    // and has no window, which also keeps size() - 1 from wrapping on an empty one.
    for (std::size_t o = b.size() < 2 ? 0 : b.size() - 1; o-- > 0;) {
      const unsigned w = b[o] | (b[o + 1] << 8);
      const unsigned r = ((w >> count) | (w << (16 - count))) & 0xFFFF;
      b[o] = static_cast<std::uint8_t>(r & 0xFF);
      b[o + 1] = static_cast<std::uint8_t>(r >> 8);
    }
  };
  // Both keys start again at the beginning of a record and repeat with their own period, 7 here
  // and 12 in the third pass.
  for (std::size_t i = 0; i < b.size(); ++i) b[i] ^= kShortKey[i % 7];
  sweepRight(kFirstRotation);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] ^= kLongKey[i % 12];
  sweepRight(kSecondRotation);
}

TEST(Scrambler, DescrambleMatchesThePassesOneByOne) {
  std::mt19937 random(11);
  // The lengths include a record without a window, both sides of each key's period (7 and 8, 12
  // and 13) and the largest block.
  for (std::size_t n : {1u, 2u, 3u, 4u, 7u, 8u, 12u, 13u, 25u, 100u, 511u, 512u}) {
    std::vector<std::uint8_t> record(n);
    for (auto& b : record) b = static_cast<std::uint8_t>(random());
    std::vector<std::uint8_t> expected = record;
    DescrambleByPasses(expected);
    DescrambleRecord(record);
    EXPECT_EQ(record, expected) << n;
  }
}

TEST(ScrambledScript, ReadsTheSameWhereverRecordsAreCut) {
  const std::string plain =
      "; a script\r\n[setup]\r\nAPPNAME,\"My Product\"\r\n[apps]\r\n0,R,0,,A.EXE,,,,12\r\n"
      "[ini]\r\nIniFileName: x.ini\r\n[App]\r\nK=\"v, w\"\r\n";
  const Lines expected = ReadAll(plain);
  // The comment and the headers give no line. One line comes from [setup], one from [apps] and
  // three from [ini], where "[App]" is text.
  ASSERT_EQ(expected.size(), 5u);
  // Short records cut the script inside headers, inside quoted text and between CR and LF, so the
  // reader's state has to carry across record boundaries.
  for (std::size_t length : {1u, 2u, 3u, 7u, 13u, 64u, 511u, 512u}) {
    const std::string file = ScrambleScript(plain, length);
    ScriptReader reader;
    EXPECT_EQ(ReadAll(file, &reader), expected) << "records of " << length;
    EXPECT_TRUE(reader.scrambled);
    UnscrambleResult back;
    ASSERT_TRUE(UnscrambleScript(file, back));
    EXPECT_EQ(back.plain, plain);
    EXPECT_FALSE(back.truncated);
  }
}

TEST(ScrambledScript, EndsAtAZeroLengthOrAShortRecord) {
  const std::string plain = "[disks]\n1\n2\n";
  std::string file = ScrambleScript(plain, 5);  // "[disk" "s]\n1\n" "2\n"
  std::string cut = file.substr(0, file.size() - 2 - 1);  // drop the end mark and half the last record
  EXPECT_EQ(ReadAll(cut), (Lines{{2, "1"}}));
  UnscrambleResult back;
  ASSERT_TRUE(UnscrambleScript(cut, back));
  EXPECT_TRUE(back.truncated);
  EXPECT_EQ(back.plain, "[disks]\n1\n");
  EXPECT_EQ(back.end, cut.size() - 3);  // at the short record's length (2 bytes, 1 of it left)

  // Whatever follows a zero length is not read.
  std::string early = ScrambleScript("[disks]\n1\n", 512);
  // The first script already ends in a zero length, so this lands behind it. Were it read, a
  // second line "2" would appear.
  early += ScrambleScript("2\n", 512).substr(3);
  EXPECT_EQ(ReadAll(early), (Lines{{2, "1"}}));
  ASSERT_TRUE(UnscrambleScript(early, back));
  EXPECT_FALSE(back.truncated);
  EXPECT_EQ(back.end, ScrambleScript("[disks]\n1\n", 512).size());
}

// The length is stored low byte first, so 01 02 is 0x0201 = 513, one more than the largest block.
// All 513 bytes are present, so it is the length and not missing data that ends the script.
TEST(ScrambledScript, ARecordLongerThanTheBlockEndsAndMarksTheScript) {
  std::string file(kScrambledMark.begin(), kScrambledMark.end());
  file += '\x01';
  file += '\x02';  // 513 bytes
  file += std::string(513, 'a');
  ScriptReader reader;
  EXPECT_TRUE(ReadAll(file, &reader).empty());
  EXPECT_TRUE(reader.oversizedRecord);
}

// If the bytes examined for the mark were not given back, the header "[disks]" would lose its
// start and "1" would not be reported in section 2.
TEST(Framing, ShortAndUnmarkedFilesArePlain) {
  ScriptReader reader;
  EXPECT_TRUE(ReadAll("", &reader).empty());
  EXPECT_FALSE(reader.scrambled);
  EXPECT_TRUE(ReadAll("\r\n", &reader).empty());
  EXPECT_FALSE(reader.scrambled);
  // The first bytes of a plain file are read again from the start.
  EXPECT_EQ(ReadAll("[disks]\n1\n", &reader), (Lines{{2, "1"}}));
}

}  // namespace
}  // namespace varno
