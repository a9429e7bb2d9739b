// A script file as the kit's commands read it: through the script reader,
// in blocks, up to the end of the script (a zero byte, a zero record length
// or the end of the file), never as a whole. What a command keeps is then
// bounded by the script model, whatever the size of the file: a 200 MB file
// whose script ends after 150 bytes, or /dev/zero, costs a block.

#ifndef VARNO_TOOLS_KIT_KIT_SCRIPT_FILE_H_
#define VARNO_TOOLS_KIT_KIT_SCRIPT_FILE_H_

#include <cstdint>
#include <string>

#include "script/script_reader.h"
#include "text/problem.h"

namespace varno::kit {

class ScriptFile : public ScriptByteSource {
 public:
  ScriptFile() = default;
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;
  ~ScriptFile() override;

  // A Problem when `path` cannot be opened (I/O) or is a directory
  // (invalid input). Anything else that reads (a pipe, a device) is read as
  // the installer would read it.
  Problem Open(const std::string& path);

  int Read(void* buffer, int count) override;
  // The reader seeks only back to the start after looking at the first
  // bytes; those are kept, so that a pipe can be read too.
  long SeekToStart(long offset) override;

  // The first read error, or 0.
  int error_number() const { return errno_; }

 private:
  int fd_ = -1;
  int errno_ = 0;
  std::uint8_t head_[8] = {};  // the first bytes read, for SeekToStart
  int headLength_ = 0;
  long position_ = 0;          // of the next byte handed out
  long fromFile_ = 0;          // bytes read from the descriptor
};

}  // namespace varno::kit

#endif  // VARNO_TOOLS_KIT_KIT_SCRIPT_FILE_H_
