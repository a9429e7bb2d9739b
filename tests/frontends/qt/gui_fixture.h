// A whole installer run in the Qt front end on the offscreen platform: the
// disks of a product mapped as drives A: and B:, a scratch drive C:, a
// scratch home for the desktop entries, and a driver that plays the user.

#ifndef VARNO_TESTS_FRONTENDS_QT_GUI_FIXTURE_H_
#define VARNO_TESTS_FRONTENDS_QT_GUI_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "frontends/qt/qt_front_end.h"
#include "gui_driver.h"
#include "host/drive_map.h"
#include "host/fault_injection_host.h"
#include "host/posix_host.h"
#include "session/session.h"
#include "shell/program.h"
#include "shell/recording_file.h"
#include "support/host_files.h"
#include "support/temp_directory.h"
#include "support/user_directories.h"

namespace varno::testing {

namespace fs = std::filesystem;

// Starts nothing: the program a finished installation would start is
// only noted.
class NoStartHost : public FaultInjectionHost {
 public:
  using FaultInjectionHost::FaultInjectionHost;
  HostError StartProgram(std::string_view path, std::string_view parameters) override {
    started = std::string(path) + " " + std::string(parameters);
    return HostError::kNone;
  }
  std::string started;
};

class GuiInstallTest : public ::testing::Test {
 protected:
  GuiInstallTest() : root_(scratch_.path()), user_(scratch_.path()) {
    fs::create_directories(DriveC());
  }
  fs::path DriveC() const { return root_ / "drive_c"; }

  // Runs the installer from drive A: (`disk1`), with `disk2` as drive B:;
  // returns its exit code.
  // `answers`: what the command line would answer (--destination, ...).
  int Install(const fs::path& disk1, const fs::path& disk2,
              const std::function<void(GuiDriver&)>& steps, const std::string& record = {},
              const GivenAnswers& answers = {}) {
    DriveMap drives;
    drives.Set(1, disk1.string());
    drives.Set(2, disk2.string());
    drives.Set(3, DriveC().string());
    PosixHost posix(drives);
    NoStartHost host(posix);
    ui_ = std::make_unique<QtFrontEnd>();
    if (!record.empty()) {
      const Problem opened = RecordingFile::Open(record, &recording_);
      EXPECT_TRUE(opened.ok()) << opened.message();
      if (recording_) ui_->StartRecording(*recording_);
    }
    driver_ = std::make_unique<GuiDriver>(*ui_);
    steps(*driver_);
    // A step that leaves the installer waiting would hang the test: give
    // up after a minute, which winds the installation down.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [this] {
      ADD_FAILURE() << "the installation did not end; in front: " << Describe();
      ui_->Stop("the test gave up waiting");
    });
    watchdog.start(60000);
    Session session(*ui_, host);
    session.answers = answers;
    SetSourceDirectory(session, "A:");
    const int code = RunInstaller(session);
    started_ = host.started;
    progress_ = ui_->TotalProgressBytes();
    driver_.reset();
    ui_.reset();
    return code;
  }

  std::string Describe() const {
    std::string seen;
    for (const std::string& s : driver_->seen()) seen += s + "; ";
    return seen;
  }

  TempDirectory scratch_;
  const fs::path root_;
  ScopedUserDirectories user_;
  std::unique_ptr<RecordingFile> recording_;  // outlives the front end writing to it
  std::unique_ptr<QtFrontEnd> ui_;
  std::unique_ptr<GuiDriver> driver_;
  std::string started_;
  std::int64_t progress_ = 0;  // bytes the copy reported
};

}  // namespace varno::testing

#endif  // VARNO_TESTS_FRONTENDS_QT_GUI_FIXTURE_H_
