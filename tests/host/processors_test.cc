// A worker started on another processor is held there only until it runs:
// held for good, it could never use the processors the scheduler would
// give it, and two such threads could crowd one processor. And it takes
// no signal meant for the process, while its maker still does: a Ctrl-C
// must interrupt the main thread's waiting read, not a worker's.

#include "host/processors.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <gtest/gtest.h>

namespace varno {
namespace {

TEST(ProcessorsTest, AWorkerMayRunAnywhereAndTakesNoSignal) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  for (int nth = 0; nth < 3; ++nth) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    int cpu = -1;
    sigset_t blocked;
    sigemptyset(&blocked);
    std::thread thread = StartWorker(
        [&] {
          sched_getaffinity(0, sizeof mask, &mask);
          cpu = sched_getcpu();
          pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
        },
        nth);
    thread.join();
    EXPECT_TRUE(CPU_EQUAL(&mask, &allowed)) << "thread " << nth;
    EXPECT_TRUE(CPU_ISSET(cpu, &allowed));
    EXPECT_TRUE(sigismember(&blocked, SIGINT) && sigismember(&blocked, SIGTERM));
  }
  sigset_t own;
  pthread_sigmask(SIG_BLOCK, nullptr, &own);
  EXPECT_FALSE(sigismember(&own, SIGINT));
}

}  // namespace
}  // namespace varno
