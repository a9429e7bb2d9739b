// setup's side of the compressed-file format: recognising the signature in
// one of its files and expanding it into another. The files are seen through
// SetupFile, so the same code runs on Win32 handles in setup.exe and on test
// doubles natively; the bytes go through the codec's one stream adapter.
// The messages that go with a failure are setup.exe's.

#ifndef VARNO_SETUP_SETUP_EXPAND_H_
#define VARNO_SETUP_SETUP_EXPAND_H_

#include "codec/compressed_stream.h"

namespace varno::setup {

// An open file: read and written through the stream adapter's interfaces.
class SetupFile : public StreamReader, public StreamWriter {
 public:
  // Sets the position to `offset` bytes from the start; false on failure.
  virtual bool Seek(long offset) = 0;
};

// 1 when `file` begins with the signature, its position then at 10;
// otherwise 0 with the position set back to 0.
int IsFileCompressed(SetupFile& file);

// Decodes `source` (positioned after the signature) into `destination` with
// the caller's work area (at least kExplodeWorkAreaSize bytes).
ExpansionOutcome RunExpansion(SetupFile& source, SetupFile& destination, void* work_area);

}  // namespace varno::setup

#endif  // VARNO_SETUP_SETUP_EXPAND_H_
