// Problem: what one of the installer's own fallible calls reports when it
// fails, a kind to branch on and a message for the person (with its file
// and line where the input has them). Success is the empty Problem. It is
// returned, never thrown. The host's own errors stay HostError, with the
// platform's numbers (host/host.h); a Problem is for what is told to a user.

#ifndef VARNO_TEXT_PROBLEM_H_
#define VARNO_TEXT_PROBLEM_H_

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace varno {

class Problem {
 public:
  enum class Kind {
    kNone,          // no problem: the call succeeded
    kInvalidInput,  // what the user or a file gave is not what is expected
    kNotFound,      // a file, directory or drive that is named is not there
    kIoError,       // it is there but could not be read or written
    kRefused,       // it is there but not used: another user's, open to others'
                    // writes, or a link, so that someone could have planted it
  };

  Problem() = default;
  static Problem InvalidInput(std::string message) {
    return Problem(Kind::kInvalidInput, std::move(message));
  }
  static Problem NotFound(std::string message) {
    return Problem(Kind::kNotFound, std::move(message));
  }
  static Problem IoError(std::string message) {
    return Problem(Kind::kIoError, std::move(message));
  }
  static Problem Refused(std::string message) {
    return Problem(Kind::kRefused, std::move(message));
  }
  // The Problem of a system call that failed on `what` with errno `error`:
  // not found when a name on the way is not there (ENOENT, ENOTDIR), an I/O
  // problem otherwise. The message is `what`, ": " and the system's words
  // for the error. The one place where a Problem is made from errno (the
  // host's calls make HostErrors of it instead, in host/posix_calls.cc).
  static Problem OfErrno(int error, std::string_view what) {
    std::string message = std::string(what) + ": " + std::strerror(error);
    if (error == ENOENT || error == ENOTDIR) return NotFound(std::move(message));
    return IoError(std::move(message));
  }

  bool ok() const { return kind_ == Kind::kNone; }
  Kind kind() const { return kind_; }
  // Empty when ok().
  const std::string& message() const { return message_; }

  // The same problem told from a caller's side: its kind, and `context`
  // (such as a file's name and ": ") before its message.
  Problem Within(std::string_view context) const {
    return Problem(kind_, std::string(context) + message_);
  }

 private:
  Problem(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  Kind kind_ = Kind::kNone;
  std::string message_;
};

}  // namespace varno

#endif  // VARNO_TEXT_PROBLEM_H_
