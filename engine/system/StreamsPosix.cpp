/*
 * Keeps reads, writes and pipe openings going through signals and through descriptors that do not
 * block. Reads and writes share one retry loop, while the two pipe functions take their time limit
 * from the engine's tuning. A descriptor from openPipeForWriting stays non-blocking, so writes to
 * it belong in writeWaiting.
 */
#include "system/Streams.h"

#include "system/Tuning.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace kvconv {

namespace {

// Repeats `call` through signals; EAGAIN from a descriptor without blocking
// waits for `events` first.
template <typename Call> ssize_t waiting(int descriptor, short events, Call call) {
    for (;;) {
        const ssize_t done = call();
        if (done >= 0)
            return done;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        // Readiness is only a hint: the loop makes the call again, and another EAGAIN leads back
        // here. This poll has no time limit.
        pollfd ready{descriptor, events, 0};
        if (poll(&ready, 1, -1) < 0 && errno != EINTR)
            return -1;
    }
}

} // namespace

int copyOfStandardDescriptor(int descriptor) { return fcntl(descriptor, F_DUPFD_CLOEXEC, 0); }

int pipeWaitMilliseconds() { return engineTuning().pipeWaitMilliseconds; }

bool pipeHasWriter(int descriptor) {
    pollfd ready{descriptor, POLLIN, 0};
    for (;;) {
        const int result = poll(&ready, 1, pipeWaitMilliseconds());
        if (result < 0 && errno == EINTR)
            continue;
        // A hang-up also makes poll return 1, so a writer that closed without sending anything
        // counts; 0 means the time ran out.
        return result > 0;
    }
}

int openPipeForWriting(const char* path) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(pipeWaitMilliseconds());
    for (;;) {
        // Without blocking, opening a pipe that has no reader fails at once with ENXIO; only that
        // error is tried again, every 20 ms until the deadline.
        const int descriptor = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (descriptor >= 0 || errno != ENXIO || std::chrono::steady_clock::now() >= deadline)
            return descriptor;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

ssize_t readWaiting(int descriptor, char* buffer, std::size_t count) {
    return waiting(descriptor, POLLIN, [&] { return ::read(descriptor, buffer, count); });
}

ssize_t writeWaiting(int descriptor, const char* data, std::size_t count) {
    return waiting(descriptor, POLLOUT, [&] { return ::write(descriptor, data, count); });
}

} // namespace kvconv
