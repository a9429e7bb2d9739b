// Copying one file from a distribution disk: a plain file block by block,
// a compressed one (codec/compressed_format.h) expanded through the decoder.
// Progress and every question go to the copy's observer after each block,
// so that Cancel works mid-file.
//
// Nothing already installed is lost: the new file is written under a
// temporary name in the destination directory and renamed over the
// destination only when it is complete. A failed or cancelled copy removes
// the temporary and leaves whatever stood at the destination.

#ifndef VARNO_TRANSFER_FILE_COPY_H_
#define VARNO_TRANSFER_FILE_COPY_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace varno {

class CopyObserver;
class Host;
struct Session;

// A plain file is copied in blocks of 8096 bytes: each block written is one
// report of progress (and one round of the window's messages), and a Cancel
// stops the copy after the block. The file system is read and written
// several blocks at a time, since small writes cost more than the copy
// itself.
inline constexpr std::size_t kCopyBufferSize = 8096;
inline constexpr std::size_t kCopyBlocksPerTransfer = 32;

// 1 when the open file begins with the signature (the position is then 10),
// else 0 (the position is then 0).
int IsFileCompressed(Host& host, int handle);

// Expands from `source` (positioned after the signature) into
// `destination`. 1 on success; 0 on failure, after message 3007 (no work
// area) or 3008 (the stream is corrupt, ends early, or could not be read to
// its end). A failed write ends the expansion at once, without 3008 (the
// copy engine reports it); so does a cancelled copy.
int Decompress(Session& session, int source, int destination, CopyObserver& observer);

// Copies or expands `source` into `destination`. Nonzero on success; 0 on
// failure, after which the destination is as it was before the call.
int CopyOrExpandFile(Session& session, std::string_view source, std::string_view destination,
                     CopyObserver& observer);

// The temporary name that CopyOrExpandFile writes `destination` under: a
// name in the same directory that no file has (`attempt` picks another).
std::string TemporaryNameFor(std::string_view destination, int attempt);

}  // namespace varno

#endif  // VARNO_TRANSFER_FILE_COPY_H_
