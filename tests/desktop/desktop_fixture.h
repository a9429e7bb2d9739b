// What the desktop tests share: a user whose home and XDG directories are
// fresh temporary directories (nothing of the real user's is touched), drives
// C: and D: mapped below it, the scripted front end, and a script loaded
// from text.

#ifndef VARNO_TESTS_DESKTOP_DESKTOP_FIXTURE_H_
#define VARNO_TESTS_DESKTOP_DESKTOP_FIXTURE_H_

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/drive_map.h"
#include "host/posix_host.h"
#include "script/script_model.h"
#include "script/script_reader.h"
#include "script/script_sections.h"
#include "session/session.h"
#include "support/host_files.h"
#include "support/scripted_ui.h"
#include "support/temp_directory.h"
#include "support/user_directories.h"

namespace varno {

using testing::ReadHostFile;
using testing::WriteHostFile;

class DesktopTest : public ::testing::Test {
 protected:
  DesktopTest()
      : root_(MakeRoot(scratch_)),
        user_(root_),
        host_(Drives(root_)),
        session_(ui_, host_) {
    ui_.whenNothingLeft = testing::ScriptedUi::WhenNothingLeft::kCancel;
  }

  // Loads a script from text; the destination becomes `destination`.
  void Load(const std::string& script, const std::string& destination = "D:\\PROG") {
    auto model = std::make_unique<ScriptModel>();
    MemoryByteSource source(script);
    ASSERT_EQ(ParseScript(source, *model), 1) << "the fixture script is not accepted";
    model->SetDestinationDirectory(destination);
    session_.script = std::move(model);
  }

  std::string DriveC() const { return root_ + "/c"; }
  std::string DriveD() const { return root_ + "/d"; }
  std::string Home() const { return user_.home(); }
  std::string Root() const { return root_; }

  // Boxes take their default; a waiting dialog with nothing queued is
  // cancelled.
  testing::ScriptedUi ui_;

 private:
  static std::string MakeRoot(const testing::TempDirectory& scratch) {
    scratch.Subdirectory("c");
    scratch.Subdirectory("d");
    return scratch.path();
  }
  static DriveMap Drives(const std::string& root) {
    DriveMap drives;
    drives.Set(3, root + "/c");
    drives.Set(4, root + "/d");
    return drives;
  }

  testing::TempDirectory scratch_;
  std::string root_;
  testing::ScopedUserDirectories user_;

 protected:
  PosixHost host_;
  Session session_;
};

// The [setup] lines every fixture script needs.
inline constexpr const char* kSetupLines =
    "[setup]\n"
    "PACKAGENAME,\"Sample Package\"\n"
    "CAPTIONNAME,Caption\n"
    "APPNAME,\"Sample App\"\n"
    "RELEASESTRING,\"1.2\"\n"
    "COPYRIGHTSTR,\"(c) Us\"\n"
    "[disks]\n"
    "1,A:\\,\"Disk 1\"\n";

}  // namespace varno

#endif  // VARNO_TESTS_DESKTOP_DESKTOP_FIXTURE_H_
