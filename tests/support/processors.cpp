/*
 * Counts off the lowest-numbered processors in the thread's affinity mask, runs the work under
 * that smaller mask and then puts the old mask back.
 */
#include "support/processors.h"

#if defined(__linux__)
#include <sched.h>
#endif

bool on_processors(int count, const std::function<void()>& work)
{
#if defined(__linux__)
    cpu_set_t had;
    CPU_ZERO(&had);
    if (sched_getaffinity(0, sizeof had, &had) != 0) {
        work();
        return false;
    }
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    // Of processors 2, 3 and 5 with a count of 2, this keeps 2 and 3.
    for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < count; ++cpu) {
        if (CPU_ISSET(cpu, &had)) {
            CPU_SET(cpu, &fewer);
            ++kept;
        }
    }
    bool confined = sched_setaffinity(0, sizeof fewer, &fewer) == 0;
    work();
    if (confined) {
        sched_setaffinity(0, sizeof had, &had);
    }
    return confined;
#else
    (void)count;
    work();
    return false;
#endif
}
