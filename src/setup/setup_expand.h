// setup's side of the compressed-file format: recognising the signature in
// one of its files and expanding it into another. The files are seen through
// SetupFile, so the same code runs on Win32 handles in setup.exe and on test
// doubles natively; the bytes go through the codec's one stream adapter.
// The messages that go with a failure are setup.exe's.

#ifndef VARNO_SETUP_SETUP_EXPAND_H_
#define VARNO_SETUP_SETUP_EXPAND_H_

#include <array>

#include "codec/compressed_stream.h"

namespace varno::setup {

// An open file: read and written through the stream adapter's interfaces.
class SetupFile : public StreamReader, public StreamWriter {
 public:
  // Sets the position to `offset` bytes from the start; false on failure.
  virtual bool Seek(long offset) = 0;
  // Whether a write that failed did so because the disk is full.
  virtual bool DiskFull() const { return false; }
};

// Why the installer could not be expanded, as setup reports it.
enum class ExpansionFailure {
  kNone,         // it was expanded whole
  kNoWorkArea,   // no memory for the decoder's work area
  kCorrupt,      // the stored stream is damaged or ends early
  kUnreadable,   // the stored installer could not be read
  kDiskFull,     // the Windows directory's drive filled up while it was written
  kWriteFailed,  // it could not be written for another reason
};

// What an expansion into `destination` came to. A failed write goes first:
// the decoder stops reading once a write has failed, so what it says about
// the stream then means nothing.
ExpansionFailure FailureOf(const ExpansionOutcome& outcome, const SetupFile& destination);

// The string table's messages that tell of `failure`, in the order they are
// shown, ended by 0 (none for kNone). A full disk is named as such, never
// as a corrupt file: that would send the user to support instead of
// freeing space.
std::array<int, 3> MessagesFor(ExpansionFailure failure);

// 1 when `file` begins with the signature, its position then at 10;
// otherwise 0 with the position set back to 0.
int IsFileCompressed(SetupFile& file);

// Decodes `source` (positioned after the signature) into `destination` with
// the caller's work area (at least kExplodeWorkAreaSize bytes).
ExpansionOutcome RunExpansion(SetupFile& source, SetupFile& destination, void* workArea);

}  // namespace varno::setup

#endif  // VARNO_SETUP_SETUP_EXPAND_H_
