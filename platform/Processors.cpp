/*
 * Counts the processors in the calling thread's affinity mask, falling back to the machine's
 * count, then to 1 if that is unknown.
 */
#include "platform/Processors.h"

#include <sched.h>
#include <thread>

namespace vistrel {

int UsableProcessors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        int const count = CPU_COUNT(&allowed);
        if (count > 0)
            return count;
    }
    int const machine = int(std::thread::hardware_concurrency());
    return machine > 0 ? machine : 1;
}

} // namespace vistrel
