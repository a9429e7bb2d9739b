// The copy engine with no window system and no file system at all:
// everything it has to say, a failure included, reaches its observer, and a
// cancelled copy says nothing of the failure it causes.

#include "transfer/copy_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "codec/compressed_format.h"
#include "script/script_model.h"
#include "script/script_sections.h"
#include "support/memory_host.h"
#include "transfer/copy_observer.h"

namespace varno {
namespace {

// Notes every report and question as one line.
class NotingObserver : public CopyObserver {
 public:
  // Kept in order of arrival, so a test can check the sequence of the reports as well as their
  // content.
  std::vector<std::string> notes;

  void ShowComment(int group) override { notes.push_back("comment " + std::to_string(group)); }
  void CopyFailed(CopyFailure failure) override {
    // Any failure other than the first two kinds is noted as damaged, so a new kind would need its
    // own branch here.
    notes.push_back(failure == CopyFailure::kNotCopied    ? "failed: not copied"
                    : failure == CopyFailure::kNoWorkArea ? "failed: no work area"
                                                          : "failed: damaged");
  }
  bool AskForDisk(int, std::string_view lookedFor) override {
    notes.push_back("ask for disk: " + std::string(lookedFor));
    // Declines the request, which ends the third entry with result 0 after a single question and
    // no failure note.
    return false;
  }
};

// Entries are numbered from 0 in the order of [apps]: W2 in the first asks for comment group 2, C
// marks the second as compressed, and GONE.TXT is put on no drive.
constexpr const char* kScript = R"([setup]
PACKAGENAME,"Engine Setup"
CAPTIONNAME,Engine
APPNAME,Engine
RELEASESTRING,1.0
COPYRIGHTSTR,"(c) the makers"
[disks]
1,A:\,"Disk 1"
[directories]
0,C:\APP
[apps]
0,RW2,0,,GOOD.TXT,,,,1
0,RC,0,,BAD.DAT,,,,1
0,R,0,,GONE.TXT,,,,1
)";

TEST(CopyEngine, ReportsOnlyThroughItsObserver) {
  // The genuine header gets the file taken for a compressed one; the four bytes after it do not
  // expand, so the failure comes from the data.
  const std::string damaged =
      std::string(kCompressedHeader.begin(), kCompressedHeader.end()) + "\xFF\xFF\xFF\xFF";
  struct Case {
    const char* name;
    int entry;
    bool cancelled;
    int result;
    std::vector<std::string> notes;
  } const cases[] = {
      {"the comment group goes first", 0, false, 1, {"comment 2"}},
      {"a damaged file, then the end of the copy", 1, false, 0,
       {"failed: damaged", "failed: not copied"}},
      {"a cancelled copy says nothing of its failure", 1, true, 0, {}},
      {"a missing source asks for its disk", 2, false, 0, {"ask for disk: A:\\GONE.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemoryHost host;
    host.AddDrive('A');
    host.AddDrive('C');
    host.AddFile("A:\\VEVEDA2.INF", kScript);
    host.AddFile("A:\\GOOD.TXT", "good");
    // The compressed source ends in $ where the script says BAD.DAT; under the script's name the
    // file would not exist on A:.
    host.AddFile("A:\\BAD.DA$", damaged);
    std::unique_ptr<ScriptModel> script;
    bool outOfMemory = false;
    ASSERT_NE(LoadScriptFile(host, script, "A:\\VEVEDA2.INF", outOfMemory), nullptr);
    script->SetDestinationDirectory("C:\\APP");

    NotingObserver observer;
    CopyState state;
    // Set before the engine runs: the same damaged entry still returns 0, but leaves no notes.
    state.cancelled = c.cancelled;
    const std::string source, start, home = "C:";
    CopyEngine engine(host, *script, observer, state, CopyPlaces{source, start, home});
    EXPECT_EQ(engine.CopyEntry(c.entry), c.result);
    EXPECT_EQ(observer.notes, c.notes);
    // Only entry 0 succeeds, so result 1 also means that GOOD.TXT was installed.
    EXPECT_EQ(host.Contents("C:\\APP\\GOOD.TXT") != nullptr, c.result == 1);
    EXPECT_FALSE(host.Exists("C:\\APP\\BAD.DAT"));
    // Nothing is left under a temporary name, whatever the outcome.
    for (const std::string& access : host.accesses) {
      // "create " is seven characters long and must start the record, so substr(7) is the path
      // that was created.
      if (access.rfind("create ", 0) == 0 && access.find("~TMP") != std::string::npos) {
        EXPECT_FALSE(host.Exists(access.substr(7))) << access;
      }
    }
  }
}

}  // namespace
}  // namespace varno
