// A file of lines that the user names on the command line: the log
// (varno --log FILE), opened for appending, so that the runs of a fleet can
// share one file and a run never truncates what another wrote, and the
// response file being recorded (--record FILE), whose earlier contents are
// replaced. Either is created with mode 0600 when missing. A link at its
// name is not followed, and anything but a regular file of the user's own
// with no other name is refused before a byte of it changes, since varno
// often runs as root in a directory others can write to. For the log, "-"
// is standard error. Lines are written whole, each with one write, so that
// the lines of runs sharing the file never interleave.

#ifndef VARNO_HOST_LOG_FILE_H_
#define VARNO_HOST_LOG_FILE_H_

#include <memory>
#include <string>
#include <string_view>

#include "text/problem.h"

namespace varno {

class LogFile {
 public:
  enum class Mode {
    kAppend,   // what the file holds stays; "-" is standard error
    kReplace,  // what the file held is dropped once it passed the checks
  };

  // Opens the file at `path` into *file. When it cannot be, *file is left
  // as it was, the file is untouched, and the Problem says why ("log:
  // Permission denied"): refused for a link, anything but a regular file,
  // another user's file or one with other names; not found when its
  // directory is not there; an I/O Problem otherwise.
  static Problem Open(const std::string& path, Mode mode, std::unique_ptr<LogFile>* file);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Appends `line`; false once a write has failed (what follows is still
  // tried).
  bool Write(std::string_view line);
  bool ok() const { return ok_; }

 private:
  LogFile(int fd, bool owned) : fd_(fd), owned_(owned) {}
  int fd_;
  bool owned_;
  bool ok_ = true;
};

}  // namespace varno

#endif  // VARNO_HOST_LOG_FILE_H_
