#include "Parallel.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace kvconv {

std::size_t ProcessorCount() {
#if defined(__linux__)
    cpu_set_t Allowed;
    CPU_ZERO(&Allowed);
    if (sched_getaffinity(0, sizeof Allowed, &Allowed) == 0 && CPU_COUNT(&Allowed) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&Allowed));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace kvconv
