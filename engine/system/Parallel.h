// The engine's one way to run work on threads: a parallel for over parts,
// and turns that let parts finished out of order be handed on in order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>

namespace kvconv {

// The processors this process may run on (at least 1).
std::size_t processorCount();
#if defined(KVCONV_TESTING)
// Pins the count (tests of many threads on any machine); 0 restores the measurement.
void overrideProcessorCount(std::size_t count);
#endif

// Threads worth starting for `work` units when one thread should get at least
// `workPerThread` of them: at least 1, at most the processors.
std::size_t threadsFor(std::size_t work, std::size_t workPerThread);

// Runs part(0) ... part(count - 1), all but the first on threads of their own,
// and raises the first failure once every part has ended. Where no thread can
// be had, the calling thread runs the rest itself.
void parallelFor(std::size_t count, const std::function<void(std::size_t)>& part);

// Turns taken in order 0, 1, 2, ...: a thread waits for its turn, does what
// must happen in order, and passes the turn on. Once abandoned (a part
// failed), nobody's turn comes any more.
class OrderedTurns {
public:
    // False when the turns were abandoned and this one will never come.
    bool waitFor(std::size_t turn);
    void pass(std::size_t turn);
    void abandon();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::size_t m_next = 0;
    bool m_abandoned = false;
};

} // namespace kvconv
