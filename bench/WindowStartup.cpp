// Times how long a window program takes from its start until its window is mapped on the
// X server named by DISPLAY: it starts the program, waits for the map of a top-level window
// that carries the program's process id, ends the program, and repeats.
//   kvconv-bench-window-startup RUNS PROGRAM [ARGUMENTS...]
// Prints each run in milliseconds, then the median, the fastest and the slowest.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTimeoutMs = 20000;

std::optional<long> windowPid(Display* display, Window window, Atom pidAtom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &remaining, &data) != Success ||
        data == nullptr)
        return std::nullopt;
    std::optional<long> pid;
    if (type == XA_CARDINAL && format == 32 && count == 1)
        pid = *reinterpret_cast<const long*>(data);
    XFree(data);
    return pid;
}

// Milliseconds until a window of the process is mapped; none when it never is.
std::optional<double> timeOneStart(Display* display, Atom pidAtom, char** argv) {
    while (XPending(display) > 0) {
        XEvent stale;
        XNextEvent(display, &stale);
    }
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) != 0) {
        std::perror("posix_spawn");
        return std::nullopt;
    }
    std::optional<double> elapsed;
    while (!elapsed && Clock::now() - start < std::chrono::milliseconds(kTimeoutMs)) {
        if (XPending(display) == 0) {
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            poll(&connection, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify || event.xmap.override_redirect)
            continue;
        const Clock::time_point mapped = Clock::now();
        if (windowPid(display, event.xmap.window, pidAtom) == std::optional<long>(child))
            elapsed = std::chrono::duration<double, std::milli>(mapped - start).count();
    }
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    return elapsed;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 64;
    }
    const int runs = std::atoi(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    XSync(display, False);

    // One start first, not counted, so that every counted one finds the files in the cache.
    if (!timeOneStart(display, pidAtom, argv + 2)) {
        std::fprintf(stderr, "%s showed no window\n", argv[2]);
        return 1;
    }
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const std::optional<double> elapsed = timeOneStart(display, pidAtom, argv + 2);
        if (!elapsed) {
            std::fprintf(stderr, "%s showed no window\n", argv[2]);
            return 1;
        }
        times.push_back(*elapsed);
        std::printf("run %2d: %7.1f ms\n", run + 1, *elapsed);
    }
    std::sort(times.begin(), times.end());
    const std::size_t middle = times.size() / 2;
    const double median =
        times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
    std::printf("%s: median %.1f ms, fastest %.1f ms, slowest %.1f ms (%zu starts)\n", argv[2],
                median, times.front(), times.back(), times.size());
    XCloseDisplay(display);
    return 0;
}
