/*
 * Counts the processors this process may use, preferring the affinity mask on Linux.
 */
#include "Parallel.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace kvconv {

std::size_t processorCount() {
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&allowed));
#endif
    // hardware_concurrency may return 0, which would put the upper bound of the clamp in
    // threadsFor below its lower one.
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace kvconv
