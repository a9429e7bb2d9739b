// Whether the window systems that the environment names answer, found out
// without the toolkit: varno links no X, Wayland or Qt library, and Qt ends
// the process when it cannot open the display it was sent to (the usual
// case over ssh: a DISPLAY left behind by a session that is gone).
//
// An X display name is [protocol/][host]:display[.screen], as the X11
// protocol's display naming has it: with no host (or the host "unix", or
// the protocol "unix" or "local") the server listens on the local socket
// /tmp/.X11-unix/X<display>, tried first in the abstract name space as the
// X libraries do; with a host (or the protocol "tcp", "inet" or "inet6") on
// TCP port 6000 + display of that host. A Wayland display is a socket in
// XDG_RUNTIME_DIR named by WAYLAND_DISPLAY (or the absolute path it names).
// A server that answers is only listened for: whether it lets varno in is
// the toolkit's to find out.

#ifndef VARNO_FRONTENDS_DISPLAY_PROBE_H_
#define VARNO_FRONTENDS_DISPLAY_PROBE_H_

#include <string>
#include <string_view>

namespace varno {

// Where an X display name says the server listens.
struct X11Address {
  enum class Kind {
    kLocal,      // the local socket of `display`
    kTcp,        // `host`, port 6000 + `display`
    kUnknown,    // a form the probe does not know (a socket path, DECnet):
                 // left to the toolkit
    kMalformed,  // no display number: no X library can use it
  };
  Kind kind = Kind::kMalformed;
  std::string host;
  int display = 0;
};
X11Address ParseX11DisplayName(std::string_view name);

// True when something listens where `name` says; a name of an unknown form
// counts as answering.
bool X11DisplayAnswers(std::string_view name);
// True when something listens on the Wayland socket `name` (relative to
// `runtimeDirectory` unless it is absolute).
bool WaylandDisplayAnswers(std::string_view name, std::string_view runtimeDirectory);

// The variables the probe reads; empty when unset.
struct DisplayEnvironment {
  std::string qtPlatform;        // QT_QPA_PLATFORM
  std::string x11Display;        // DISPLAY
  std::string waylandDisplay;    // WAYLAND_DISPLAY
  std::string runtimeDirectory;  // XDG_RUNTIME_DIR
};
DisplayEnvironment DisplayEnvironmentOfProcess();

struct DisplayProbe {
  // The Qt platforms to try, in Qt's order, separated by ';' as
  // QT_QPA_PLATFORM separates them: the one QT_QPA_PLATFORM names (it is
  // the user's to choose), else "wayland" and "xcb" for the displays that
  // answer. Empty when none does.
  std::string platforms;
  // The displays named that do not answer, for messages
  // ("DISPLAY=:55"); empty when every one named answers.
  std::string unreachable;
};
DisplayProbe ProbeDisplays(const DisplayEnvironment& environment);

}  // namespace varno

#endif  // VARNO_FRONTENDS_DISPLAY_PROBE_H_
