// A session for tests of the phases whose subject is their logic, not the
// real file system: drives A: (where the script is read from), C: and D:
// live in memory (MemoryHost, which notes each access), behind the same
// TestHost as SessionTest's, and the user is a ScriptedUi. Nothing of the
// machine's is reached: no scratch directory is made, and there are no
// host paths, links or user folders.

#ifndef VARNO_TESTS_SUPPORT_MEMORY_SESSION_FIXTURE_H_
#define VARNO_TESTS_SUPPORT_MEMORY_SESSION_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>

#include "script/script_sections.h"
#include "session/session.h"
#include "support/memory_host.h"
#include "support/scripted_ui.h"
#include "support/test_host.h"

namespace varno::testing {

class MemorySessionTest : public ::testing::Test {
 protected:
  MemorySessionTest() : host_(memory_), session_(ui_, host_) {
    memory_.AddDrive('C');  // the first drive added is the default one
    memory_.AddDrive('D');
    memory_.AddDrive('A');
  }

  // Puts the script on drive A: and loads it into the session, as the
  // installer loads its script file.
  bool LoadScript(const std::string& text) {
    memory_.AddFile(kScriptPath, text);
    bool outOfMemory = false;
    return LoadScriptFile(host_, session_.script, kScriptPath, outOfMemory) != nullptr;
  }

  static constexpr const char* kScriptPath = "A:\\VEVEDA2.INF";

  MemoryHost memory_;
  ScriptedUi ui_;
  TestHost host_;
  Session session_;
};

}  // namespace varno::testing

#endif  // VARNO_TESTS_SUPPORT_MEMORY_SESSION_FIXTURE_H_
