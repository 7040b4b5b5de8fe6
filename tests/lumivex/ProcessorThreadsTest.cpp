// How many helper threads the host builds may start.

#include "Lumivex/Context/ProcessorThreads.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>

// Helper threads are counted from the CPUs the process may run on, not from
// the machine's: a container or taskset often allows fewer.
TEST(ProcessorThreads, FollowTheAffinityMask)
{
    cpu_set_t before;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(before), &before));
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &before))
        {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(0, sched_setaffinity(0, sizeof(one), &one));
    const unsigned pinned = LumivexCore::ProcessorThreads();
    ASSERT_EQ(0, sched_setaffinity(0, sizeof(before), &before));
    EXPECT_EQ(1u, pinned);
    EXPECT_EQ(unsigned(CPU_COUNT(&before)), LumivexCore::ProcessorThreads());
}
#endif
