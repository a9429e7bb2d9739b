/*
 * Plays a scripted user through MiniInstaller with recording on, then feeds the written response
 * file to SilentFrontEnd and expects the same outcome string. ScriptedUi is loaded beforehand with
 * dialog handlers, box answers and a poll hook, and RecordingFile takes down what they do. The
 * exact text of the file is checked in between, so a change of format fails here even if replay
 * still works. A second test covers a file that cannot be created.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "frontends/silent/silent_front_end.h"
#include "resources/dialog_ids.h"
#include "resources/string_ids.h"
#include "shell/recording_file.h"
#include "support/host_files.h"
#include "support/mini_installer.h"
#include "support/scripted_ui.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

TEST(RecordReplay, ASilentReplayOfARecordingEndsTheSame) {
  // A user who retries the destination, drops a line, and cancels the copy
  // twice: the first time changing their mind, the second time for good.
  const testing::TempDirectory dir;
  const std::string path = dir / "recorded.rsp";
  std::string recorded;
  std::vector<std::uint16_t> recordedBoxes;
  {
    // Declared before ui and so destroyed after it, which keeps the recording alive as long as ui
    // may write to it. Both are gone before the file is read back.
    std::unique_ptr<RecordingFile> recording;
    const Problem started = RecordingFile::Open(path, &recording);
    ASSERT_TRUE(started.ok()) << started.message();
    testing::ScriptedUi ui;
    ui.StartRecording(*recording);
    ui.OnAnyDialog([&](testing::ScriptedUi&, Hwnd d) {
      ui.UserSetText(ui.ControlOf(d, DestinationIds::kPathField), "E:\\X");
      ui.UserPress(d, DestinationIds::kContinue);
    });
    ui.OnAnyDialog([&](testing::ScriptedUi&, Hwnd d) {
      ui.UserSetText(ui.ControlOf(d, DestinationIds::kPathField), "C:\\FIRST");
      ui.UserSetText(ui.ControlOf(d, DestinationIds::kPathField),
                     "C:\\MY APP");  // only the last text counts
      ui.UserPress(d, DestinationIds::kContinue);
    });
    ui.OnAnyDialog([&](testing::ScriptedUi&, Hwnd d) {
      // Item 1 counts from 0, so the second line goes: the file says "deselect 100 2" and the
      // outcome lines=1,3.
      ui.UserToggleItem(ui.ControlOf(d, ComponentsIds::kList), 1);
      ui.UserPress(d, ComponentsIds::kInstall);
    });
    int cancels = 0;
    ui.onPoll = [&] {
      Hwnd d = ui.ActiveDialog();
      if (!d || ui.Find(d)->id != CopyProgressIds::kDialog) return;
      std::int64_t done = ui.Find(d)->progressBytes;
      // The counter gives each threshold one cancel; without it, later polls past 4000 bytes would
      // cancel again.
      if ((cancels == 0 && done >= 4000) || (cancels == 1 && done >= 7000)) {
        ++cancels;
        ui.UserCancel(d);
      }
    };
    // Taken in order: OK for the refused E:\X, No for the cancel at 4000 bytes, Yes for the one at
    // 7000, hence copied=7000.
    for (int answer : {MBID_OK, MBID_NO, MBID_YES}) ui.AnswerAnyBox(answer);
    recorded = MiniInstaller(ui).Run();
    recordedBoxes = ui.BoxIds();
  }
  EXPECT_EQ(recorded, "dest=C:\\MY APP lines=1,3 copied=7000 result=0");
  EXPECT_EQ(testing::ReadHostFile(path),
            "# varno response file, recorded; replay with --frontend silent --response FILE\n"
            "dialog 200\n  type 100 \"E:\\X\"\n  press 1\n"
            "box 22 ok\n"
            "dialog 200\n  type 100 \"C:\\MY APP\"\n  press 1\n"
            "dialog 700\n  deselect 100 2\n  press 1\n"
            "dialog 800\n  press 2 after 4000 bytes\n"
            "box 18 no\n"
            "dialog 800\n  press 2 after 7000 bytes\n"
            "box 18 yes\n");

  SilentFrontEnd::Options options;
  std::string error;
  const Problem read = LoadResponses(path, &options.responses);
  ASSERT_TRUE(read.ok()) << read.message();
  std::ostringstream err;
  options.err = &err;
  SilentFrontEnd silent(std::move(options));
  EXPECT_EQ(MiniInstaller(silent).Run(), recorded);
  EXPECT_EQ(err.str(),
            "Error !: Please enter a valid directory name.\n"
            "Installation: Leave?\nInstallation: Leave?\n");
  // An answer left over would mean the replay skipped a step of the recording.
  EXPECT_TRUE(silent.UnusedAnswers().empty());
  EXPECT_EQ(recordedBoxes, (std::vector<std::uint16_t>{kStringInvalidName, kStringExitNeutral,
                                                       kStringExitNeutral}));
}

TEST(RecordReplay, RecordingCannotStartWithoutItsFile) {
  std::unique_ptr<RecordingFile> recording;
  const Problem started = RecordingFile::Open("/nonexistent-dir/x.rsp", &recording);
  EXPECT_FALSE(started.ok());
  EXPECT_EQ(started.message(), "/nonexistent-dir/x.rsp: No such file or directory");
  EXPECT_EQ(recording, nullptr);
}

}  // namespace
}  // namespace varno
