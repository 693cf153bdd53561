/*
 * Decides how many threads some work deserves, runs numbered parts on them, and lets those parts
 * hand results on in number order. A part that throws does not stop the others, and it does not
 * abandon any turns by itself: the part must call abandon(), or threads waiting for later turns
 * stay blocked.
 */
#include "system/Parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace kvconv {

#if defined(KVCONV_TESTING)
namespace {
std::atomic<std::size_t> pinnedProcessorCount{0};
}
void overrideProcessorCount(std::size_t count) { pinnedProcessorCount = count; }
#endif

std::size_t processorCount() {
#if defined(KVCONV_TESTING)
    if (const std::size_t pinned = pinnedProcessorCount.load(std::memory_order_relaxed))
        return pinned;
#endif
#if defined(__linux__)
    // A container or taskset may narrow the processors to fewer than the machine has.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&allowed));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t threadsFor(std::size_t work, std::size_t workPerThread) {
    // Whole division, then the bounds: with 300 units per thread, 1000 units ask for 3 threads,
    // and 100 units ask for 0, raised to 1. workPerThread must not be 0.
    return std::clamp<std::size_t>(work / workPerThread, 1, processorCount());
}

void parallelFor(std::size_t count, const std::function<void(std::size_t)>& part) {
    std::mutex lock;
    std::exception_ptr failure;
    const auto guarded = [&](std::size_t index) {
        // An exception that left a thread's function would end the process.
        try {
            part(index);
        } catch (...) {
            const std::lock_guard<std::mutex> guard(lock);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    std::size_t started = 1;
    try {
        if (count > 1)
            threads.reserve(count - 1);
        // started grows only after a thread exists, so a throw leaves it at the first part nobody
        // runs.
        for (; started < count; ++started)
            threads.emplace_back(guarded, started);
    } catch (const std::exception&) {
        // Fewer threads than asked for: this one runs the parts left over.
    }
    if (count > 0)
        guarded(0);
    // With count 4 and only part 1 started, this thread runs 0, then 2 and 3.
    for (std::size_t index = started; index < count; ++index)
        guarded(index);
    // The threads use this call's locals by reference; after the joins, failure can be read
    // without the lock.
    for (std::thread& thread : threads)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

bool OrderedTurns::waitFor(std::size_t turn) {
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [&] { return m_abandoned || m_next == turn; });
    return !m_abandoned;
}

void OrderedTurns::pass(std::size_t turn) {
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        // Passing a turn that is not the current one changes nothing.
        if (m_next == turn)
            ++m_next;
    }
    m_changed.notify_all();
}

void OrderedTurns::abandon() {
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_abandoned = true;
    }
    m_changed.notify_all();
}

} // namespace kvconv
