// What varno-kit check says: "FILE:LINE: warning: ..." on standard output,
// counted, so that --strict can fail a build on any of them.

#ifndef VARNO_TOOLS_KIT_KIT_REPORT_H_
#define VARNO_TOOLS_KIT_KIT_REPORT_H_

#include <cstdarg>
#include <cstdio>
#include <string>

namespace varno::kit {

class Report {
 public:
  explicit Report(std::string file) : file_(std::move(file)) {}

  void Warn(int line, const char* format, ...) __attribute__((format(printf, 3, 4))) {
    std::va_list args;
    va_start(args, format);
    VWarn(line, format, args);
    va_end(args);
  }
  void VWarn(int line, const char* format, std::va_list args) {
    std::printf("%s:%d: warning: ", file_.c_str(), line);
    std::vprintf(format, args);
    std::printf("\n");
    ++warnings_;
  }
  // A line that reports what was done, not a fault; not counted.
  void Note(int line, const char* format, ...) __attribute__((format(printf, 3, 4))) {
    std::va_list args;
    va_start(args, format);
    std::printf("%s:%d: ", file_.c_str(), line);
    std::vprintf(format, args);
    std::printf("\n");
    va_end(args);
  }

  const std::string& file() const { return file_; }
  int warnings() const { return warnings_; }

 private:
  std::string file_;
  int warnings_ = 0;
};

}  // namespace varno::kit

#endif  // VARNO_TOOLS_KIT_KIT_REPORT_H_
