// Running parts of one job on the processors there are.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kvconv {

// The processors this process may run on (at least 1): on Linux those of
// its affinity mask, which a container or taskset may narrow.
std::size_t processorCount();

// Threads worth starting for Work units when one thread should get at least
// WorkPerThread of them; at least 1, at most the processors (and 4).
inline std::size_t threadsFor(std::size_t work, std::size_t workPerThread) {
    return std::clamp<std::size_t>(work / workPerThread, 1,
                                   std::min<std::size_t>(processorCount(), 4));
}

// Runs Part(0) ... Part(Count - 1), all but the first on threads of their
// own, and raises the first failure once every part has ended. Where no
// thread can be had, the calling thread runs the rest itself.
template <typename TPart> void runInParallel(std::size_t count, const TPart& part) {
    std::mutex lock;
    std::exception_ptr failure;
    auto guarded = [&](std::size_t index) {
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
        for (; started < count; ++started)
            threads.emplace_back(guarded, started);
    } catch (const std::exception&) {
    }
    if (count > 0)
        guarded(0);
    for (std::size_t index = started; index < count; ++index)
        guarded(index);
    for (std::thread& thread : threads)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kvconv
