// File plumbing shared by `varno-kit compress` and `varno-kit expand`: an
// input file read through the codec's callbacks, an output written under a
// temporary name and renamed into place only when complete, and a progress
// bar for large files on a terminal.

#ifndef VARNO_TOOLS_KIT_KIT_CODEC_FILES_H_
#define VARNO_TOOLS_KIT_KIT_CODEC_FILES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "codec/compressed_stream.h"
#include "text/problem.h"

namespace varno::kit {

// Draws "LABEL [#####     ]  45%" on stderr when stderr is a terminal and
// the work is large; otherwise draws nothing.  Redraws only when the shown
// percentage changes.
class ProgressBar {
 public:
  ProgressBar(std::string label, std::uint64_t total);
  ~ProgressBar();
  void Update(std::uint64_t done);
  void Finish();

 private:
  std::string label_;
  std::uint64_t total_;
  bool shown_;
  int last_percent_ = -1;
};

// An open input file, read by the codec through the stream adapter. The
// first error is kept (error_number) for the message. The file is read in
// large blocks and handed out from a buffer, so the codec's small requests
// cost no system call each.
class InputFile : public StreamReader {
 public:
  ~InputFile();
  // A Problem when the file cannot be opened (I/O) or is a directory
  // (invalid input).
  Problem Open(const std::string& path);
  Problem Rewind();
  std::uint64_t size() const { return size_; }
  std::uint64_t consumed() const { return consumed_; }
  int error_number() const { return errno_; }
  const std::string& path() const { return path_; }

  // Up to `count` bytes; 0 at the end of the file, -1 after an error.
  long Read(unsigned char* buffer, std::size_t count) override;
  // Reads exactly `count` bytes; false at a short file or an error.
  bool ReadExactly(unsigned char* buffer, std::size_t count);

  ProgressBar* progress = nullptr;

 private:
  // Reads the next block into buffer_; false at the end or after an error.
  bool Refill();

  std::string path_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::uint64_t consumed_ = 0;
  std::uint64_t read_from_file_ = 0;
  int errno_ = 0;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t buffer_next_ = 0;
  std::size_t buffer_end_ = 0;
};

// An output file created beside its final name under a temporary name;
// Commit renames it into place, and without Commit it is removed.  Writes
// are gathered in a buffer and go to the file in large blocks.
class OutputFile : public StreamWriter {
 public:
  ~OutputFile();
  // A Problem when something other than a regular file stands at
  // `final_path` (invalid input) or the temporary cannot be made (I/O).
  Problem Create(const std::string& final_path);
  // Writes everything; false once a write failed (later writes are dropped).
  bool Write(const unsigned char* data, std::size_t size) override;
  // The bytes taken by Write.
  std::uint64_t written() const { return written_; }
  // Flushes, closes and renames; a Problem on any failure so far (write,
  // sync, close or rename), in which case nothing is left.
  Problem Commit();
  // Removes the temporary file now.
  void Discard();

 private:
  // Writes `size` bytes to the file itself.
  void WriteToFile(const unsigned char* data, std::size_t size);
  void Flush();

  std::string final_path_;
  std::string temp_path_;
  int fd_ = -1;
  std::uint64_t written_ = 0;
  int errno_ = 0;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t buffered_ = 0;
  std::uint64_t in_file_ = 0;  // bytes written to the file
  std::uint64_t started_ = 0;  // bytes whose writing to the disk was started
};

// Creates `path` holding `content` through an OutputFile; a Problem when it
// cannot be made, written or put in place.
Problem WriteWholeOutputFile(const std::string& path, std::string_view content);

// True when both paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace varno::kit

#endif  // VARNO_TOOLS_KIT_KIT_CODEC_FILES_H_
