#include "host/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>

#include "host/descriptor_write.h"
#include "text/problem.h"

namespace varno {
namespace {

// One descriptor and the errno of its first write that failed (0: none).
// A descriptor that was closed when the program started is written to as
// closed, whatever holds its number now.
struct DescriptorSink {
  int descriptor;
  bool closed = false;
  int firstErrno = 0;
};

// The write function of a C stream over a sink: writes all it is given,
// across interruptions and short writes. A failure is kept in the sink and
// reported to the C stream as a short write, which marks it as failed.
ssize_t WriteToSink(void* cookie, const char* data, size_t size) {
  auto* sink = static_cast<DescriptorSink*>(cookie);
  if (sink->closed) {
    if (sink->firstErrno == 0) sink->firstErrno = EBADF;
    return 0;
  }
  size_t written = 0;
  if (!WriteAllTo(sink->descriptor, std::string_view(data, size), &written) &&
      sink->firstErrno == 0) {
    sink->firstErrno = errno;
  }
  return static_cast<ssize_t>(written);
}

// A C++ stream buffer with no buffer of its own: every character goes into
// a C stream, as the standard library's own synchronised buffer does, so
// the two kinds of output share one buffer and one order.
class CStreamBuffer : public std::streambuf {
 public:
  explicit CStreamBuffer(std::FILE* file) : file_(file) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
      return std::fflush(file_) == 0 ? traits_type::not_eof(c) : traits_type::eof();
    }
    return std::fputc(traits_type::to_char_type(c), file_) == EOF ? traits_type::eof() : c;
  }
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    return static_cast<std::streamsize>(std::fwrite(data, 1, static_cast<size_t>(size), file_));
  }
  int sync() override { return std::fflush(file_) == 0 ? 0 : -1; }

 private:
  std::FILE* file_;
};

// Whether `descriptor` is open.
bool IsOpen(int descriptor) { return fcntl(descriptor, F_GETFD) != -1 || errno != EBADF; }

// Puts /dev/null at each of descriptors 0, 1 and 2 that is closed, so that
// no file the program opens takes its number: a log or a record opened as
// descriptor 2 would get every message meant for standard error.
void FillClosedDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (IsOpen(descriptor)) continue;
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != descriptor) {
      dup2(null, descriptor);
      close(null);
    }
  }
}

DescriptorSink* outputSink = nullptr;
DescriptorSink* errorSink = nullptr;

// A C stream writing to `sink`, buffered as `mode` says; null when the C
// library cannot make one.
std::FILE* OpenOverSink(DescriptorSink* sink, int mode) {
  cookie_io_functions_t functions{};
  functions.write = WriteToSink;
  std::FILE* file = fopencookie(sink, "w", functions);
  if (file && std::setvbuf(file, nullptr, mode, mode == _IONBF ? 0 : BUFSIZ) != 0) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

// Flushes one stream pair; an I/O Problem with the reason when a write
// failed. The C stream goes first: the C++ one flushes it too, and the
// first flush that fails is the one that knows why, when no sink has kept
// an earlier reason.
Problem Flush(std::ostream& stream, std::FILE* file, const DescriptorSink* sink) {
  errno = 0;
  const bool flushed = std::fflush(file) == 0;
  const int flushErrno = errno;
  stream.flush();
  const bool sinkFailed = sink && sink->firstErrno != 0;
  if (flushed && !sinkFailed && !std::ferror(file) && !stream.bad() && !stream.fail()) {
    return Problem();
  }
  if (sinkFailed) return Problem::IoError(std::strerror(sink->firstErrno));
  if (!flushed && flushErrno != 0) return Problem::IoError(std::strerror(flushErrno));
  return Problem::IoError("a write failed");
}

}  // namespace

void WatchStandardStreams() {
  if (outputSink) return;
  // Made once and never freed: the C library flushes its streams at exit,
  // after static objects are gone, and std::cout may be flushed as late.
  auto* out = new DescriptorSink{STDOUT_FILENO, !IsOpen(STDOUT_FILENO)};
  auto* err = new DescriptorSink{STDERR_FILENO, !IsOpen(STDERR_FILENO)};
  std::FILE* outFile = OpenOverSink(out, isatty(STDOUT_FILENO) == 1 ? _IOLBF : _IOFBF);
  std::FILE* errFile = OpenOverSink(err, _IONBF);
  if (!outFile || !errFile) {
    // The streams stay as they are; a failure then has a plainer reason.
    if (outFile) std::fclose(outFile);
    if (errFile) std::fclose(errFile);
    delete out;
    delete err;
    return;
  }
  FillClosedDescriptors();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  // The C library lets a program set these; printf and the rest read them
  // at each call.
  stdout = outFile;
  stderr = errFile;
  std::cout.rdbuf(new CStreamBuffer(outFile));
  auto* errorBuffer = new CStreamBuffer(errFile);
  std::cerr.rdbuf(errorBuffer);
  std::clog.rdbuf(errorBuffer);
  outputSink = out;
  errorSink = err;
}

bool StandardStreamsWritten(std::string_view program) {
  const Problem out = Flush(std::cout, stdout, outputSink);
  const Problem err = Flush(std::cerr, stderr, errorSink);
  if (out.ok() && err.ok()) return true;
  std::clearerr(stderr);
  std::cerr.clear();
  const std::string name(program);
  if (!out.ok()) {
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", name.c_str(),
                 out.message().c_str());
  }
  if (!err.ok()) {
    std::fprintf(stderr, "%s: cannot write standard error: %s\n", name.c_str(),
                 err.message().c_str());
  }
  return false;
}

}  // namespace varno
