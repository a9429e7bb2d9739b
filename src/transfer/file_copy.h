// Copying one file from a distribution disk: a plain file in steps, a
// compressed one (codec/compressed_format.h) expanded through the decoder.
// Progress goes to the copy's observer in blocks of 8096 bytes, and the
// observer serves the window after every step, so that Cancel works
// mid-file. Steps are sized by the speed of the media (transfer_pacer.h).
//
// Nothing already installed is lost: the new file is written under a
// temporary name in the destination directory, given the source's
// information there, and renamed over the destination only when it is
// complete. A failed or cancelled copy removes the temporary and leaves
// whatever stood at the destination. Where nothing stands at the
// destination and the host can, the new file is made without any name
// instead and given the destination's when complete (Host::Publish),
// which costs the file system less; a failed copy leaves nothing then.
//
// A large file is written behind the decoder, or behind the reads of a
// plain copy that does not go through the kernel, on the copy's writing
// thread (write_behind.h) where the host lets a file's writing go there.

#ifndef VARNO_TRANSFER_FILE_COPY_H_
#define VARNO_TRANSFER_FILE_COPY_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "host/file_status.h"
#include "transfer/copy_state.h"

namespace varno {

class CopyObserver;
class Host;
class WriteBehindKeeper;

// The progress block: each 8096 bytes written are one report of progress.
inline constexpr std::size_t kCopyBufferSize = 8096;
// The buffers of a copy that cannot go through the kernel, and of an
// expansion's input and output.
inline constexpr std::size_t kTransferBufferSize = kCopyBufferSize * 32;

// 1 when the open file begins with the signature (the position is then 10),
// else 0 (the position is then 0).
int IsFileCompressed(Host& host, int handle);

// Expands the file `source` from offset 10 (after the signature) into
// `destination`. 1 on success; 0 on failure, after the observer's
// CopyFailed with kNoWorkArea or kDamaged (the stream is corrupt, ends
// early, or could not be read to its end). A failed write ends the
// expansion at once, without kDamaged (the copy engine reports it); so does
// a cancelled copy (`state` says so).
int Decompress(Host& host, const CopyState& state, int source, int destination,
               CopyObserver& observer);

// Copies or expands the open file `source` (read from its start) into
// `destination`, giving the copy `info` (the source's standard information;
// none when null) before it takes the destination's name. Nonzero on
// success; 0 on failure, after which the destination is as it was before
// the call. The destination of a plain copy that cannot be created is
// offered again through the observer; that of an expansion is not. A plain
// copy first makes the destination's drive the default one
// (MakePathDriveDefault, with `homeLocation`). A large file is written
// behind on `writing`'s thread, when given.
int CopyOrExpandFile(Host& host, const CopyState& state, std::string_view homeLocation, int source,
                     std::string_view destination, const FileStatus3* info, CopyObserver& observer,
                     WriteBehindKeeper* writing = nullptr);

}  // namespace varno

#endif  // VARNO_TRANSFER_FILE_COPY_H_
