// The environment of one test: a variable set (or unset) for as long as an
// object lives, and the user's home and XDG directories pointed into a
// scratch directory, so that nothing of the real user's desktop, menus or
// profiles is read or touched. Both put back what was there before.

#ifndef VARNO_TESTS_SUPPORT_USER_DIRECTORIES_H_
#define VARNO_TESTS_SUPPORT_USER_DIRECTORIES_H_

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

namespace varno::testing {

class ScopedEnv {
 public:
  // Sets `name` to `value`, or unsets it when `value` is null.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name); old != nullptr) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ~ScopedEnv() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// HOME is `root`/home (made here), and the XDG directories are where they
// are by default below it.
class ScopedUserDirectories {
 public:
  explicit ScopedUserDirectories(const std::string& root)
      : home_(root + "/home"),
        homeEnv_("HOME", home_),
        dataEnv_("XDG_DATA_HOME", data()),
        configEnv_("XDG_CONFIG_HOME", config()),
        stateEnv_("XDG_STATE_HOME", state()),
        desktopEnv_("XDG_DESKTOP_DIR", desktop()) {
    std::filesystem::create_directories(home_);
  }

  const std::string& home() const { return home_; }
  std::string data() const { return home_ + "/.local/share"; }
  std::string config() const { return home_ + "/.config"; }
  std::string state() const { return home_ + "/.local/state"; }
  std::string desktop() const { return home_ + "/Desktop"; }

 private:
  std::string home_;
  ScopedEnv homeEnv_, dataEnv_, configEnv_, stateEnv_, desktopEnv_;
};

}  // namespace varno::testing

#endif  // VARNO_TESTS_SUPPORT_USER_DIRECTORIES_H_
