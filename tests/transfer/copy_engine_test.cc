// The copy engine with no window system at all: everything it has to say,
// a failure included, reaches its observer, and a cancelled copy says
// nothing of the failure it causes.

#include "transfer/copy_engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "codec/compressed_format.h"
#include "host/drive_map.h"
#include "host/posix_host.h"
#include "script/script_model.h"
#include "script/script_sections.h"
#include "support/host_files.h"
#include "support/temp_directory.h"
#include "transfer/copy_observer.h"

namespace varno {
namespace {

// Notes every report and question as one line.
class NotingObserver : public CopyObserver {
 public:
  std::vector<std::string> notes;

  void ShowComment(int group) override { notes.push_back("comment " + std::to_string(group)); }
  void CopyFailed(CopyFailure failure) override {
    notes.push_back(failure == CopyFailure::kNotCopied    ? "failed: not copied"
                    : failure == CopyFailure::kNoWorkArea ? "failed: no work area"
                                                          : "failed: damaged");
  }
  bool AskForDisk(int, std::string_view lookedFor) override {
    notes.push_back("ask for disk: " + std::string(lookedFor));
    return false;
  }
};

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
    testing::TempDirectory dir;
    dir.Write("disk/VEVEDA2.INF", kScript);
    dir.Write("disk/GOOD.TXT", "good");
    dir.Write("disk/BAD.DA$", damaged);
    dir.Subdirectory("c");
    DriveMap drives;
    drives.Set(1, dir / "disk");
    drives.Set(3, dir / "c");
    PosixHost host(drives);
    std::unique_ptr<ScriptModel> script;
    bool outOfMemory = false;
    ASSERT_NE(LoadScriptFile(host, script, dir / "disk/VEVEDA2.INF", outOfMemory), nullptr);
    script->SetDestinationDirectory("C:\\APP");

    NotingObserver observer;
    CopyState state;
    state.cancelled = c.cancelled;
    const std::string source, start, home = "C:";
    CopyEngine engine(host, *script, observer, state, CopyPlaces{source, start, home});
    EXPECT_EQ(engine.CopyEntry(c.entry), c.result);
    EXPECT_EQ(observer.notes, c.notes);
    EXPECT_EQ(std::filesystem::exists(dir / "c/APP/GOOD.TXT"), c.result == 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "c/APP/BAD.DAT"));
  }
}

}  // namespace
}  // namespace varno
