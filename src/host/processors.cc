#include "host/processors.h"

#ifdef __linux__
#include <pthread.h>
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

std::thread StartOnAnotherProcessor(std::function<void()> work, int nth) {
#ifdef __linux__
  cpu_set_t allowed;
  const int here = ::sched_getcpu();
  if (here < 0 || ::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
    return std::thread(std::move(work));
  // The others this process may run on; the nth of them, counted round.
  int others = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) others += cpu != here && CPU_ISSET(cpu, &allowed);
  if (others == 0) return std::thread(std::move(work));
  int wanted = nth % others;
  cpu_set_t there;
  CPU_ZERO(&there);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (cpu == here || !CPU_ISSET(cpu, &allowed)) continue;
    if (wanted-- == 0) {
      CPU_SET(cpu, &there);
      break;
    }
  }
  // The new thread is sent there before it first runs; once it runs, it
  // lets itself go anywhere again (which does not move it). It waits to
  // be sent first: should it start here before that, it would otherwise
  // let itself go before it was held, and stay held.
  auto sent = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([sent, allowed, work = std::move(work)] {
    sent->wait(false);
    ::pthread_setaffinity_np(::pthread_self(), sizeof allowed, &allowed);
    work();
  });
  ::pthread_setaffinity_np(thread.native_handle(), sizeof there, &there);
  sent->store(true);
  sent->notify_one();
  return thread;
#else
  (void)nth;
  return std::thread(std::move(work));
#endif
}

}  // namespace varno
