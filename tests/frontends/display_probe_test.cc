/*
 * Checks how display names are read and whether the servers they name answer. Names are first
 * parsed on their own, without any socket. The probe tests then open real listening sockets, both
 * abstract and file based Unix ones and loopback TCP, and ask about them while they are open and
 * after they are closed. The last test combines X11 and Wayland answers into the platform list and
 * the text about displays that do not answer.
 */
#include "frontends/display_probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <string>

#include "support/host_files.h"
#include "support/temp_directory.h"

namespace varno {
namespace {

using Kind = X11Address::Kind;

TEST(X11DisplayName, SaysWhereTheServerListens) {
  struct Case {
    const char* name;
    Kind kind;
    const char* host;
    int display;
  } cases[] = {
      {":0", Kind::kLocal, "", 0},
      {":10.1", Kind::kLocal, "", 10},
      {"unix:3", Kind::kLocal, "", 3},
      {"unix/:3", Kind::kLocal, "", 3},
      {"local/anything:2", Kind::kLocal, "", 2},
      {"localhost:10.0", Kind::kTcp, "localhost", 10},
      {"tcp/:7", Kind::kTcp, "localhost", 7},
      {"inet/example.org:1", Kind::kTcp, "example.org", 1},
      {"inet6/[::1]:2", Kind::kTcp, "::1", 2},
      {"[::1]:2.0", Kind::kTcp, "::1", 2},
      {"192.0.2.7:0", Kind::kTcp, "192.0.2.7", 0},
      // Forms left to the X libraries.
      {"decnet::0", Kind::kUnknown, "", 0},
      {"/tmp/launch-x/org.x:0", Kind::kUnknown, "", 0},
      {"fe80::1:0", Kind::kUnknown, "", 0},
      {"sctp/host:0", Kind::kUnknown, "", 0},
      // No X library can use these.
      {"", Kind::kMalformed, "", 0},
      {"bogus", Kind::kMalformed, "", 0},
      {":", Kind::kMalformed, "", 0},
      {":x", Kind::kMalformed, "", 0},
      {":0.", Kind::kMalformed, "", 0},
      {":0.x", Kind::kMalformed, "", 0},
      {":123456", Kind::kMalformed, "", 0},
      {"host:60000", Kind::kMalformed, "", 0},  // port 66000
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const X11Address a = ParseX11DisplayName(c.name);
    EXPECT_EQ(a.kind, c.kind);
    // For the other kinds, host and display in the table are only fillers and are not compared.
    if (a.kind == Kind::kLocal || a.kind == Kind::kTcp) {
      EXPECT_EQ(a.host, c.host);
      EXPECT_EQ(a.display, c.display);
    }
  }
}

// A listening socket, closed when it goes.
class Listener {
 public:
  Listener() = default;
  ~Listener() { Close(); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Binds to a file path, or to an abstract name, which starts with a zero byte and leaves no
  // file. Returns false if the path does not fit or the socket cannot be set up.
  bool ListenUnix(const std::string& path, bool abstract) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The structure is zeroed above, so skipping one byte is enough to leave the leading zero of
    // an abstract name.
    const std::size_t offset = abstract ? 1 : 0;
    if (path.size() + offset + 1 > sizeof a.sun_path) return false;
    std::memcpy(a.sun_path + offset, path.data(), path.size());
    // The length has to be exact for an abstract name, since every byte in it counts, trailing
    // zeros too. X3000 in /tmp/.X11-unix is 20 characters and gives 1 + 20 bytes after the family.
    // A file path counts its terminator instead of the leading zero.
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                                    path.size() + (abstract ? 0 : 1));
    return Listen(socket(AF_UNIX, SOCK_STREAM, 0), reinterpret_cast<sockaddr*>(&a), length);
  }
  bool ListenTcp(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return Listen(socket(AF_INET, SOCK_STREAM, 0), reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    // Forgetting the descriptor makes a second Close, such as the destructor's, do nothing.
    fd_ = -1;
  }

 private:
  // Takes ownership of fd, even when a later step fails.
  bool Listen(int fd, const sockaddr* address, socklen_t length) {
    // Drops the socket of an earlier try, so one Listener can be used again with another address.
    Close();
    fd_ = fd;
    // Nothing calls accept. A client's connect succeeds once the connection is queued, which is
    // all the probe needs.
    return fd_ >= 0 && bind(fd_, address, length) == 0 && listen(fd_, 4) == 0;
  }
  int fd_ = -1;
};

// A display number whose local X socket (abstract) and TCP port are both
// free, with a listener on each.
int ListenAsXServer(Listener& local, Listener& tcp) {
  std::mt19937 random(std::random_device{}());
  for (int tries = 0; tries < 100; ++tries) {
    // Gives 3000 to 52999, so the TCP port lies between 9000 and 58999: valid, and above the
    // privileged range.
    const int display = 3000 + static_cast<int>(random() % 50000);
    // If only the TCP port is taken, the local socket stays open until the next try replaces it.
    if (local.ListenUnix("/tmp/.X11-unix/X" + std::to_string(display), true) &&
        tcp.ListenTcp(6000 + display)) {
      return display;
    }
  }
  // No pair was free in 100 tries; callers check for a number of at least 0.
  return -1;
}

TEST(DisplayProbe, AnswersAsTheServersListen) {
  Listener local, tcp;
  const int display = ListenAsXServer(local, tcp);
  ASSERT_GE(display, 0);
  const std::string n = std::to_string(display);
  EXPECT_TRUE(X11DisplayAnswers(":" + n));
  EXPECT_TRUE(X11DisplayAnswers(":" + n + ".0"));
  EXPECT_TRUE(X11DisplayAnswers("127.0.0.1:" + n));
  EXPECT_TRUE(X11DisplayAnswers("tcp/127.0.0.1:" + n));
  EXPECT_TRUE(X11DisplayAnswers("decnet::0"));  // unknown forms are the toolkit's
  EXPECT_FALSE(X11DisplayAnswers("bogus"));
  local.Close();
  tcp.Close();
  // The same names as before must now fail, which shows that the listeners gave the earlier
  // answers.
  EXPECT_FALSE(X11DisplayAnswers(":" + n));
  EXPECT_FALSE(X11DisplayAnswers("127.0.0.1:" + n));

  testing::TempDirectory runtime;
  const std::string socketPath = runtime.path() + "/wayland-test";
  Listener wayland;
  ASSERT_TRUE(wayland.ListenUnix(socketPath, false));
  testing::WriteHostFile(runtime.path() + "/not-a-socket", "");
  // A relative name is looked up in the runtime directory, given as the second argument.
  EXPECT_TRUE(WaylandDisplayAnswers("wayland-test", runtime.path()));
  EXPECT_TRUE(WaylandDisplayAnswers(socketPath, ""));  // an absolute name
  EXPECT_FALSE(WaylandDisplayAnswers("wayland-test", ""));  // nowhere to look
  EXPECT_FALSE(WaylandDisplayAnswers("wayland-missing", runtime.path()));
  // The file exists, but it is not a socket, so finding the path is not enough.
  EXPECT_FALSE(WaylandDisplayAnswers("not-a-socket", runtime.path()));
  wayland.Close();  // its file stays, as a dead compositor's does
  EXPECT_FALSE(WaylandDisplayAnswers("wayland-test", runtime.path()));
}

// Platforms are joined by a semicolon with Wayland first. Displays that do not answer are given as
// variable=value, joined by "and", also when another display is live.
TEST(DisplayProbe, NamesThePlatformsToTryAndTheDisplaysThatDoNotAnswer) {
  Listener local, tcp;
  const int display = ListenAsXServer(local, tcp);
  ASSERT_GE(display, 0);
  testing::TempDirectory runtime;
  Listener wayland;
  ASSERT_TRUE(wayland.ListenUnix(runtime.path() + "/wayland-live", false));
  const std::string liveX = ":" + std::to_string(display);
  // The number after the live one, for which no listener is opened.
  const std::string deadX = ":" + std::to_string(display + 1);
  struct Case {
    const char* name;
    std::string qtPlatform, x11, wayland;
    std::string platforms, unreachable;
  } cases[] = {
      {"nothing named", "", "", "", "", ""},
      {"live X", "", liveX, "", "xcb", ""},
      {"dead X", "", deadX, "", "", "DISPLAY=" + deadX},
      {"live Wayland", "", "", "wayland-live", "wayland", ""},
      {"dead Wayland", "", "", "wayland-gone", "", "WAYLAND_DISPLAY=wayland-gone"},
      {"both live", "", liveX, "wayland-live", "wayland;xcb", ""},
      {"dead Wayland, live X", "", liveX, "wayland-gone", "xcb", "WAYLAND_DISPLAY=wayland-gone"},
      {"both dead", "", deadX, "wayland-gone", "",
       "WAYLAND_DISPLAY=wayland-gone and DISPLAY=" + deadX},
      // The user's choice of platform is tried as it is.
      {"QT_QPA_PLATFORM", "offscreen", deadX, "", "offscreen", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DisplayProbe probe =
        ProbeDisplays(DisplayEnvironment{c.qtPlatform, c.x11, c.wayland, runtime.path()});
    EXPECT_EQ(probe.platforms, c.platforms);
    EXPECT_EQ(probe.unreachable, c.unreachable);
  }
}

}  // namespace
}  // namespace varno
