// Tests under a real X server: programs run in the background with an
// environment of their own, a private Xvfb (with an Openbox on it when a
// window manager is wanted), and the X utilities (xdotool, xprop,
// xwininfo) run on a display and their answers read. Every process started
// here is ended by its id when its object goes.

#ifndef VARNO_TESTS_SUPPORT_X_DISPLAY_H_
#define VARNO_TESTS_SUPPORT_X_DISPLAY_H_

#include <sys/types.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varno::testing {

// Variables to set (a value) or to remove (none) in a child's environment.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A program started in the background (found on PATH when `argv[0]` has no
// slash), its standard input /dev/null and its output in `outputFile`
// (standard output and error together), or discarded when that is empty.
// `handOn`, when not -1, is a descriptor the child gets as its descriptor 3.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const EnvironmentChanges& changes,
               const std::string& outputFile = {}, int handOn = -1);
  ~ChildProcess();  // kills it (SIGKILL) if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool Running();
  // Its exit status, or -(signal) when a signal ended it; nullopt when it
  // still runs after `limit`.
  std::optional<int> Wait(std::chrono::milliseconds limit);
  // SIGTERM, then SIGKILL if it does not end within a second.
  void Stop();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Runs a program to its end (at most `limit`) and returns its standard
// output; `status` gets its exit status (-1 when it could not be run or
// did not end).
std::string RunTool(const std::vector<std::string>& argv, const EnvironmentChanges& changes,
                    int* status = nullptr,
                    std::chrono::milliseconds limit = std::chrono::seconds(20));

// True when `program` is found on PATH.
bool ToolInstalled(const std::string& program);

// Waits until `done` answers true, looking every 20 ms; false after `limit`.
template <typename Done>
bool WaitUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    struct timespec pause = {0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return true;
}

// Where a window is on the screen (its client area, without the frame a
// window manager puts around it), in X's coordinates: origin top left.
struct XGeometry {
  int x = 0, y = 0, width = 0, height = 0;
  int right() const { return x + width; }
  int bottom() const { return y + height; }
};

// One X display and what the tests ask of it.
class XDisplay {
 public:
  explicit XDisplay(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  // Runs an X utility on this display.
  std::string Tool(std::vector<std::string> argv, int* status = nullptr) const;
  // The windows mapped on it whose WM_CLASS class is `windowClass`.
  std::vector<unsigned long> WindowsOfClass(const std::string& windowClass) const;
  // The one window of that class whose title is `title`; 0 when there is
  // none.
  unsigned long WindowTitled(const std::string& windowClass, const std::string& title) const;
  std::optional<XGeometry> Geometry(unsigned long window) const;
  // A text property (_NET_WM_NAME, WM_CLASS) as xprop shows its value,
  // quoted: "Tallybird", or "varno", "QV-INSTALLER" for a list; empty when
  // unset.
  std::string Property(unsigned long window, const std::string& name) const;
  // The window that holds `window` directly below the root (the window
  // manager's frame, or the window itself when it has none).
  unsigned long TopFrame(unsigned long window) const;
  // The windows inside `window`, with their geometry (absolute).
  std::vector<std::pair<unsigned long, XGeometry>> Children(unsigned long window) const;

 private:
  std::string name_;
};

// A private Xvfb on a display of its own (1024 x 768 unless asked for
// another size, 24 bits), and an Openbox on it when asked: tests that run at
// the same time never see each other's windows or window managers.
class PrivateXServer {
 public:
  // Null with *why set when it cannot be started. `screen` is "WIDTHxHEIGHT".
  static std::unique_ptr<PrivateXServer> Start(bool windowManager, const std::string& scratch,
                                               std::string* why,
                                               const std::string& screen = "1024x768");
  ~PrivateXServer();
  const XDisplay& display() const { return display_; }

 private:
  PrivateXServer(std::unique_ptr<ChildProcess> server, std::string name)
      : server_(std::move(server)), display_(std::move(name)) {}
  std::unique_ptr<ChildProcess> server_;
  std::unique_ptr<ChildProcess> windowManager_;
  XDisplay display_;
};

}  // namespace varno::testing

#endif  // VARNO_TESTS_SUPPORT_X_DISPLAY_H_
