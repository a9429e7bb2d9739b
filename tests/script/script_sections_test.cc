// The sections: what each line of a whole script becomes in the model.

#include "script/script_sections.h"

#include <gtest/gtest.h>

#include <string>

namespace varno {
namespace {

// Holds just what acceptance needs: five setup values and one disk, directory and app. Tests cut
// exact substrings out of it, so a change of spelling here must be repeated there.
constexpr char kMinimal[] =
    "[setup]\nPACKAGENAME,Pkg\nCAPTIONNAME,Cap\nAPPNAME,App\nRELEASESTRING,1.0\nCOPYRIGHTSTR,(c)\n"
    "[disks]\n1,A:\\,Disk 1\n[directories]\n0,C:\\PROG\n[apps]\n0,R,0,,A.EXE,,,,1\n";

struct Loaded {
  ScriptModel model;
  int accepted = 0;
  // Shows index 0 as "<0>", so that a field that was missing differs from one that was given but
  // empty.
  std::string S(StringIndex i) const { return i == 0 ? "<0>" : model.GetPoolString(i); }
};

// The model comes back whether or not the script was accepted, so tests can inspect incomplete
// scripts. They read it after the source is gone, so its strings must be its own copies.
Loaded Parse(std::string_view text) {
  Loaded l;
  MemoryByteSource source(text);
  l.accepted = ParseScript(source, l.model);
  return l;
}

// The line has to begin with the whole key, and what follows is ignored: APPNAMEX,y is still
// kAppName, but APPNAM is too short. Whatever matches nothing, even an empty line, falls back to
// kPackageName.
TEST(LookUpSetupKey, MatchesPrefixesIgnoringCase) {
  struct Case {
    const char* line;
    int key;
  } cases[] = {
      {"PACKAGENAME", kPackageName}, {"captionname,x", kCaptionName}, {"AppName", kAppName},
      {"APPNAMEX,y", kAppName},      {"releasestring", kReleaseString}, {"CopyrightStr", kCopyrightStr},
      {"APPNAM", kPackageName},      {"", kPackageName},              {"other,z", kPackageName},
  };
  for (const Case& c : cases) EXPECT_EQ(LookUpSetupKey(c.line), c.key) << c.line;
}

TEST(ParseScript, AcceptsAMinimalScriptAndRejectsWhatValidationRefuses) {
  EXPECT_EQ(Parse(kMinimal).accepted, 1);
  const std::string base = kMinimal;
  // The part must occur in kMinimal: if find fails it returns npos, and erase then throws
  // std::out_of_range.
  auto without = [&base](const std::string& part) {
    std::string s = base;
    s.erase(s.find(part), part.size());
    return s;
  };
  // Each text breaks one condition of acceptance. Removing ",1.0" keeps five setup lines but
  // leaves one slot at 0. In the last case PACKAGENAME comes twice, so the five lines that are
  // taken cover four keys, and the sixth with APPNAME arrives too late.
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"four setup lines", without("COPYRIGHTSTR,(c)\n")},
      {"a key without value", without(",1.0")},
      {"no disks", without("1,A:\\,Disk 1\n")},
      {"no directories", without("0,C:\\PROG\n")},
      {"no apps", without("0,R,0,,A.EXE,,,,1\n")},
      {"empty file", ""},
      {"sixth setup line holds the only APPNAME",
       std::string("[setup]\nPACKAGENAME,P\nCAPTIONNAME,C\nRELEASESTRING,R\nCOPYRIGHTSTR,C\nPACKAGENAME,Q\n"
                   "APPNAME,A\n") + base.substr(base.find("[disks]"))},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text).accepted, 0) << c.name;
}

TEST(ParseScript, SetupKeysValuesAndBlanks) {
  const Loaded l = Parse(
      "[setup]\nappname,My Product\ncaptionname,\"A b\"\nfoo,Stray\npackagename\nPACKAGENAME,Twice\n"
      "APPNAME,Sixth\n");
  // Lines are counted, not keys: the unknown foo, the packagename without a value and the repeated
  // key each use up one of the five.
  EXPECT_EQ(l.model.setupLineCount, 5);
  EXPECT_EQ(l.S(l.model.setup[kAppName]), "MyProduct");  // the sixth line is not taken
  EXPECT_EQ(l.S(l.model.setup[kCaptionName]), "A b");
  // A key matching none stores its value as PACKAGENAME; a key without a
  // value keeps what was there; a key given twice keeps its last value.
  EXPECT_EQ(l.S(l.model.setup[kPackageName]), "Twice");
}

TEST(ParseScript, TableRecordsFields) {
  const Loaded l = Parse(
      "[disks]\n1,A:\\,Disk 1\n7\n3,B:\\\n"
      "[directories]\n0,,x\n0A,C:\\P,third\nBIN,\\BIN\n"
      "[apps]\n1,RDW2,0BIN,sub,F.EXE,Title,Comp,\"Desc, long\",-12,extra\n2\n"
      "[progman]\n1,Folder,x\n[exec]\n  run.exe  %0%\\x\nsecond.exe\n"
      "[disks]\n9,C:\\\n[apps]\n0,,,,LAST\n");
  // Three disks come from the first section and one from the second, so reopening a section
  // appends instead of starting over.
  ASSERT_EQ(l.model.diskCount, 4);
  EXPECT_EQ(l.model.disks[1].number, 7);
  EXPECT_EQ(l.model.disks[1].path, 0);  // a disk with only a number
  EXPECT_EQ(l.S(l.model.disks[2].path), "B:\\");
  EXPECT_EQ(l.model.disks[2].label, 0);
  EXPECT_EQ(l.S(l.model.disks[3].path), "C:\\");  // a second [disks] section adds
  ASSERT_EQ(l.model.directoryCount, 3);
  EXPECT_EQ(l.S(l.model.directories[0].path), "");  // given, but empty
  EXPECT_EQ(l.S(l.model.directories[1].third), "third");
  ASSERT_EQ(l.model.fileEntryCount, 3);
  const FileEntry& e = l.model.fileEntries[0];
  EXPECT_EQ(e.disk, 1);
  EXPECT_EQ(l.S(e.flags), "RDW2");
  EXPECT_EQ(l.S(e.destination), "0BIN");
  EXPECT_EQ(l.S(e.subdirectory), "sub");
  EXPECT_EQ(l.S(e.file), "F.EXE");
  EXPECT_EQ(l.S(e.title), "Title");
  EXPECT_EQ(l.S(e.component), "Comp");
  EXPECT_EQ(l.S(e.description), "Desc, long");
  EXPECT_EQ(e.sizeK, -12);
  EXPECT_EQ(l.model.fileEntries[1].disk, 2);
  // Record "2" ends after its first field, so the remaining slots keep 0 instead of pointing to an
  // empty string.
  EXPECT_EQ(l.model.fileEntries[1].flags, 0);
  EXPECT_EQ(l.S(l.model.fileEntries[2].file), "LAST");
  // The title is the second field; the leading 1 is not stored as the title.
  EXPECT_EQ(l.S(l.model.programGroups[0].title), "Folder");
  // The first [exec] line wins and second.exe is ignored. Leading blanks are gone, but the two
  // inner ones remain.
  EXPECT_EQ(l.S(l.model.programToRun), "run.exe  %0%\\x");
}

// Each table is offered one record more than it holds: 802 for 801 files and 65 for 64 elsewhere.
// The earliest records are kept, so the last file is F800 and the last disk 63. A full table must
// not stop the sections behind it.
TEST(ParseScript, TableLimits) {
  // Builds a section of n lines, where line(i) supplies the text of line i without its LF.
  auto repeat = [](const std::string& header, int n, auto line) {
    std::string s = header + "\n";
    for (int i = 0; i < n; ++i) s += line(i) + "\n";
    return s;
  };
  const Loaded l = Parse(repeat("[apps]", 802, [](int i) { return "0,,,,F" + std::to_string(i); }) +
                         repeat("[disks]", 65, [](int i) { return std::to_string(i); }) +
                         repeat("[directories]", 65, [](int i) { return "K" + std::to_string(i); }) +
                         repeat("[progman]", 65, [](int i) { return "G" + std::to_string(i); }));
  EXPECT_EQ(l.model.fileEntryCount, 801);
  EXPECT_EQ(l.S(l.model.fileEntries[800].file), "F800");
  EXPECT_EQ(l.model.diskCount, 64);
  EXPECT_EQ(l.model.disks[63].number, 63);
  EXPECT_EQ(l.model.directoryCount, 64);
  EXPECT_EQ(l.model.programGroupCount, 64);
}

TEST(ParseScript, CommentGroups) {
  const Loaded l = Parse("[comments]\norphan\n@0\nzero a\nzero,b\n@5\n\"five, a\"\nfive b\n");
  // "orphan" precedes the first @ line and belongs to no group, so two groups remain.
  ASSERT_EQ(l.model.CommentGroups().size(), 2u);
  EXPECT_EQ(l.model.commentGroups[0].number, 0);
  EXPECT_EQ(l.S(l.model.commentGroups[0].lines[0]), "zeroa");
  EXPECT_EQ(l.S(l.model.commentGroups[0].lines[1]), "zero");  // only the first field
  EXPECT_EQ(l.model.commentGroups[0].lines[2], 0);
  EXPECT_EQ(l.model.commentGroups[1].number, 5);
  EXPECT_EQ(l.S(l.model.commentGroups[1].lines[0]), "five, a");
  // The result is compared by address: the lookup must return the model's own record. Groups are
  // found by their number 5, not by their position 1.
  EXPECT_EQ(l.model.FindCommentGroup(5), &l.model.commentGroups[1]);
  EXPECT_EQ(l.model.FindCommentGroup(4), nullptr);

  std::string many = "[comments]\n";
  // Offers 66 groups of 17 lines to a table of 64 groups with 16 lines each. Group 63 has number
  // 163, and its last slot must still hold g63l15, neither overwritten by its 17th line nor by the
  // lines of the two groups that found no room.
  for (int g = 0; g < 66; ++g) {
    many += "@" + std::to_string(g + 100) + "\n";
    for (int i = 0; i < 17; ++i) many += "g" + std::to_string(g) + "l" + std::to_string(i) + "\n";
  }
  const Loaded m = Parse(many);
  EXPECT_EQ(m.model.CommentGroups().size(), 64u);
  EXPECT_EQ(m.model.commentGroups[63].number, 163);
  EXPECT_EQ(m.S(m.model.commentGroups[63].lines[15]), "g63l15");
  EXPECT_EQ(m.model.FindCommentGroup(164), nullptr);

  EXPECT_EQ(Parse("[disks]\n1\n").model.commentGroupIndex, 0);
}

TEST(ParseScript, ProfileFilesGroupsAndEntries) {
  const Loaded l = Parse(
      "[ini]\norphan=1\n[NoFile]\nIniFileName:   %0%\\my.ini  \nbefore=group\n[MyApp]\nKey=\"a, b\"\n"
      "Path=C:\\X; comment\n[comments]\n@1\ninifilename:second.ini\n[]\n[X\nk=v\n");
  // Nothing before the first IniFileName line has a file to go to, so orphan=1 and [NoFile]
  // vanish; before=group has a file but no group and vanishes too. The file keyword is matched
  // without regard to case.
  ASSERT_EQ(l.model.profileFileIndex, 2);
  const ProfileFileRecord& f0 = l.model.profileFiles[0];
  EXPECT_EQ(l.S(f0.file), "%0%\\my.ini");
  ASSERT_EQ(f0.groupCount, 2);  // MyApp, and the header that [ini] swallowed
  EXPECT_EQ(l.S(f0.groups[0].application), "MyApp");
  ASSERT_EQ(f0.groups[0].entryCount, 2);
  EXPECT_EQ(l.S(f0.groups[0].entries[0]), "Key=a, b");
  EXPECT_EQ(l.S(f0.groups[0].entries[1]), "Path=C:\\X");
  EXPECT_EQ(l.S(f0.groups[1].application), "comments");
  EXPECT_EQ(l.S(f0.groups[1].entries[0]), "@1");
  const ProfileFileRecord& f1 = l.model.profileFiles[1];
  EXPECT_EQ(l.S(f1.file), "second.ini");
  ASSERT_EQ(f1.groupCount, 2);
  EXPECT_EQ(f1.groups[0].application, 0);  // "[]" names nothing
  EXPECT_EQ(f1.groups[1].application, 0);  // nor does "[X", without its first and last character

  // Limits: 5 files, 16 groups, 110 entries; and a file without groups.
  std::string many = "[ini]\nIniFileName:empty.ini\n";
  // With empty.ini seven files are offered and five kept, so f5 and f6 are dropped. Each file
  // offers 17 groups of 111 entries for 16 and 110 places.
  for (int f = 1; f < 7; ++f) {
    many += "IniFileName:f" + std::to_string(f) + "\n";
    for (int g = 0; g < 17; ++g) {
      many += "[g" + std::to_string(g) + "]\n";
      for (int e = 0; e < 111; ++e) many += "e" + std::to_string(e) + "=1\n";
    }
  }
  const Loaded m = Parse(many);
  ASSERT_EQ(m.model.profileFileIndex, 5);
  EXPECT_EQ(m.model.profileFiles[0].groupCount, 0);
  // The last slot of each kept file is checked, as that is where surplus entries or groups would
  // show up: g15 must not have become g16, nor e109 have become e110.
  for (int f = 1; f < 5; ++f) {
    const ProfileFileRecord& r = m.model.profileFiles[f];
    EXPECT_EQ(m.S(r.file), "f" + std::to_string(f));
    ASSERT_EQ(r.groupCount, 16);
    EXPECT_EQ(m.S(r.groups[15].application), "g15");
    EXPECT_EQ(r.groups[15].entryCount, 110);
    EXPECT_EQ(m.S(r.groups[15].entries[109]), "e109=1");
  }
  EXPECT_EQ(m.model.ProfileFiles().size(), 5u);
}

}  // namespace
}  // namespace varno
