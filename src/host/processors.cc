#include "host/processors.h"

#include <pthread.h>
#include <signal.h>
#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

namespace varno {

int ProcessorsToRunOn() {
  int processors = static_cast<int>(std::thread::hardware_concurrency());
#ifdef __linux__
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) processors = CPU_COUNT(&set);
#endif
  return std::max(processors, 1);
}

namespace {

// Where a new worker is sent first: the processor `there`, where another
// than this thread's may be had; `allowed`, where the process may run.
struct Placement {
  bool elsewhere = false;
#ifdef __linux__
  cpu_set_t allowed, there;
#endif
};

Placement AnotherProcessor(int nth) {
  Placement placement;
#ifdef __linux__
  const int here = ::sched_getcpu();
  cpu_set_t& allowed = placement.allowed;
  if (here < 0 || ::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return placement;
  // The others this process may run on; the nth of them, counted round.
  int others = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) others += cpu != here && CPU_ISSET(cpu, &allowed);
  if (others == 0) return placement;
  int wanted = nth % others;
  CPU_ZERO(&placement.there);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (cpu == here || !CPU_ISSET(cpu, &allowed)) continue;
    if (wanted-- == 0) {
      CPU_SET(cpu, &placement.there);
      break;
    }
  }
  placement.elsewhere = true;
#else
  (void)nth;
#endif
  return placement;
}

}  // namespace

std::thread StartWorker(std::function<void()> work, int nth) {
  // The new thread inherits the signal mask in force when it is made: all
  // blocked for it, then this thread's own again.
  sigset_t all, own;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &own);
  const Placement placement = AnotherProcessor(nth);
  // Sent elsewhere, the new thread lets itself go anywhere again once it
  // runs (which does not move it). It waits to be sent first: should it
  // start here before that, it would otherwise let itself go before it was
  // held, and stay held.
  auto sent = std::make_shared<std::atomic<bool>>(!placement.elsewhere);
  std::thread thread;
  try {
    thread = std::thread([sent, placement, work = std::move(work)] {
      sent->wait(false);
#ifdef __linux__
      if (placement.elsewhere)
        ::pthread_setaffinity_np(::pthread_self(), sizeof placement.allowed, &placement.allowed);
#endif
      work();
    });
  } catch (...) {
    ::pthread_sigmask(SIG_SETMASK, &own, nullptr);
    throw;
  }
  ::pthread_sigmask(SIG_SETMASK, &own, nullptr);
#ifdef __linux__
  if (placement.elsewhere) {
    ::pthread_setaffinity_np(thread.native_handle(), sizeof placement.there, &placement.there);
    sent->store(true);
    sent->notify_one();
  }
#endif
  return thread;
}

}  // namespace varno
