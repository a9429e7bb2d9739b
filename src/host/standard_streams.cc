#include "host/standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace varno {
namespace {

// Flushes one stream pair; the reason for a failure, or "" when none. A
// write that failed earlier leaves only the stream's error mark behind, not
// its errno. The C stream goes first: the C++ one flushes it too, and the
// first flush that fails is the one that knows why.
std::string FlushProblem(std::ostream& stream, std::FILE* file) {
  errno = 0;
  const bool flushed = std::fflush(file) == 0;
  const int flushErrno = errno;
  stream.flush();
  if (flushed && !std::ferror(file) && !stream.bad() && !stream.fail()) return "";
  if (!flushed && flushErrno != 0) return std::strerror(flushErrno);
  return "a write failed";
}

}  // namespace

bool StandardStreamsWritten(std::string_view program) {
  const std::string out = FlushProblem(std::cout, stdout);
  const std::string err = FlushProblem(std::cerr, stderr);
  if (out.empty() && err.empty()) return true;
  std::clearerr(stderr);
  std::cerr.clear();
  const std::string name(program);
  if (!out.empty()) {
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", name.c_str(), out.c_str());
  }
  if (!err.empty()) {
    std::fprintf(stderr, "%s: cannot write standard error: %s\n", name.c_str(), err.c_str());
  }
  return false;
}

}  // namespace varno
