#include "platform/Processors.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <cstdio>
#include <string>
#include <thread>

using namespace vistrel;

namespace {

// What coreutils' nproc says for a thread held to the processors in `cpus`
// (the child it starts inherits the thread's processors), and what we say.
struct Answers {
    int ours = 0;
    int nproc = 0;
};

Answers HeldTo(const cpu_set_t& cpus)
{
    Answers answers;
    std::thread thread([&] {
        if (pthread_setaffinity_np(pthread_self(), sizeof cpus, &cpus) != 0)
            return;
        answers.ours = UsableProcessors();
        if (FILE* nproc = popen("nproc", "r")) {
            if (std::fscanf(nproc, "%d", &answers.nproc) != 1)
                answers.nproc = -1;
            pclose(nproc);
        }
    });
    thread.join();
    return answers;
}

} // namespace

TEST(Processors, ThePoolsCountTheProcessorsTheProgramIsHeldToAsNprocDoes)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    // One processor, two, and all that the test may use.
    cpu_set_t one, two;
    CPU_ZERO(&one);
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed))
            continue;
        if (taken == 0)
            CPU_SET(cpu, &one);
        CPU_SET(cpu, &two);
        ++taken;
    }
    Answers const held1 = HeldTo(one);
    EXPECT_EQ(held1.ours, 1);
    EXPECT_EQ(held1.nproc, 1);
    Answers const heldAll = HeldTo(allowed);
    EXPECT_EQ(heldAll.ours, CPU_COUNT(&allowed));
    EXPECT_EQ(heldAll.ours, heldAll.nproc);
    if (CPU_COUNT(&allowed) >= 2) {
        Answers const held2 = HeldTo(two);
        EXPECT_EQ(held2.ours, 2);
        EXPECT_EQ(held2.nproc, 2);
    }
}
