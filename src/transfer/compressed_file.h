// Copying one file from a distribution disk: a plain file block by block,
// a compressed one (codec/compressed_format.h) expanded through the
// decoder. Progress goes to the copy dialog after every block, and the
// dialog's messages are served there, so that Cancel works mid-file.
//
// Nothing already installed is lost: the new file is written under a
// temporary name in the destination directory and renamed over the
// destination only when it is complete. A failed or cancelled copy removes
// the temporary and leaves whatever stood at the destination.

#ifndef VARNO_TRANSFER_COMPRESSED_FILE_H_
#define VARNO_TRANSFER_COMPRESSED_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "window/window_system.h"

namespace varno {

class Host;
struct Session;

// A plain file is copied in blocks of 8096 bytes: each block written is one
// UM_PROGRESS and one round of the dialog's messages, and a Cancel stops the
// copy after the block. The file system is read and written several blocks
// at a time, since small writes cost more than the copy itself.
inline constexpr std::size_t kCopyBufferSize = 8096;
inline constexpr std::size_t kCopyBlocksPerTransfer = 32;

// 1 when the open file begins with the signature (the position is then 10),
// else 0 (the position is then 0).
int IsFileCompressed(Host& host, int handle);

// What READBUF and WRITEBUF work on during one expansion.
struct ExpansionContext {
  Session* session = nullptr;
  int fh1 = -1;       // the source, just after the signature
  int fh2 = -1;       // the destination
  Hwnd progress = 0;  // the copy dialog, or 0
  bool failed = false;  // a read given up or a write failed
};

// The decoder's callbacks; `context` is an ExpansionContext. READBUF asks
// message 4000 (Retry, Cancel) when a read fails and delivers nothing once
// the copy is cancelled; WRITEBUF stores the chunk (a short write fails the
// expansion), reports it as progress and serves the dialog's messages.
std::uint16_t READBUF(unsigned char* buffer, std::uint16_t& count, void* context);
void WRITEBUF(const unsigned char* buffer, std::uint16_t& count, void* context);

// Expands from `source` (positioned after the signature) into
// `destination`. 1 on success; 0 on failure, after message 3007 (no work
// area) or 3008 (the stream is corrupt, ends early, or could not be read to
// its end). A failed write ends the expansion at once, without 3008 (the
// copy engine reports it); so does a cancelled copy.
int Decompress(Session& session, int source, int destination, Hwnd progress);

// Copies or expands `source` into `destination`. Nonzero on success; 0 on
// failure, after which the destination is as it was before the call.
int CopyOrExpandFile(Session& session, std::string_view source, std::string_view destination,
                     Hwnd progress);

// The temporary name that CopyOrExpandFile writes `destination` under: a
// name in the same directory that no file has (`attempt` picks another).
std::string TemporaryNameFor(std::string_view destination, int attempt);

}  // namespace varno

#endif  // VARNO_TRANSFER_COMPRESSED_FILE_H_
