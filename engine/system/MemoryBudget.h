// How much memory the engine may still plan to use. Growth that the machine
// cannot back would be granted on credit and end with the process killed (an
// endless source does that); the engine refuses it while the user can still
// be told.
#pragma once

#include <cstdint>
#include <string>

namespace kvconv {

// Memory still available, in bytes: the system's figure, narrowed by a
// container's limit and the address-space limit.
std::uint64_t availableMemoryBytes();
// False when `bytes` more would not fit in the memory still available; blocks
// below a MiB are not worth a look at the figures and always fit.
bool fitsInAvailableMemory(std::uint64_t bytes);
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
