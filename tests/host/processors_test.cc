// A thread started on another processor is held there only until it runs:
// held for good, it could never use the processors the scheduler would
// give it, and two such threads could crowd one processor.

#include "host/processors.h"

#include <sched.h>

#include <gtest/gtest.h>

namespace varno {
namespace {

TEST(ProcessorsTest, AThreadStartedElsewhereMayThenRunAnywhere) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  for (int nth = 0; nth < 3; ++nth) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    int cpu = -1;
    std::thread thread = StartOnAnotherProcessor(
        [&] {
          sched_getaffinity(0, sizeof mask, &mask);
          cpu = sched_getcpu();
        },
        nth);
    thread.join();
    EXPECT_TRUE(CPU_EQUAL(&mask, &allowed)) << "thread " << nth;
    EXPECT_TRUE(CPU_ISSET(cpu, &allowed));
  }
}

}  // namespace
}  // namespace varno
