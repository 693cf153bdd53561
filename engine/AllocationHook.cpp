/*
 * Makes a chosen allocation fail on demand and estimates how much memory is left.
 * AllocationPoint() counts each call and throws when a countdown set by FailAllocationAfter() runs
 * out. FitsInAvailableMemory() asks AvailableMemoryBytes(), which prefers a pinned figure and
 * otherwise measures anew on each call. The countdown and counter are atomic, but the pinned
 * figure is a plain variable, so set it before other threads read it.
 */
#include "AllocationHook.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <new>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace kvconv {

namespace {
// These only serve tests; the writer reaches allocation points from more than one thread.
std::atomic<std::int64_t> FailCountdown{-1};
std::atomic<std::int64_t> PointsPassed{0};
std::uint64_t PinnedAvailableBytes = 0;

#if !defined(_WIN32)
// A number from a one-line file such as a cgroup limit; "max" or no file gives none.
bool ReadNumberFile(const char* Path, std::uint64_t& Value) {
    std::ifstream File(Path);
    std::string Text;
    if (!(File >> Text) || Text.empty() || Text == "max")
        return false;
    // std::stoull throws on text that is no number or exceeds 64 bits; both count as no figure.
    try {
        Value = std::stoull(Text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::uint64_t MeasureAvailableBytes() {
    std::uint64_t Available = 0;
    std::ifstream MemInfo("/proc/meminfo");
    std::string Key;
    std::uint64_t KiB = 0;
    std::string Unit;
    while (MemInfo >> Key >> KiB >> Unit) {
        if (Key == "MemAvailable:") {
            Available = KiB * 1024;
            break;
        }
    }
    // Without a MemAvailable entry, the free physical pages times the page size stand in.
    if (Available == 0) {
        const long Pages = sysconf(_SC_AVPHYS_PAGES);
        const long PageSize = sysconf(_SC_PAGESIZE);
        if (Pages > 0 && PageSize > 0)
            Available = static_cast<std::uint64_t>(Pages) * static_cast<std::uint64_t>(PageSize);
    }
    // A container's own limit counts as much as the machine's.
    std::uint64_t Limit = 0;
    std::uint64_t Used = 0;
    if (ReadNumberFile("/sys/fs/cgroup/memory.max", Limit) &&
        ReadNumberFile("/sys/fs/cgroup/memory.current", Used))
        Available = std::min(Available, Limit > Used ? Limit - Used : 0);
    if (Available == 0)
        return UINT64_MAX; // nothing to go by: leave it to the allocator
    rlimit AddressLimit{};
    if (getrlimit(RLIMIT_AS, &AddressLimit) == 0 && AddressLimit.rlim_cur != RLIM_INFINITY)
        Available = std::min<std::uint64_t>(Available, AddressLimit.rlim_cur);
    return Available;
}
#else
std::uint64_t MeasureAvailableBytes() {
    MEMORYSTATUSEX Status{};
    // GlobalMemoryStatusEx fails unless dwLength holds the structure's size beforehand.
    Status.dwLength = sizeof(Status);
    if (!GlobalMemoryStatusEx(&Status))
        return UINT64_MAX;
    return std::min<std::uint64_t>(Status.ullAvailPhys, Status.ullAvailVirtual);
}
#endif
} // namespace

void AllocationPoint() {
    PointsPassed.fetch_add(1, std::memory_order_relaxed);
    if (FailCountdown.load(std::memory_order_relaxed) < 0)
        return;
    // fetch_sub returns the value before the decrement: after a Skip of 2, calls see 2, 1 and 0,
    // so the third throws. That leaves -1, which switches the injection off, and only one thread
    // can see the 0.
    if (FailCountdown.fetch_sub(1) == 0)
        throw std::bad_alloc();
}

void FailAllocationAfter(std::int64_t Skip) { FailCountdown = Skip < 0 ? -1 : Skip; }

std::int64_t AllocationPointsPassed() { return PointsPassed; }

void ClearAllocationPointCounter() { PointsPassed = 0; }

std::uint64_t AvailableMemoryBytes() {
    // 0 means not pinned, so a figure of zero bytes cannot be pinned.
    return PinnedAvailableBytes != 0 ? PinnedAvailableBytes : MeasureAvailableBytes();
}

bool FitsInAvailableMemory(std::uint64_t Bytes) {
    constexpr std::uint64_t KAlwaysFits = std::uint64_t(1) << 20;
    // Requests up to and including 1 MiB pass before anything is measured, even when a smaller
    // figure is pinned.
    return Bytes <= KAlwaysFits || Bytes <= AvailableMemoryBytes();
}

void OverrideAvailableMemoryBytes(std::uint64_t Bytes) { PinnedAvailableBytes = Bytes; }

} // namespace kvconv
