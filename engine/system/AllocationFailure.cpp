/*
 * Counts the allocation points passed and, once armed, makes one of them throw; both counters are
 * atomics shared by all threads.
 */
#include "system/AllocationFailure.h"

#if defined(KVCONV_TESTING)

#include <atomic>
#include <new>

namespace kvconv {

namespace {
// The writer reaches allocation points from more than one thread.
std::atomic<std::int64_t> failCountdown{-1};
std::atomic<std::int64_t> pointsPassed{0};
} // namespace

void allocationPoint() {
    pointsPassed.fetch_add(1, std::memory_order_relaxed);
    if (failCountdown.load(std::memory_order_relaxed) < 0)
        return;
    // With skip 2, successive points take 2, 1 and 0: the third throws and leaves -1, which
    // disarms it.
    if (failCountdown.fetch_sub(1) == 0)
        throw std::bad_alloc();
}

void failAllocationAfter(std::int64_t skip) { failCountdown = skip < 0 ? -1 : skip; }

std::int64_t allocationPointsPassed() { return pointsPassed; }

void clearAllocationPointCounter() { pointsPassed = 0; }

} // namespace kvconv

#endif
