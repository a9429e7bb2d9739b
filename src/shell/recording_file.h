// The response file that varno --record writes: the host's file of lines,
// opened to replace what an earlier recording left there, handed to the
// window layer as where the recording goes.

#ifndef VARNO_SHELL_RECORDING_FILE_H_
#define VARNO_SHELL_RECORDING_FILE_H_

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "host/log_file.h"
#include "text/problem.h"
#include "window/record_sink.h"

namespace varno {

class RecordingFile : public RecordSink {
 public:
  // Opens the file at `path` into *file, refused as LogFile::Open refuses
  // (a link, anything but a regular file of the user's own with no other
  // name); what an own file held is replaced.
  static Problem Open(const std::string& path, std::unique_ptr<RecordingFile>* file) {
    std::unique_ptr<LogFile> opened;
    Problem problem = LogFile::Open(path, LogFile::Mode::kReplace, &opened);
    if (problem.ok()) file->reset(new RecordingFile(std::move(opened)));
    return problem;
  }

  bool Write(std::string_view lines) override { return file_->Write(lines); }
  // False once a write has failed.
  bool ok() const { return file_->ok(); }

 private:
  explicit RecordingFile(std::unique_ptr<LogFile> file) : file_(std::move(file)) {}
  std::unique_ptr<LogFile> file_;
};

}  // namespace varno

#endif  // VARNO_SHELL_RECORDING_FILE_H_
