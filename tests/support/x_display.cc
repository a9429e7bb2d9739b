/*
 * Starts programs with posix_spawnp and turns the text printed by the X utilities into window ids,
 * geometry and property values. A ChildProcess stays in the background and is polled through
 * Running, while RunTool blocks, collects standard output and reaps its child before it returns.
 * Each XDisplay query runs its tool afresh, so no window state is cached between calls.
 * PrivateXServer::Start joins the two: it spawns the server, learns the display number over a
 * pipe, and only then starts the window manager on that display.
 */
#include "support/x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace varno::testing {
namespace {

// The environment of this process with `changes` applied.
std::vector<std::string> ChangedEnvironment(const EnvironmentChanges& changes) {
  std::vector<std::string> result;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool changed = false;
    // A variable named in the changes is left out here whether it is to be set or removed. The
    // loop below appends just those with a value, so a replaced variable does not appear twice.
    for (const auto& [n, value] : changes) changed = changed || n == name;
    if (!changed) result.push_back(entry);
  }
  for (const auto& [name, value] : changes) {
    if (value) result.push_back(name + "=" + *value);
  }
  return result;
}

// The pointers lead into the strings' own buffers, so `texts` must outlive the result and stay
// unmodified. The closing null marks the end of the array for posix_spawnp.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads a line from `fd` within `limit`.
std::optional<std::string> ReadLine(int fd, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string line;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check, which decides whether to
    // give up.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char c;
    // Reading one byte at a time leaves whatever follows the newline in the descriptor.
    const ssize_t n = read(fd, &c, 1);
    // A writer that closes before its newline gives nullopt, even when part of a line has arrived.
    if (n <= 0) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
}

}  // namespace

// --- ChildProcess

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const EnvironmentChanges& changes, const std::string& outputFile,
                           int handOn) {
  // A copy, because posix_spawnp takes pointers to non-const characters and `argv` is const.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = ChangedEnvironment(changes);
  std::vector<char*> argp = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string output = outputFile.empty() ? "/dev/null" : outputFile;
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // File actions run in the order they were added: descriptor 1 must already be the output file
  // when it is duplicated to 2.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // A duplicate does not inherit the close-on-exec flag, so a pipe end made with O_CLOEXEC still
  // reaches the program through this copy.
  if (handOn >= 0) posix_spawn_file_actions_adddup2(&actions, handOn, 3);
  // posix_spawnp returns an error number and may leave the pid unspecified on failure. The -1 is
  // what Started, Running and Wait recognise as never started.
  if (posix_spawnp(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
  // Running also reaps a child that has ended, so the signal is not sent to a process id that the
  // system may have given to another process.
  if (Running()) {
    kill(pid_, SIGKILL);
    Wait(std::chrono::seconds(5));
  }
}

bool ChildProcess::Running() {
  // Once the status is stored the child has been reaped, and its id must not be waited for again.
  if (pid_ <= 0 || status_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  // Exit code 3 is stored as 3, an end by SIGKILL (9) as -9.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return false;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  // WaitUntil looks before it pauses, so a child that has already ended costs no delay. Running
  // stores the status that is returned below.
  WaitUntil([this] { return !Running(); }, limit);
  return status_;
}

void ChildProcess::Stop() {
  if (!Running()) return;
  kill(pid_, SIGTERM);
  // This tests whether there is a status, not its value: an exit with 0 counts as ended.
  if (!Wait(std::chrono::seconds(1))) {
    kill(pid_, SIGKILL);
    Wait(std::chrono::seconds(5));
  }
}

// --- Tools

std::string RunTool(const std::vector<std::string>& argv, const EnvironmentChanges& changes,
                    int* status, std::chrono::milliseconds limit) {
  // Stays -1 when the pipe or the start fails, at the deadline, and when a signal ends the
  // program.
  if (status) *status = -1;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  std::vector<std::string> args = argv;
  std::vector<std::string> env = ChangedEnvironment(changes);
  std::vector<char*> argp = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const bool started =
      posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // The child must hold the last write end. With this one left open, read would not report the end
  // of the output and the loop would run to the deadline.
  close(pipeFds[1]);
  std::string out;
  if (started) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{pipeFds[0], POLLIN, 0};
      // Short waits let the loop look at the deadline while the program is silent. A closed pipe
      // also wakes poll, and read then returns 0.
      if (poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    // Its output ends as it exits; it is given until the deadline to be
    // done.
    int s = 0;
    bool ended = false;
    // waitpid comes first in the condition, so the child is looked at at least once even when
    // reading used up the whole limit.
    while (!(ended = waitpid(pid, &s, WNOHANG) == pid) &&
           std::chrono::steady_clock::now() < deadline) {
      struct timespec pause = {0, 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
    if (!ended) {
      // After SIGKILL the blocking waitpid collects the child so that no zombie remains. The
      // output read so far is still returned.
      kill(pid, SIGKILL);
      waitpid(pid, &s, 0);
    } else if (status && WIFEXITED(s)) {
      *status = WEXITSTATUS(s);
    }
  }
  close(pipeFds[0]);
  return out;
}

bool ToolInstalled(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // Empty PATH entries are skipped, not taken as the current directory.
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// --- XDisplay

std::string XDisplay::Tool(std::vector<std::string> argv, int* status) const {
  return RunTool(argv, {{"DISPLAY", name_}}, status);
}

std::vector<unsigned long> XDisplay::WindowsOfClass(const std::string& windowClass) const {
  std::vector<unsigned long> windows;
  std::stringstream out(Tool({"xdotool", "search", "--onlyvisible", "--class", windowClass}));
  unsigned long id = 0;
  while (out >> id) windows.push_back(id);
  return windows;
}

unsigned long XDisplay::WindowTitled(const std::string& windowClass,
                                     const std::string& title) const {
  for (unsigned long id : WindowsOfClass(windowClass)) {
    // Property keeps xprop's quotes, so the title Tallybird is compared as "Tallybird" with the
    // quotes included.
    if (Property(id, "_NET_WM_NAME") == "\"" + title + "\"") return id;
  }
  return 0;
}

std::optional<XGeometry> XDisplay::Geometry(unsigned long window) const {
  int status = -1;
  std::stringstream out(Tool({"xwininfo", "-id", std::to_string(window)}, &status));
  if (status != 0) return std::nullopt;
  XGeometry g;
  int found = 0;
  std::string line;
  auto value = [&](const std::string& key, int* to) {
    // The match is case-sensitive: the key "Width:" does not match xwininfo's "Border width:"
    // line.
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return;
    *to = std::atoi(line.c_str() + at + key.size());
    ++found;
  };
  while (std::getline(out, line)) {
    value("Absolute upper-left X:", &g.x);
    value("Absolute upper-left Y:", &g.y);
    value("Width:", &g.width);
    value("Height:", &g.height);
  }
  // Each of the four keys must have been found once; a partial answer counts as no geometry.
  if (found != 4) return std::nullopt;
  return g;
}

std::string XDisplay::Property(unsigned long window, const std::string& name) const {
  const std::string out = Tool({"xprop", "-id", std::to_string(window), name});
  // xprop prints a set property as name, type, " = " and value. Without that separator the result
  // is empty; otherwise the value starts three characters after it.
  const std::size_t equals = out.find(" = ");
  if (equals == std::string::npos) return {};
  std::string value = out.substr(equals + 3);
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  return value;
}

unsigned long XDisplay::TopFrame(unsigned long window) const {
  unsigned long current = window;
  // Climbs from parent to parent, at most eight levels, so the loop ends whatever the tool
  // answers.
  for (int depth = 0; depth < 8; ++depth) {
    std::stringstream out(Tool({"xwininfo", "-tree", "-id", std::to_string(current)}));
    std::string line;
    unsigned long parent = 0;
    bool parentIsRoot = false;
    while (std::getline(out, line)) {
      const std::size_t at = line.find("Parent window id: ");
      if (at == std::string::npos) continue;
      // 18 is the length of the text searched for. Base 0 lets strtoul accept the 0x prefix of the
      // id.
      parent = std::strtoul(line.c_str() + at + 18, nullptr, 0);
      parentIsRoot = line.find("(the root window)") != std::string::npos;
    }
    // The window just below the root is the answer. If no parent could be read, the last window
    // reached is returned.
    if (parent == 0 || parentIsRoot) return current;
    current = parent;
  }
  return current;
}

std::vector<std::pair<unsigned long, XGeometry>> XDisplay::Children(unsigned long window) const {
  std::vector<std::pair<unsigned long, XGeometry>> children;
  std::stringstream out(Tool({"xwininfo", "-children", "-id", std::to_string(window)}));
  std::string line;
  while (std::getline(out, line)) {
    // "     0x200361 (has no name): ()  38x14+52+2  +493+325"
    const std::size_t start = line.find_first_not_of(' ');
    // Only lines that begin with an id describe a child; headings and blank lines are passed over.
    if (start == std::string::npos || line.compare(start, 2, "0x") != 0) continue;
    const unsigned long id = std::strtoul(line.c_str() + start, nullptr, 16);
    // The line is taken apart from its end, since a window's name may itself contain spaces or an
    // x. In the sample, the last " +" leads to 493 and 325, the x before it splits 38 from 14, and
    // the relative offset +52+2 is ignored.
    const std::size_t absolute = line.rfind(" +");
    const std::size_t size = line.rfind('x', absolute);
    const std::size_t sizeStart = line.rfind(' ', size);
    if (absolute == std::string::npos || size == std::string::npos ||
        sizeStart == std::string::npos) {
      continue;
    }
    XGeometry g;
    g.width = std::atoi(line.c_str() + sizeStart + 1);
    g.height = std::atoi(line.c_str() + size + 1);
    const char* xy = line.c_str() + absolute + 2;
    char* rest = nullptr;
    // strtol accepts a minus sign, so "+-5+10" gives x = -5 and leaves `rest` at the plus before
    // y.
    g.x = static_cast<int>(std::strtol(xy, &rest, 10));
    if (rest && *rest == '+') g.y = std::atoi(rest + 1);
    children.emplace_back(id, g);
  }
  return children;
}

// --- PrivateXServer

std::unique_ptr<PrivateXServer> PrivateXServer::Start(bool windowManager,
                                                      const std::string& scratch,
                                                      std::string* why,
                                                      const std::string& screen) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "xwininfo"}) {
    if (!ToolInstalled(tool)) {
      *why = std::string(tool) + " is not installed";
      return nullptr;
    }
  }
  if (windowManager && !ToolInstalled("openbox")) {
    *why = "openbox is not installed";
    return nullptr;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *why = "no pipe";
    return nullptr;
  }
  // Xvfb takes the first free display and writes its number to descriptor 3.
  auto server = std::make_unique<ChildProcess>(
      std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", screen + "x24",
                               "-nolisten", "tcp"},
      EnvironmentChanges{}, scratch + "/xvfb.log", fds[1]);
  // With the parent's copy closed, a server that exits without writing ends ReadLine at once
  // instead of after 20 seconds.
  close(fds[1]);
  const std::optional<std::string> number = ReadLine(fds[0], std::chrono::seconds(20));
  close(fds[0]);
  // Returning here destroys `server`, which kills the process if it is still running.
  if (!server->Started() || !number || number->empty()) {
    *why = "Xvfb did not start";
    return nullptr;
  }
  std::unique_ptr<PrivateXServer> x(new PrivateXServer(std::move(server), ":" + *number));
  if (windowManager) {
    // Openbox with its own configuration: the system's, not the user's.
    const std::string home = scratch + "/openbox-home";
    std::filesystem::create_directories(home);
    x->windowManager_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"openbox", "--sm-disable"},
        EnvironmentChanges{{"DISPLAY", x->display_.name()},
                           {"HOME", home},
                           {"XDG_CONFIG_HOME", home + "/.config"},
                           {"XDG_CACHE_HOME", home + "/.cache"},
                           {"XDG_DATA_HOME", home + "/.local/share"}},
        scratch + "/openbox.log");
    const XDisplay& d = x->display_;
    // The started process may not manage windows yet. The root property shows a window id once a
    // window manager has announced itself, so callers get a display that is ready.
    if (!WaitUntil([&d] {
          return d.Tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
                 std::string::npos;
        })) {
      *why = "openbox did not start";
      // Dropping `x` stops both the window manager and the server.
      return nullptr;
    }
  }
  return x;
}

PrivateXServer::~PrivateXServer() {
  // The window manager is a client of the server, so it is stopped while its display still exists.
  if (windowManager_) windowManager_->Stop();
  if (server_) server_->Stop();
}

}  // namespace varno::testing
