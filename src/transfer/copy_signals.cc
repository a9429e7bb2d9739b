// The copy's signal handlers. The handler only records the signal: the copy
// acts on it at its next message round, outside the handler.

#include "transfer/copy_signals.h"

#include <csignal>

namespace varno {
namespace {

volatile std::sig_atomic_t stopSignal = 0;
struct sigaction previousInt;
struct sigaction previousTerm;

extern "C" void OnStopSignal(int signal) {
  if (stopSignal != 0) {
    // Asked before and not served yet: give the signal its default action.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
    return;
  }
  stopSignal = signal;
}

}  // namespace

CopySignalGuard::CopySignalGuard() {
  stopSignal = 0;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting read returns EINTR
  sigaction(SIGINT, &action, &previousInt);
  sigaction(SIGTERM, &action, &previousTerm);
}

CopySignalGuard::~CopySignalGuard() {
  sigaction(SIGINT, &previousInt, nullptr);
  sigaction(SIGTERM, &previousTerm, nullptr);
}

int CopyStopSignal() { return stopSignal; }

void ClearCopyStopSignal() { stopSignal = 0; }

}  // namespace varno
