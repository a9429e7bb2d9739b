// What the desktop tests share: a session with scripts loaded from text, a
// waiting dialog with nothing queued cancelled (as the user who closes
// it), and the [setup] lines every script of theirs needs. DesktopTest
// keeps its drives in memory; DesktopOnDiskTest has the real host over
// scratch drives, for the tests whose subject is the real file system
// (links).

#ifndef VARNO_TESTS_DESKTOP_DESKTOP_FIXTURE_H_
#define VARNO_TESTS_DESKTOP_DESKTOP_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/script_model.h"
#include "script/script_reader.h"
#include "support/memory_session_fixture.h"
#include "support/session_fixture.h"

namespace varno::testing {

template <typename SessionFixture>
class DesktopTestOn : public SessionFixture {
 protected:
  DesktopTestOn() { this->ui_.whenNothingLeft = ScriptedUi::WhenNothingLeft::kCancel; }

  // Loads a script from text; the destination becomes `destination`.
  void Load(const std::string& script, const std::string& destination = "D:\\PROG") {
    auto model = std::make_unique<ScriptModel>();
    MemoryByteSource source(script);
    ASSERT_EQ(ParseScript(source, *model), 1) << "the fixture script is not accepted";
    model->SetDestinationDirectory(destination);
    this->session_.script = std::move(model);
  }
};

using DesktopTest = DesktopTestOn<MemorySessionTest>;
using DesktopOnDiskTest = DesktopTestOn<SessionTest>;

inline constexpr const char* kSetupLines =
    "[setup]\n"
    "PACKAGENAME,\"Sample Package\"\n"
    "CAPTIONNAME,Caption\n"
    "APPNAME,\"Sample App\"\n"
    "RELEASESTRING,\"1.2\"\n"
    "COPYRIGHTSTR,\"(c) Us\"\n"
    "[disks]\n"
    "1,A:\\,\"Disk 1\"\n";

}  // namespace varno::testing

#endif  // VARNO_TESTS_DESKTOP_DESKTOP_FIXTURE_H_
