#include "MemoryBudget.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace kvconv {

namespace {
std::atomic<std::uint64_t> pinnedAvailableBytes{0};

#if !defined(_WIN32)
// A number from a one-line file such as a cgroup limit; "max" or no file gives none.
bool readNumberFile(const char* path, std::uint64_t& value) {
    std::ifstream file(path);
    std::string text;
    if (!(file >> text) || text.empty() || text == "max")
        return false;
    try {
        value = std::stoull(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::uint64_t measureAvailableBytes() {
    std::uint64_t available = 0;
    std::ifstream memInfo("/proc/meminfo");
    std::string key;
    std::uint64_t kiB = 0;
    std::string unit;
    while (memInfo >> key >> kiB >> unit) {
        if (key == "MemAvailable:") {
            available = kiB * 1024;
            break;
        }
    }
    if (available == 0) {
        const long pages = sysconf(_SC_AVPHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages > 0 && pageSize > 0)
            available = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
    // A container's own limit counts as much as the machine's.
    std::uint64_t limit = 0;
    std::uint64_t used = 0;
    if (readNumberFile("/sys/fs/cgroup/memory.max", limit) &&
        readNumberFile("/sys/fs/cgroup/memory.current", used))
        available = std::min(available, limit > used ? limit - used : 0);
    if (available == 0)
        return UINT64_MAX; // nothing to go by: leave it to the allocator
    rlimit addressLimit{};
    if (getrlimit(RLIMIT_AS, &addressLimit) == 0 && addressLimit.rlim_cur != RLIM_INFINITY)
        available = std::min<std::uint64_t>(available, addressLimit.rlim_cur);
    return available;
}
#else
std::uint64_t measureAvailableBytes() {
    MEMORYSTATUSEX Status{};
    Status.dwLength = sizeof(Status);
    if (!GlobalMemoryStatusEx(&Status))
        return UINT64_MAX;
    return std::min<std::uint64_t>(Status.ullAvailPhys, Status.ullAvailVirtual);
}
#endif
} // namespace

std::uint64_t availableMemoryBytes() {
    const std::uint64_t pinned = pinnedAvailableBytes.load(std::memory_order_relaxed);
    return pinned != 0 ? pinned : measureAvailableBytes();
}

bool fitsInAvailableMemory(std::uint64_t bytes) {
    constexpr std::uint64_t kAlwaysFits = std::uint64_t(1) << 20;
    return bytes <= kAlwaysFits || bytes <= availableMemoryBytes();
}

void overrideAvailableMemoryBytes(std::uint64_t bytes) { pinnedAvailableBytes = bytes; }

} // namespace kvconv
