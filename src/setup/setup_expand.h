// setup's side of the compressed-file format: recognising the signature and
// feeding the decoder from one file into another.  The files are seen through
// SetupFile, so the same code runs on Win32 handles in setup.exe and on test
// doubles natively.  The messages that go with a failure are setup.exe's.

#ifndef VARNO_SETUP_SETUP_EXPAND_H_
#define VARNO_SETUP_SETUP_EXPAND_H_

#include <cstddef>
#include <cstdint>

namespace varno::setup {

// An open file.
class SetupFile {
 public:
  virtual ~SetupFile() = default;
  // Reads up to `count` bytes into `buffer`: the number read (0 at the end
  // of the file), or -1 when the read failed.
  virtual long Read(unsigned char* buffer, unsigned count) = 0;
  // Writes `count` bytes: the number written, or -1 when the write failed.
  virtual long Write(const unsigned char* buffer, unsigned count) = 0;
  // Sets the position to `offset` bytes from the start; false on failure.
  virtual bool Seek(long offset) = 0;
};

// The compressed-file signature: 0x0D 0x0A 0x1A "QVZIP10".
inline constexpr unsigned char Header[10] = {0x0D, 0x0A, 0x1A, 'Q', 'V',
                                             'Z',  'I',  'P',  '1', '0'};

// 1 when `file` begins with the signature, its position then at 10;
// otherwise 0 with the position set back to 0.
int IsFileCompressed(SetupFile& file);

// The state of one expansion, handed to READBUF and WRITEBUF as the
// decoder's context.  `failed` records a read or write that failed, so that
// an expansion the decoder itself saw through still fails.
struct ExpansionContext {
  SetupFile* fh1 = nullptr;  // the source, just after the signature
  SetupFile* fh2 = nullptr;  // the destination
  bool failed = false;
};

// Read callback of the decoder: at most `count` bytes from fh1.  A failed
// read ends the input (0) and marks the expansion failed; it never reaches
// the decoder as a byte count.
std::uint16_t READBUF(unsigned char* buffer, std::uint16_t& count, void* context);

// Write callback of the decoder: `count` bytes to fh2.  A failed or short
// write marks the expansion failed; later chunks are not written.
void WRITEBUF(const unsigned char* buffer, std::uint16_t& count, void* context);

// Decodes fh1 into fh2 with the caller's work area (at least
// kExplodeWorkAreaSize bytes).  True only when the decoder reached the end
// code and every read and write succeeded.
bool RunExpansion(ExpansionContext& context, void* work_area);

}  // namespace varno::setup

#endif  // VARNO_SETUP_SETUP_EXPAND_H_
