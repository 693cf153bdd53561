// How much memory the engine may still plan to use. Growth that the machine
// cannot back would be granted on credit and end with the process killed (an
// endless source does that); the engine refuses it while the user can still
// be told.
#pragma once

#include <cstdint>
#include <string>

namespace kvconv {

// Memory still available, in bytes: the system's figure, narrowed by a
// container's limit and the address-space limit, less what the conversions
// of this process have reserved (below) and not yet given back. Read afresh
// at every call, so that what other processes took meanwhile counts.
std::uint64_t availableMemoryBytes();

// Memory planned by one conversion for what it is about to allocate: while it
// is held, every other conversion of the process (a batch runs several at
// once) plans without it, so that two of them never both count on the same
// room. Held from the plan until the memory is allocated and in use, when the
// system's figures show it; then given back.
class MemoryReservation {
public:
    MemoryReservation() = default;
    // Raises std::bad_alloc when `bytes` do not fit in the memory available;
    // a MiB or less is not worth the figures and is not reserved.
    explicit MemoryReservation(std::uint64_t bytes);
    ~MemoryReservation() { release(); }
    MemoryReservation(MemoryReservation&& other) noexcept : m_bytes(other.m_bytes) {
        other.m_bytes = 0;
    }
    MemoryReservation& operator=(MemoryReservation&& other) noexcept;
    MemoryReservation(const MemoryReservation&) = delete;
    MemoryReservation& operator=(const MemoryReservation&) = delete;

    void release() noexcept;

private:
    std::uint64_t m_bytes = 0;
};
// False when `bytes` more would not fit in the memory still available; blocks
// below a MiB are not worth a look at the figures and always fit.
bool fitsInAvailableMemory(std::uint64_t bytes);
// The address space left under the process's limit (`ulimit -v`), none kept
// back; UINT64_MAX without a limit. Reservations that are never touched (a
// thread's stack, the allocator's heaps) count here and not in the memory
// available.
std::uint64_t addressSpaceLeftBytes();
// The moment from reading the memory figure to having the planned memory in
// use (backPagesNow), held by one conversion at a time on this computer among
// the processes of one user: two programs side by side in one container
// would otherwise both plan with the same room. Where the lock cannot be had
// within a second (no /dev/shm, or another program holds it that long) the
// plan goes on without it, as before.
class MemoryPlanning {
public:
    MemoryPlanning() noexcept;
    ~MemoryPlanning();
    MemoryPlanning(const MemoryPlanning&) = delete;
    MemoryPlanning& operator=(const MemoryPlanning&) = delete;

private:
    int m_lock = -1;
};

// Memory that grows in many small steps nobody allocates in one piece (what
// a library keeps for every page it has drawn): counted as it grows, and at
// every `step` counted the memory available is read again, which must hold
// the next step and `reserve` for the end besides.
class MemoryGrowth {
public:
    MemoryGrowth(std::uint64_t step, std::uint64_t reserve) : m_step(step), m_reserve(reserve) {}
    // Raises std::bad_alloc when the next step would not fit.
    void grow(std::uint64_t bytes) {
        m_counted += bytes;
        if (m_counted >= m_nextLook)
            look();
    }

private:
    void look();

    std::uint64_t m_step;
    std::uint64_t m_reserve;
    std::uint64_t m_counted = 0;
    std::uint64_t m_nextLook = 0;
};

#if !defined(_WIN32)
// Where the process's own cgroup lies in the file system: the mount of the
// hierarchy (version 2, or version 1 with the memory controller) joined with
// the process's path in it, taken relative to the root that mount shows.
// Both empty where the process is in no such hierarchy.
struct CgroupFolder {
    std::string mountPoint;
    std::string folder;
};
CgroupFolder ownCgroupFolder(bool version2);
#endif

} // namespace kvconv
