// A session for tests of the phases: drives C: and D: are scratch
// directories (ScratchDrives), the host is the real one behind a TestHost
// (test_host.h), and the user is a ScriptedUi. LoadScript loads a script
// from text the way the installer loads its script file.

#ifndef VARNO_TESTS_SUPPORT_SESSION_FIXTURE_H_
#define VARNO_TESTS_SUPPORT_SESSION_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>

#include "host/posix_host.h"
#include "script/script_sections.h"
#include "session/session.h"
#include "support/host_files.h"
#include "support/scratch_drives.h"
#include "support/scripted_ui.h"
#include "support/test_host.h"

namespace varno::testing {

class SessionTest : public ::testing::Test {
 protected:
  SessionTest() : posix_(scratch_.Drives()), host_(posix_), session_(ui_, host_) {}

  std::string DriveC() const { return scratch_.DriveC(); }
  std::string DriveD() const { return scratch_.DriveD(); }
  // The host path of a drive C: path written with '/' ("PROG/a").
  std::string OnC(const std::string& relative) const { return DriveC() + "/" + relative; }
  // Where LoadScript writes the script, beside the drives.
  std::string SourceDir() const { return scratch_.root() / "source"; }

  // Writes the script to the source directory and loads it into the session.
  bool LoadScript(const std::string& text) {
    WriteHostFile(SourceDir() + "/VEVEDA2.INF", text);
    bool outOfMemory = false;
    return LoadScriptFile(host_, session_.script, SourceDir() + "/VEVEDA2.INF", outOfMemory) !=
           nullptr;
  }

  ScratchDrives scratch_;
  ScriptedUi ui_;
  PosixHost posix_;
  TestHost host_;
  Session session_;
};

}  // namespace varno::testing

#endif  // VARNO_TESTS_SUPPORT_SESSION_FIXTURE_H_
