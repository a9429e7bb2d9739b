// How many processors this process may run on, and worker threads that
// start on another one than their maker's: what a worker beside the main
// thread can gain depends on both.

#ifndef VARNO_HOST_PROCESSORS_H_
#define VARNO_HOST_PROCESSORS_H_

#include <functional>
#include <thread>

namespace varno {

// The processors the process is let run on (taskset or a container may
// have made them fewer than the machine has); at least 1.
int ProcessorsToRunOn();

// Starts `work` on a worker thread of its own, which
// - begins on another processor than the one this thread runs on, the
//   `nth` of the others (counted round): Linux starts a new thread where
//   its maker runs, and there it waits, while its maker is busy, until the
//   scheduler next balances its processors (several milliseconds,
//   measured). Once running, the thread may go wherever the process may;
//   with one processor it starts as any thread does.
// - takes none of the signals sent to the process: they reach the main
//   thread, whose waiting calls they are to interrupt (a Ctrl-C ends a
//   read from a slow disk at once).
// Throws std::system_error as std::thread does.
std::thread StartWorker(std::function<void()> work, int nth = 0);

}  // namespace varno

#endif  // VARNO_HOST_PROCESSORS_H_
