// How many processors this process may run on: what a worker thread beside
// the main one can gain depends on it.

#ifndef VARNO_HOST_PROCESSORS_H_
#define VARNO_HOST_PROCESSORS_H_

namespace varno {

// The processors the process is let run on (taskset or a container may
// have made them fewer than the machine has); at least 1.
int ProcessorsToRunOn();

}  // namespace varno

#endif  // VARNO_HOST_PROCESSORS_H_
