/*
 * Finds out which Qt platforms are worth starting by opening, and soon closing, plain socket
 * connections to the displays the environment names. DisplayEnvironmentOfProcess takes a snapshot
 * of the variables, and ProbeDisplays turns it into a list of platforms and a list of displays
 * that failed. An X name is first parsed into an address, whose kind picks the unix or the TCP
 * connection; a Wayland name leads straight to a unix socket path. The functions keep no state
 * between calls, and a failure comes back as false or as a kind.
 */
#include "frontends/display_probe.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace varno {
namespace {

constexpr int kX11TcpPortBase = 6000;
constexpr int kLastTcpPort = 65535;
// A remote display that drops our packets is given this long, in all.
constexpr std::chrono::milliseconds kTcpPatience{2000};

// An unset variable and one set to nothing look the same to the callers, which test only for
// empty.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// Closes the socket it holds, whichever way the probe ends.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    // A failed socket() leaves -1 here, which must not reach close().
    if (fd_ >= 0) close(fd_);
  }
  // A copy would close the same descriptor twice, the second time perhaps after its number has
  // gone to another file.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// True when a server accepts a connection on the unix socket `path`, in the
// abstract name space (Linux) when `abstract`.
bool UnixSocketAnswers(std::string_view path, bool abstract) {
  // The zeroed address supplies both the leading zero byte that marks an abstract name and the
  // zero that ends a filesystem path.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t offset = abstract ? 1 : 0;
  // A filesystem path needs its terminating zero; an abstract name does not.
  const std::size_t room = sizeof address.sun_path - offset - (abstract ? 0 : 1);
  // With Linux's 108-byte sun_path both forms have room for 107 bytes, one being kept for the
  // leading or the terminating zero. A longer path counts as not answering rather than being cut
  // to some other name.
  if (path.empty() || path.size() > room) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  // An abstract name is exactly the bytes that the length covers, so counting a trailing zero
  // would name a different socket. For /tmp/.X11-unix/X0 (17 bytes), after Linux's 2-byte family
  // field, that is 2 + 1 + 17 = 20 abstract and 2 + 17 + 1 = 20 as a path.
  const socklen_t length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() +
                             (abstract ? 0 : 1));
  Socket s(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (s.fd() < 0) return false;
  int result;
  do {
    result = connect(s.fd(), reinterpret_cast<const sockaddr*>(&address), length);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

// Waits for a connection in progress on `fd` until `deadline`.
bool ConnectionCompletes(int fd, std::chrono::steady_clock::time_point deadline) {
  while (true) {
    // Worked out afresh on each pass, so that a poll cut short by a signal does not start the
    // whole wait again.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Less than a millisecond truncates to 0 and ends the wait; a negative timeout would make poll
    // wait without limit.
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    int error = 0;
    socklen_t size = sizeof error;
    // Being writable says only that the attempt has ended, a refused one included; SO_ERROR says
    // how, with 0 for a connection made.
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
}

// True when a server accepts a TCP connection on `host` at `port`, at any
// of the host's addresses.
bool TcpPortAnswers(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  // One deadline serves all the addresses: if the first uses 1500 ms, the others share the
  // remaining 500. Once it has passed, a later address counts only if its connect succeeds at
  // once.
  const auto deadline = std::chrono::steady_clock::now() + kTcpPatience;
  bool answered = false;
  for (addrinfo* a = found; a != nullptr && !answered; a = a->ai_next) {
    // Non-blocking, so that the wait is bounded by the deadline and not by the system's own
    // connection timeout.
    Socket s(socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
    if (s.fd() < 0) continue;
    if (connect(s.fd(), a->ai_addr, a->ai_addrlen) == 0) {
      answered = true;
    } else if (errno == EINPROGRESS || errno == EINTR) {
      answered = ConnectionCompletes(s.fd(), deadline);
    }
  }
  freeaddrinfo(found);
  return answered;
}

// Reads the decimal number that makes up all of `text` (at most 5 digits).
bool ReadNumber(std::string_view text, int* value) {
  // Five digits keep the value at 99999 or less, so the arithmetic below cannot overflow. On
  // failure *value keeps what it had.
  if (text.empty() || text.size() > 5) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

}  // namespace

// Starts with a malformed address and returns it as soon as a step fails, so callers must look at
// kind first: display may be filled in already. For "tcp/[::1]:2.1" the last colon gives display
// 2, screen 1 is checked and dropped, the slash splits off tcp, and the brackets come off to leave
// host ::1, hence port 6002.
X11Address ParseX11DisplayName(std::string_view name) {
  X11Address address;
  if (name.empty()) return address;
  // A path to the server's socket, as some systems' X libraries take it.
  if (name.front() == '/') {
    address.kind = X11Address::Kind::kUnknown;
    return address;
  }
  // The last colon, because an IPv6 host has colons of its own.
  const std::size_t colon = name.rfind(':');
  if (colon == std::string_view::npos) return address;
  if (colon > 0 && name[colon - 1] == ':') {  // host::display is DECnet
    address.kind = X11Address::Kind::kUnknown;
    return address;
  }
  std::string_view number = name.substr(colon + 1);
  if (std::size_t dot = number.find('.'); dot != std::string_view::npos) {
    int screen = 0;
    if (!ReadNumber(number.substr(dot + 1), &screen)) return address;
    number = number.substr(0, dot);
  }
  if (!ReadNumber(number, &address.display)) return address;

  std::string_view before = name.substr(0, colon);
  std::string_view protocol;
  if (std::size_t slash = before.find('/'); slash != std::string_view::npos) {
    protocol = before.substr(0, slash);
    before = before.substr(slash + 1);
  }
  std::string_view host = before;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);  // an IPv6 address
  } else if (host.find(':') != std::string_view::npos) {
    address.kind = X11Address::Kind::kUnknown;
    return address;
  }

  if (protocol == "unix" || protocol == "local" ||
      (protocol.empty() && (host.empty() || host == "unix"))) {
    address.kind = X11Address::Kind::kLocal;
    return address;
  }
  if (protocol.empty() || protocol == "tcp" || protocol == "inet" || protocol == "inet6") {
    // Display 59535 is the highest that fits, at port 65535.
    if (kX11TcpPortBase + address.display > kLastTcpPort) return address;
    address.kind = X11Address::Kind::kTcp;
    address.host = host.empty() ? std::string("localhost") : std::string(host);
    return address;
  }
  address.kind = X11Address::Kind::kUnknown;
  return address;
}

bool X11DisplayAnswers(std::string_view name) {
  const X11Address address = ParseX11DisplayName(name);
  switch (address.kind) {
    case X11Address::Kind::kLocal: {
      // Built from the parsed number and not from the text, so ":07" leads to X7.
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(address.display);
      return UnixSocketAnswers(path, true) || UnixSocketAnswers(path, false);
    }
    case X11Address::Kind::kTcp:
      return TcpPortAnswers(address.host, kX11TcpPortBase + address.display);
    case X11Address::Kind::kUnknown:
      return true;
    case X11Address::Kind::kMalformed:
      return false;
  }
  return false;
}

bool WaylandDisplayAnswers(std::string_view name, std::string_view runtimeDirectory) {
  if (name.empty()) return false;
  if (name.front() == '/') return UnixSocketAnswers(name, false);
  if (runtimeDirectory.empty()) return false;
  std::string path(runtimeDirectory);
  if (path.back() != '/') path += '/';
  path += name;
  return UnixSocketAnswers(path, false);
}

DisplayEnvironment DisplayEnvironmentOfProcess() {
  DisplayEnvironment environment;
  environment.qtPlatform = Variable("QT_QPA_PLATFORM");
  environment.x11Display = Variable("DISPLAY");
  environment.waylandDisplay = Variable("WAYLAND_DISPLAY");
  environment.runtimeDirectory = Variable("XDG_RUNTIME_DIR");
  return environment;
}

// With QT_QPA_PLATFORM set nothing is connected to and unreachable stays empty. Otherwise each
// named display lands in one of the two lists: if wayland-0 is dead and :0 answers, platforms is
// "xcb" and unreachable is "WAYLAND_DISPLAY=wayland-0". Both lists empty means that no display was
// named.
DisplayProbe ProbeDisplays(const DisplayEnvironment& environment) {
  DisplayProbe probe;
  if (!environment.qtPlatform.empty()) {
    probe.platforms = environment.qtPlatform;
    return probe;
  }
  auto add = [](std::string& list, std::string_view item, std::string_view separator) {
    if (!list.empty()) list += separator;
    list += item;
  };
  // Qt 6 tries Wayland first when WAYLAND_DISPLAY is set, then X11.
  if (!environment.waylandDisplay.empty()) {
    if (WaylandDisplayAnswers(environment.waylandDisplay, environment.runtimeDirectory)) {
      add(probe.platforms, "wayland", ";");
    } else {
      add(probe.unreachable, "WAYLAND_DISPLAY=" + environment.waylandDisplay, " and ");
    }
  }
  if (!environment.x11Display.empty()) {
    if (X11DisplayAnswers(environment.x11Display)) {
      add(probe.platforms, "xcb", ";");
    } else {
      add(probe.unreachable, "DISPLAY=" + environment.x11Display, " and ");
    }
  }
  return probe;
}

}  // namespace varno
