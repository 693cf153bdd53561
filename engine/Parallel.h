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
std::size_t ProcessorCount();

// Threads worth starting for Work units when one thread should get at least
// WorkPerThread of them; at least 1, at most the processors (and 4).
inline std::size_t ThreadsFor(std::size_t Work, std::size_t WorkPerThread) {
    return std::clamp<std::size_t>(Work / WorkPerThread, 1,
                                   std::min<std::size_t>(ProcessorCount(), 4));
}

// Runs Part(0) ... Part(Count - 1), all but the first on threads of their
// own, and raises the first failure once every part has ended. Where no
// thread can be had, the calling thread runs the rest itself.
template <typename TPart> void RunInParallel(std::size_t Count, const TPart& Part) {
    std::mutex Lock;
    std::exception_ptr Failure;
    auto Guarded = [&](std::size_t Index) {
        try {
            Part(Index);
        } catch (...) {
            const std::lock_guard<std::mutex> Guard(Lock);
            if (!Failure)
                Failure = std::current_exception();
        }
    };
    std::vector<std::thread> Threads;
    std::size_t Started = 1;
    try {
        if (Count > 1)
            Threads.reserve(Count - 1);
        for (; Started < Count; ++Started)
            Threads.emplace_back(Guarded, Started);
    } catch (const std::exception&) {
    }
    if (Count > 0)
        Guarded(0);
    for (std::size_t Index = Started; Index < Count; ++Index)
        Guarded(Index);
    for (std::thread& Thread : Threads)
        Thread.join();
    if (Failure)
        std::rethrow_exception(Failure);
}

} // namespace kvconv
