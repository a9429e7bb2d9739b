// SIGINT and SIGTERM during the copy: the first one asks the copy to stop as
// if the user had confirmed Cancel (the file in progress is removed, the
// files done stay); the copy sees the request wherever it serves its
// messages. A second signal, when the first could not be served (a dialog
// still waits for its user), ends the process with the signal's default
// action; even then no partly written file stands under an installed file's
// name, because files are written under a temporary name and renamed only
// when complete.

#ifndef VARNO_TRANSFER_COPY_SIGNALS_H_
#define VARNO_TRANSFER_COPY_SIGNALS_H_

namespace varno {

// Installs the handlers for its lifetime and restores the earlier ones.
// One at a time.
class CopySignalGuard {
 public:
  CopySignalGuard();
  ~CopySignalGuard();
  CopySignalGuard(const CopySignalGuard&) = delete;
  CopySignalGuard& operator=(const CopySignalGuard&) = delete;
};

// The signal that asked the copy to stop, or 0.
int CopyStopSignal();

// Forgets a request (for tests that run several copies in one process).
void ClearCopyStopSignal();

}  // namespace varno

#endif  // VARNO_TRANSFER_COPY_SIGNALS_H_
