// Whether what a program wrote to its standard output and standard error
// reached them. Both are written through buffers, so a full disk, a closed
// descriptor or a broken device often shows only when they are flushed, or
// in a write long before the end whose errno nobody kept: each program
// routes its streams through writers that keep that reason, and asks once,
// at its end, and a run whose output was lost does not end as a success.

#ifndef VARNO_HOST_STANDARD_STREAMS_H_
#define VARNO_HOST_STANDARD_STREAMS_H_

#include <string_view>

namespace varno {

// Routes the C streams stdout and stderr, and std::cout, std::cerr and
// std::clog over them, through writers on descriptors 1 and 2 that keep
// the reason of the first write that failed. The C++ streams write into
// the C streams' buffers, so text from printf and from std::cout keeps its
// order. Standard output is line buffered on a terminal and fully buffered
// elsewhere; standard error is not buffered. A descriptor 0, 1 or 2 that
// is closed gets /dev/null, so that no file opened later takes its place,
// and writes to standard output or error stay failed writes ("Bad file
// descriptor"). Called first in main, once; a second call changes nothing.
void WatchStandardStreams();

// Flushes std::cout, std::cerr and the C streams stdout and stderr. True
// when every write to them succeeded. Otherwise says so on standard error,
// as far as it still takes text ("PROGRAM: cannot write standard output: No
// space left on device"), and returns false. The reason is the first
// failed write's when the streams are watched, however early it failed.
bool StandardStreamsWritten(std::string_view program);

}  // namespace varno

#endif  // VARNO_HOST_STANDARD_STREAMS_H_
