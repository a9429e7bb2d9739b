// varno-kit check over a whole product: a sound product of two disks,
// given as directories, as images or disk by disk, checks clean; each
// fault a product can have is found, on its line, and fails --strict.
// --fix-sizes rewrites only the size fields, in plain and scrambled
// scripts alike.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "script/script_scrambler.h"
#include "support/run_program.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

using testing::ProgramResult;
using testing::ReadHostFile;
using testing::TempDirectory;

// The last field of an [apps] line is a size in KB, rounded up: 100 bytes give 1, 1500 give 2 and
// 2500 give 3, which matches the files Lay() writes. The first field picks the disk, 0 for disk 1
// and 1 for disk 2. Tests expect warnings by line number, so a line added or taken out here shifts
// those numbers.
constexpr char kScript[] =
    "[setup]\n"
    "PACKAGENAME,\"Kit Test\"\nCAPTIONNAME,KitTest\nAPPNAME,KitTest\nRELEASESTRING,1.0\n"
    "COPYRIGHTSTR,\"(c) us\"\n"
    "[disks]\n"
    "1,A:\\,\"Disk 1\"\n"
    "2,A:\\,\"Disk 2\"\n"
    "[directories]\n"
    "0,C:\\KITTEST\n"
    "DATA,\\DATA\n"
    "[apps]\n"
    "0,RI1,0,,PROG.EXE,Prog,,,1\n"       // line 14
    "0,RC,0DATA,,DATA.TXT,,,,3\n"        // line 15
    "0,R,0,,QVFOLD.ICO,,,,1\n"           // line 16
    "1,R,0,SUB,EXTRA.DAT,,,,2\n"         // line 17
    "[progman]\n"
    "1,\"Kit Test\"\n"                   // line 19
    "[exec]\n"
    "%0%\\PROG.EXE\n";                   // line 21

// Disks and scratch folder lie side by side in one temporary directory, which is how the check
// finds disk 2 when only disk 1 is given. Damage done to the files stays for later runs on the
// same object, so a test wanting a sound product again makes a new one.
struct Product {
  TempDirectory dir;
  std::string kit = VARNO_KIT_PATH;

  // Takes the arguments by value because the program's path has to go in front of them. The run
  // gets the scratch folder, apart from the disk directories.
  ProgramResult Kit(std::vector<std::string> args) {
    args.insert(args.begin(), kit);
    return testing::RunProgram(args, dir.Subdirectory("scratch"));
  }
  // Gets the packed bytes from the kit's own compress command, so it must succeed before any test
  // using Lay() means anything.
  std::string Compressed(const std::string& content) {
    const std::string plain = dir.Write("scratch/plain", content);
    // Without this, a failed compress could hand back the bytes of an earlier call.
    std::filesystem::remove(dir / "scratch/packed");
    // EXPECT, not ASSERT: ASSERT returns without a value, which a function returning a string
    // cannot do.
    EXPECT_EQ(Kit({"compress", plain, dir / "scratch/packed"}).exit, 0);
    return ReadHostFile(dir / "scratch/packed");
  }
  // The data file is laid under its packed name, DATA.TX$, while the script calls it DATA.TXT. Its
  // size in the script counts the 2500 expanded bytes, not the packed ones.
  void Lay(const std::string& script) {
    dir.Write("disk1/VEVEDA2.INF", script);
    dir.Write("disk1/PROG.EXE", std::string(100, 'p'));
    dir.Write("disk1/DATA.TX$", Compressed(std::string(2500, 'd')));
    dir.Write("disk1/QVFOLD.ICO", std::string(10, 'i'));
    dir.Write("disk2/SUB/EXTRA.DAT", std::string(1500, 'x'));
  }
};

// Changes the first match only. A text that is not found fails the test, so an edit of kScript
// cannot quietly turn a faulty script back into the sound one; the second test keeps replace()
// from throwing on npos.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(KitProductCheck, ASoundProductChecksCleanHoweverItsDisksAreGiven) {
  Product p;
  p.Lay(kScript);
  ASSERT_EQ(p.Kit({"image", p.dir / "disk1", p.dir / "disk1.img"}).exit, 0);
  ASSERT_EQ(p.Kit({"image", p.dir / "disk2", p.dir / "disk2.img"}).exit, 0);
  std::filesystem::copy(p.dir / "disk2", p.dir / "elsewhere", std::filesystem::copy_options::recursive);
  // In the first two ways disk 2 is found beside disk 1, as a directory or as an image. The third
  // names the script itself and mixes a directory with an image; the last points disk 2 at a copy
  // although a sibling exists.
  const std::vector<std::vector<std::string>> ways = {
      {p.dir / "disk1"},
      {p.dir / "disk1.img"},
      {p.dir / "disk1/VEVEDA2.INF", "--disk", "1=" + (p.dir / "disk1"), "--disk", "2=" + (p.dir / "disk2.img")},
      {p.dir / "disk1", "--disk", "2=" + (p.dir / "elsewhere")},
  };
  // The loop works on a copy, since it adds the command and --strict to the arguments.
  for (std::vector<std::string> args : ways) {
    SCOPED_TRACE(args[0]);
    args.insert(args.begin(), "check");
    args.push_back("--strict");
    const ProgramResult r = p.Kit(args);
    EXPECT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
  }
  // A link on a disk that leads off it is no file of the disk.
  Product linked;
  linked.Lay(kScript);
  std::filesystem::remove(linked.dir / "disk2/SUB/EXTRA.DAT");
  const std::string outside = linked.dir.Write("outside/EXTRA.DAT", std::string(1500, 'x'));
  // The link's target has the size the script states, so only its place outside the disk can cause
  // the warning.
  std::filesystem::create_symlink(outside, linked.dir / "disk2/SUB/EXTRA.DAT");
  const ProgramResult off = linked.Kit({"check", linked.dir / "disk1"});
  EXPECT_NE(off.out.find(":17: warning: source file 'SUB\\EXTRA.DAT' is missing from"), std::string::npos)
      << off.out;

  // Going back to disk 1 changes no disk when disk 2 is in another drive.
  Product twoDrives;
  twoDrives.Lay(Replaced(Replaced(kScript, "2,A:\\,", "2,B:\\,"), "[progman]", "0,R,0,,LATE.TXT,,,,1\n[progman]"));
  twoDrives.dir.Write("disk1/LATE.TXT", "late");
  const ProgramResult two = twoDrives.Kit({"check", twoDrives.dir / "disk1", "--strict"});
  EXPECT_EQ(two.exit, 0) << two.out;

  // A missing file of disk 2 is found on disk 2, wherever it was given.
  std::filesystem::remove(p.dir / "elsewhere/SUB/EXTRA.DAT");
  // The sibling disk2 still holds the file, so the warning also proves that --disk wins over the
  // disk found beside the first.
  const ProgramResult r = p.Kit({"check", p.dir / "disk1", "--disk", "2=" + (p.dir / "elsewhere")});
  EXPECT_NE(r.out.find(":17: warning: source file 'SUB\\EXTRA.DAT' is missing from " + (p.dir / "elsewhere")),
            std::string::npos)
      << r.out;
}

TEST(KitProductCheck, FindsEveryFaultOnItsLine) {
  struct Case {
    const char* name;
    std::string script;                 // the script as laid out
    std::vector<std::pair<std::string, std::string>> files;  // written over the sound ones
    std::vector<std::string> removed;   // files taken away
    // Compared right behind the script's path, hence the leading colon.
    std::string warning;                // ":LINE: warning: ..." expected in the output
  };
  Product probe;  // for the compressed bytes
  // These bytes serve two rows: whole, as a PROG.EXE whose entry lacks flag C, and cut to 12
  // bytes, as a DATA.TX$ that cannot be expanded.
  const std::string packed = probe.Compressed(std::string(100, 'p'));
  const std::string sound = kScript;
  const Case cases[] = {
      {"a size too large", Replaced(sound, "Prog,,,1", "Prog,,,400"), {}, {},
       ":14: warning: size 400 KB, but 'PROG.EXE' is 100 bytes: 1 KB"},
      {"a compressed file's size", Replaced(sound, "DATA.TXT,,,,3", "DATA.TXT,,,,1"), {}, {},
       ":15: warning: size 1 KB, but 'DATA.TX$' is 2500 bytes expanded: 3 KB"},
      {"C without the signature", Replaced(sound, "1,R,0,SUB", "1,RC,0,SUB"),
       {{"disk2/SUB/EXTRA.DA$", std::string(1500, 'x')}}, {},
       ":17: warning: flag C, but 'SUB\\EXTRA.DA$' is not compressed: it is installed as it is"},
      {"the signature without C", sound, {{"disk1/PROG.EXE", packed}}, {},
       ":14: warning: 'PROG.EXE' is compressed but the entry lacks flag C"},
      {"a compressed file that does not expand", sound, {{"disk1/DATA.TX$", packed.substr(0, 12)}}, {},
       ":15: warning: 'DATA.TX$' does not expand: it is truncated"},
      {"a missing file", sound, {}, {"disk2/SUB/EXTRA.DAT"},
       ":17: warning: source file 'SUB\\EXTRA.DAT' is missing from "},
      {"a disk not found", sound, {}, {"disk2"},
       ":9: warning: disk 2 was neither given nor found beside the first"},
      {"the [exec] program not installed", Replaced(sound, "%0%\\PROG.EXE", "%0%\\OTHER.EXE"), {}, {},
       ":21: warning: the [exec] program '%0%\\OTHER.EXE' is installed by no file entry"},
      {"the [exec] program in a keyed directory", Replaced(sound, "%0%\\PROG.EXE", "%0%%DATA%\\PROG.EXE"),
       {}, {}, ":21: warning: the [exec] program '%0%%DATA%\\PROG.EXE' is installed by no file entry"},
      {"the folder's icon not installed", Replaced(sound, "0,R,0,,QVFOLD.ICO,,,,1\n", ""), {}, {},
       ":18: warning: the desktop folder 'Kit Test' takes its icon from QVFOLD.ICO"},
      {"two entries writing one file", Replaced(sound, "[progman]", "0,R,0,,prog.exe,,,,1\n[progman]"), {}, {},
       ":18: warning: installs C:\\KITTEST\\PROG.EXE, which line 14 installs too"},
      {"disks out of order", Replaced(sound, "[progman]", "0,R,0,,LATE.TXT,,,,1\n[progman]"),
       {{"disk1/LATE.TXT", "late"}}, {},
       ":18: warning: disk 1 is asked for again after disk 2: one more disk change"},
      {"a flag letter that means nothing", Replaced(sound, "0,RI1,", "0,RQI1,"), {}, {},
       ":14: warning: flag 'Q' means nothing"},
      {"a line before the first header", "x\n" + sound, {}, {},
       ":1: warning: line before the first section header is ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Product p;
    p.Lay(c.script);
    // Files go in after Lay(), which would otherwise write the sound ones back over them.
    for (const auto& [name, content] : c.files) p.dir.Write(name, content);
    // remove_all, because one row takes away the whole disk2 directory.
    for (const std::string& name : c.removed) std::filesystem::remove_all(p.dir / name);
    const ProgramResult plain = p.Kit({"check", p.dir / "disk1"});
    EXPECT_EQ(plain.exit, 0) << plain.out << plain.err;
    // Looks for the expected warning among the output, which may hold others: a late entry for
    // disk 1 also costs a disk change, for instance.
    EXPECT_NE(plain.out.find("disk1/VEVEDA2.INF" + c.warning), std::string::npos) << plain.out;
    // Warnings alone leave the exit code at 0; --strict turns them into 1.
    EXPECT_EQ(p.Kit({"check", p.dir / "disk1", "--strict"}).exit, 1);
  }
}

TEST(KitProductCheck, FixSizesRewritesOnlyTheSizeFields) {
  // Three shapes of a wrong size: quoted with a comment behind it, missing together with its
  // commas, and set between blanks before a carriage return.
  const std::string wrong = Replaced(
      Replaced(Replaced(kScript, "Prog,,,1", "Prog,,,\" 400\" ; the program"), "DATA.TXT,,,,3", "DATA.TXT"),
      "EXTRA.DAT,,,,2", "EXTRA.DAT,,,, 7 \r");
  // The quotes go but the comment stays, the missing commas are filled in before the 3, and the
  // blanks and carriage return around the 2 are kept. The middle replacement changes nothing; it
  // only mirrors the one above.
  const std::string right = Replaced(
      Replaced(Replaced(kScript, "Prog,,,1", "Prog,,,1 ; the program"), "DATA.TXT,,,,3", "DATA.TXT,,,,3"),
      "EXTRA.DAT,,,,2", "EXTRA.DAT,,,, 2 \r");
  for (const bool scrambled : {false, true}) {
    SCOPED_TRACE(scrambled ? "scrambled" : "plain");
    Product p;
    // Bytes after a scrambled script's end are no part of it, and stay.
    const std::string tail = "\x1a kept by its maker\r\n";
    p.Lay(scrambled ? ScrambleScript(wrong, 40) + tail : wrong);
    const ProgramResult fixed = p.Kit({"check", p.dir / "disk1", "--fix-sizes"});
    EXPECT_EQ(fixed.exit, 0) << fixed.out << fixed.err;
    EXPECT_NE(fixed.out.find(":14: size set to 1\n"), std::string::npos) << fixed.out;
    const std::string now = ReadHostFile(p.dir / "disk1/VEVEDA2.INF");
    if (scrambled) {
      UnscrambleResult back;
      ASSERT_TRUE(UnscrambleScript(now, back));
      EXPECT_EQ(back.plain, right);
      // back.end is where the scrambled script stops, so the rest must be the tail, byte for byte.
      EXPECT_EQ(now.substr(back.end), tail);
    } else {
      EXPECT_EQ(now, right);
    }
    // A strict check of the rewritten script shows that the sizes written are those the check
    // itself accepts.
    const ProgramResult again = p.Kit({"check", p.dir / "disk1", "--strict"});
    EXPECT_EQ(again.exit, 0) << again.out;
  }
  // A script inside an image is not rewritten.
  Product p;
  // The wrong sizes are laid again, so that there is something to fix in the image.
  p.Lay(wrong);
  ASSERT_EQ(p.Kit({"image", p.dir / "disk1", p.dir / "disk1.img"}).exit, 0);
  EXPECT_EQ(p.Kit({"check", p.dir / "disk1.img", "--fix-sizes"}).exit, 2);
}

TEST(KitProductCheck, RefusesDisksItCannotUse) {
  Product p;
  p.Lay(kScript);
  const std::string disk1 = p.dir / "disk1";
  // Disk 1 is sound and disk 2 lies beside it, so in the --disk rows only the option's value can
  // be at fault. A bad value is refused and not replaced by the sibling. Exit code 2 sets a
  // refusal apart from the 1 of a strict check with warnings.
  const struct {
    std::vector<std::string> args;
    int exit;
  } cases[] = {
      {{"check", disk1, "--disk", "0=" + disk1}, 2},                  // disks count from 1
      {{"check", disk1, "--disk", "3=" + disk1}, 2},                  // the script has two
      {{"check", disk1, "--disk", "x=" + disk1}, 2},
      {{"check", disk1, "--disk", "2"}, 2},
      {{"check", disk1, "--disk", "2=" + (p.dir / "none")}, 2},      // not there
      {{"check", disk1, "--disk", "2=" + (p.dir / "disk1/PROG.EXE")}, 2},  // no image
      {{"check", p.dir / "disk2"}, 2},                                // holds no script
  };
  for (const auto& c : cases) {
    // The last argument is what tells the rows apart.
    SCOPED_TRACE(c.args[c.args.size() - 1]);
    EXPECT_EQ(p.Kit(c.args).exit, c.exit);
  }
}

}  // namespace
}  // namespace varno
