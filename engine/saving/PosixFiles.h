// File system services that the replacement of a target needs on POSIX
// systems, each on its own.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <time.h>

namespace kvconv {

std::string directoryOf(const std::string& path);
std::string nameOf(const std::string& path);

bool sameFile(const struct stat& one, const struct stat& other);

// The name of the file behind an open descriptor, checked against it: the
// system's own record first, the resolved path where there is none. Empty
// when neither names that file.
std::string pathOfOpenFile(int descriptor, const std::string& path);

// Extended attributes (access control lists among them) go with the new
// file where the system lets the caller set them; what it refuses is left
// out. Nothing where the system has none.
void copyExtendedAttributes(int from, int to);

// A pipe whose reader has gone answers a write with SIGPIPE, which would end
// the whole process (the window with it). While a pipe is written the signal
// is held back for this thread, and one that the write raised is taken
// away, so that the write fails like any other.
class HeldBrokenPipe {
public:
    explicit HeldBrokenPipe(bool hold) : m_held(hold) {
        if (!m_held)
            return;
        sigemptyset(&m_brokenPipe);
        sigaddset(&m_brokenPipe, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        // One that is pending already is not ours to take.
        m_held = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 0 &&
                 pthread_sigmask(SIG_BLOCK, &m_brokenPipe, &m_earlier) == 0;
    }
    ~HeldBrokenPipe() {
        if (!m_held)
            return;
        const timespec noWait{0, 0};
        while (sigtimedwait(&m_brokenPipe, nullptr, &noWait) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &m_earlier, nullptr);
    }
    HeldBrokenPipe(const HeldBrokenPipe&) = delete;
    HeldBrokenPipe& operator=(const HeldBrokenPipe&) = delete;

private:
    bool m_held;
    sigset_t m_brokenPipe{};
    sigset_t m_earlier{};
};

} // namespace kvconv
