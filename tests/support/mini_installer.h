// A tiny installer for front-end tests: a destination dialog that refuses
// texts not starting with "C:\" (box 22) and asks before leaving (box 18),
// a components list, and a copy dialog that works in ten steps of 1000
// bytes, pumping after each, with a progress bar and a Cancel that asks.
// Run() returns what happened, so two runs can be compared.

#ifndef VARNO_TESTS_SUPPORT_MINI_INSTALLER_H_
#define VARNO_TESTS_SUPPORT_MINI_INSTALLER_H_

#include <functional>
#include <string>

#include "window/window_system.h"

namespace varno {

class MiniInstaller {
 public:
  // `stall`: the copy stops after 3000 bytes and keeps pumping for up to
  // ten seconds, so that a test can cancel it while it works.
  explicit MiniInstaller(WindowSystem& ws, bool stall = false) : ws_(ws), stall_(stall) {}
  // Asked after every pump of the copy, as the real copy asks whether a
  // signal has stopped it: true ends the copy dialog with 0.
  void SetStopCheck(std::function<bool()> stopped) { stopped_ = std::move(stopped); }
  // "dest=... lines=... copied=N result=R".
  std::string Run();

 private:
  WindowSystem& ws_;
  bool stall_;
  std::function<bool()> stopped_;
};

}  // namespace varno

#endif  // VARNO_TESTS_SUPPORT_MINI_INSTALLER_H_
