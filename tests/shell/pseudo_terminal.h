// varno on a pseudo-terminal, for the tests of the text front end: what
// the program shows, and keys typed the way a person types them.

#ifndef VARNO_TESTS_SHELL_PSEUDO_TERMINAL_H_
#define VARNO_TESTS_SHELL_PSEUDO_TERMINAL_H_

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace varno::testing {

// varno on a pseudo-terminal, driven the way a person types.
class Terminal {
 public:
  explicit Terminal(const std::vector<std::string>& args) {
    pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      setenv("TERM", "dumb", 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  // A program not waited for (a failed expectation) is killed, so that a
  // test that fails never hangs on it.
  ~Terminal() {
    if (pid_ > 0 && exit_ < 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
    if (fd_ >= 0) close(fd_);
  }

  // Reads until `text` shows up after what earlier waits consumed. A
  // generous limit only guards against a hung program.
  bool Expect(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (true) {
      std::size_t at = screen_.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char buffer[4096];
        ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) return false;
        screen_.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  void Type(const std::string& keys) { (void)!write(fd_, keys.data(), keys.size()); }
  // Ends the program with `signal`, as a crash or `kill -9` would.
  void Kill(int signal) {
    if (pid_ > 0) kill(pid_, signal);
  }
  int Wait() {
    // Drain what is left so the program never blocks on a full terminal.
    char buffer[4096];
    while (read(fd_, buffer, sizeof buffer) > 0) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exit_;
  }
  const std::string& screen() const { return screen_; }
  // What the last dialog shown says, from its "== title ==" line on.
  std::string LastDialog() const {
    std::size_t at = screen_.rfind("== ");
    return at == std::string::npos ? screen_ : screen_.substr(at);
  }

 private:
  int fd_ = -1;
  pid_t pid_ = -1;
  int exit_ = -1;
  std::string screen_;
  std::size_t seen_ = 0;
};

}  // namespace varno::testing

#endif  // VARNO_TESTS_SHELL_PSEUDO_TERMINAL_H_
