// Cancel in the copy dialog while a large file is being copied.

#include <QTest>

#include "gui_fixture.h"
#include "resources/dialog_ids.h"
#include "transfer/file_copy.h"

namespace varno::testing {
namespace {

// 64 MiB, far more than one copy buffer, so there is time to click while the copy runs. The shift
// is done in 64 bits.
constexpr std::int64_t kBigFile = std::int64_t{64} << 20;

constexpr const char* kScript = R"([setup]
PACKAGENAME,"Big 1.0"
CAPTIONNAME,Big
APPNAME,Big
RELEASESTRING,1.0
COPYRIGHTSTR,"(c) us"
[disks]
1,A:\,"Big Disk"
[directories]
0,C:\BIG
[apps]
0,R,0,,BIG.DAT,,,,65536
0,R,0,,AFTER.DAT,,,,1
)";

TEST_F(GuiInstallTest, CancelDuringALargeFileStopsAtOnce) {
  const fs::path disk = root_ / "disk";
  WriteHostFile(disk / "VEVEDA2.INF", kScript);
  WriteHostFile(disk / "BIG.DAT", "");
  fs::resize_file(disk / "BIG.DAT", kBigFile);  // zeros, without writing them
  WriteHostFile(disk / "AFTER.DAT", "after");

  // Stays -1 if the click never happens, which the check after the run reports.
  std::int64_t atClick = -1;
  const int code = Install(disk, disk, [&](GuiDriver& d) {
    d.OnDialog(DestinationIds::kDialog,
               [&d](Hwnd dialog) { d.Click(dialog, DestinationIds::kContinue); });
    d.OnDialog(ComponentsIds::kDialog,
               [&d](Hwnd dialog) { d.Click(dialog, ComponentsIds::kInstall); });
    d.WhileDialog(CopyProgressIds::kDialog, [&](Hwnd dialog) {
      const std::int64_t done = d.ui().TotalProgressBytes();
      // Waits until a sixteenth, 4 MiB, has been copied, so Cancel falls in the middle of the
      // file. Returning false means looking again at the next tick.
      if (done < kBigFile / 16) return false;
      EXPECT_LT(done, kBigFile) << "the file was copied before Cancel could be clicked";
      atClick = done;
      d.Click(dialog, CopyProgressIds::kCancel);
      return true;
    });
    d.OnBox("Are you sure you want to exit", QMessageBox::Yes);
  });

  EXPECT_EQ(code, 0);
  ASSERT_GE(atClick, 0);
  // The buffer being copied at the click may still be finished, but no further one may start.
  EXPECT_LE(progress_, atClick + static_cast<std::int64_t>(kCopyBufferSize));
  const fs::path big = DriveC() / "BIG/BIG.DAT";
  // A missing or partial file is acceptable, a complete one is not. The existence test comes first
  // because file_size throws on a missing file.
  EXPECT_FALSE(fs::exists(big) && static_cast<std::int64_t>(fs::file_size(big)) == kBigFile);
  EXPECT_FALSE(fs::exists(DriveC() / "BIG/AFTER.DAT"));
}

}  // namespace
}  // namespace varno::testing
