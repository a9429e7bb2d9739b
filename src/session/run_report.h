// What a run reports as it goes, beside what it records (install_log.h):
// the answers it was given, each file it copied, expanded or kept, the
// disks it asked for, its progress, the program it started. The phases
// report here and print nothing; a log (varno --log) and the progress
// display of an unattended run are what listen. Paths are the system's,
// in the script's code page.

#ifndef VARNO_SESSION_RUN_REPORT_H_
#define VARNO_SESSION_RUN_REPORT_H_

#include <cstdint>
#include <string>
#include <vector>

namespace varno {

struct RunEvent {
  enum class Kind {
    kAnswer,          // `subject` ("destination", "components") is `text`, given `by`
    kFileStarted,     // a file entry begins: `path` is its file name
    kFileCopied,      // `path` written whole from a plain source, `size` bytes
    kFileExpanded,    // `path` written whole from a compressed source, `size` bytes
    kFileKept,        // `path` (`size` bytes) stayed, `by` the overwrite rule or answer
    kProgress,        // `size` of `total` bytes of the copy are done
    kCopyEnded,       // the copy is over: `status` 1 when every file is written
    kDiskAsked,       // the disk holding `path` was asked for
    kDiskAnswered,    // ... and is looked for at `text` now; empty: the user left
    kProgramStarted,  // `path` with `text` as its parameters; `status` 0 when it started
    kProgramLeftOut,  // `path` was not started (--no-exec)
  };
  Kind kind = Kind::kFileCopied;
  std::string subject;
  std::string path;
  std::string text;
  std::string by;
  std::uint64_t size = 0;
  std::uint64_t total = 0;
  int status = 0;
};

class RunReport {
 public:
  virtual ~RunReport() = default;
  virtual void Report(const RunEvent& event) = 0;
};

// Passes every event on to each of several listeners, in order.
class RunReports : public RunReport {
 public:
  void Add(RunReport* listener) {
    if (listener) listeners_.push_back(listener);
  }
  bool empty() const { return listeners_.empty(); }
  void Report(const RunEvent& event) override {
    for (RunReport* listener : listeners_) listener->Report(event);
  }

 private:
  std::vector<RunReport*> listeners_;
};

}  // namespace varno

#endif  // VARNO_SESSION_RUN_REPORT_H_
