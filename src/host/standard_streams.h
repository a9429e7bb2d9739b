// Whether what a program wrote to its standard output and standard error
// reached them. Both are written through buffers, so a full disk, a closed
// descriptor or a broken device often shows only when they are flushed:
// each program asks once, at its end, and a run whose output was lost does
// not end as a success.

#ifndef VARNO_HOST_STANDARD_STREAMS_H_
#define VARNO_HOST_STANDARD_STREAMS_H_

#include <string_view>

namespace varno {

// Flushes std::cout, std::cerr and the C streams stdout and stderr. True
// when every write to them succeeded. Otherwise says so on standard error,
// as far as it still takes text ("PROGRAM: cannot write standard output: No
// space left on device"), and returns false.
bool StandardStreamsWritten(std::string_view program);

}  // namespace varno

#endif  // VARNO_HOST_STANDARD_STREAMS_H_
