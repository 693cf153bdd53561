#include "system/MemoryBudget.h"

#include "system/Tuning.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace kvconv {

namespace {

#if !defined(_WIN32)
// A number from a one-line file such as a cgroup limit; "max" or no file gives none.
bool readNumberFile(const std::string& path, std::uint64_t& value) {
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

// A figure in KiB from a "Key: value kB" file such as /proc/meminfo.
bool readKibibytes(const char* path, const std::string& wanted, std::uint64_t& bytes) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.compare(0, wanted.size(), wanted) != 0)
            continue;
        try {
            bytes = std::stoull(line.substr(wanted.size())) * 1024;
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    return false;
}

std::vector<std::string> fieldsOf(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::istringstream stream(line);
    std::string field;
    while (std::getline(stream, field, separator))
        fields.push_back(field);
    return fields;
}

} // namespace

CgroupFolder ownCgroupFolder(bool version2) {
    std::string cgroupPath;
    {
        std::ifstream own("/proc/self/cgroup");
        std::string line;
        while (std::getline(own, line)) {
            const auto first = line.find(':');
            const auto second = line.find(':', first + 1);
            if (first == std::string::npos || second == std::string::npos)
                continue;
            const std::string controllers = line.substr(first + 1, second - first - 1);
            const std::vector<std::string> names = fieldsOf(controllers, ',');
            const bool memory = std::find(names.begin(), names.end(), "memory") != names.end();
            if ((version2 && line.compare(0, first, "0") == 0 && controllers.empty()) ||
                (!version2 && memory)) {
                cgroupPath = line.substr(second + 1);
                break;
            }
        }
    }
    if (cgroupPath.empty())
        return {};
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        const std::vector<std::string> fields = fieldsOf(line, ' ');
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4)
            continue;
        const std::string& type = dash[1];
        const std::vector<std::string> options = fieldsOf(dash[3], ',');
        const bool matches =
            version2 ? type == "cgroup2"
                     : type == "cgroup" &&
                           std::find(options.begin(), options.end(), "memory") != options.end();
        if (!matches)
            continue;
        const std::string& root = fields[3];
        std::string relative = cgroupPath;
        if (root != "/" && relative.compare(0, root.size(), root) == 0)
            relative = relative.substr(root.size());
        return {fields[4], fields[4] + (relative == "/" ? "" : relative)};
    }
    return {};
}

namespace {

// The file cache a cgroup may drop again at once: its "inactive_file" line
// in memory.stat (version 1 also gives "total_inactive_file", which counts
// the cgroups below too, as its usage does).
std::uint64_t reclaimableCache(const std::string& folder, bool version2) {
    std::ifstream stat(folder + "/memory.stat");
    const std::string wanted = version2 ? "inactive_file" : "total_inactive_file";
    std::string key;
    std::uint64_t value = 0;
    std::uint64_t local = 0;
    bool found = false;
    while (stat >> key >> value) {
        if (key == wanted)
            return value;
        if (key == "inactive_file") {
            local = value;
            found = true;
        }
    }
    return found ? local : 0;
}

// What the cgroups still allow, from the process's own cgroup up to the
// root: every level's limit counts, less what that level already uses. The
// file cache it could drop is not in use: the system reclaims it before it
// kills anything, as container runtimes count a working set.
std::uint64_t cgroupRoom(bool version2) {
    auto [mountPoint, folder] = ownCgroupFolder(version2);
    if (folder.empty())
        return UINT64_MAX;
    std::uint64_t room = UINT64_MAX;
    const char* const limitName = version2 ? "/memory.max" : "/memory.limit_in_bytes";
    const char* const usedName = version2 ? "/memory.current" : "/memory.usage_in_bytes";
    while (folder.size() >= mountPoint.size()) {
        std::uint64_t limit = 0;
        std::uint64_t used = 0;
        if (readNumberFile(folder + limitName, limit)) {
            if (!readNumberFile(folder + usedName, used))
                used = 0;
            const std::uint64_t cache = reclaimableCache(folder, version2);
            used = used > cache ? used - cache : 0;
            room = std::min(room, limit > used ? limit - used : 0);
        }
        const auto slash = folder.find_last_of('/');
        if (folder.size() == mountPoint.size() || slash == std::string::npos)
            break;
        folder.resize(slash);
    }
    return room;
}

std::uint64_t measureAvailableBytes() {
    std::uint64_t available = 0;
    if (!readKibibytes("/proc/meminfo", "MemAvailable:", available)) {
        const long pages = sysconf(_SC_AVPHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages > 0 && pageSize > 0)
            available = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
    if (available == 0)
        available = UINT64_MAX; // nothing to go by: the other limits decide
    // A container's own limit counts as much as the machine's, at whatever
    // depth of the hierarchy it is set.
    available = std::min({available, cgroupRoom(true), cgroupRoom(false)});
    // The address space left: the limit less what the process maps already.
    available = std::min(available, addressSpaceLeftBytes());
    if (available == UINT64_MAX)
        return UINT64_MAX; // nothing to go by: leave it to the allocator
    // Room kept for the document's buffers, the threads and the rest of the system.
    return available - available / 8;
}
#else
std::uint64_t measureAvailableBytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status))
        return UINT64_MAX;
    return std::min<std::uint64_t>(status.ullAvailPhys, status.ullAvailVirtual);
}
#endif
} // namespace

std::uint64_t addressSpaceLeftBytes() {
#if defined(_WIN32)
    return UINT64_MAX;
#else
    rlimit addressLimit{};
    if (getrlimit(RLIMIT_AS, &addressLimit) != 0 || addressLimit.rlim_cur == RLIM_INFINITY)
        return UINT64_MAX;
    std::uint64_t mapped = 0;
    readKibibytes("/proc/self/status", "VmSize:", mapped);
    const auto limit = static_cast<std::uint64_t>(addressLimit.rlim_cur);
    return limit > mapped ? limit - mapped : 0;
#endif
}

namespace {
// Blocks below a MiB are not worth a look at the figures.
constexpr std::uint64_t kAlwaysFits = std::uint64_t(1) << 20;
// What the conversions of this process have reserved and not yet given back.
std::atomic<std::uint64_t> reservedBytes{0};
// Reserving is one step for all conversions: the figure read and the
// reservation made before another conversion reads it.
std::mutex reserving;
} // namespace

std::uint64_t availableMemoryBytes() {
    // Pinned by a test or fuzzer.
    std::uint64_t available = engineTuning().availableMemoryBytes;
    if (available == 0)
        available = measureAvailableBytes();
    const std::uint64_t reserved = reservedBytes.load();
    return available == UINT64_MAX ? available : available > reserved ? available - reserved : 0;
}

MemoryPlanning::MemoryPlanning() noexcept {
#if !defined(_WIN32)
    char path[64];
    std::snprintf(path, sizeof path, "/dev/shm/kvconv-memory-%u.lock",
                  static_cast<unsigned>(getuid()));
    // Only ever locked, never read or written: a file put there by someone else
    // can delay a plan by a second at most.
    m_lock = open(path, O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (m_lock < 0)
        return;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (flock(m_lock, LOCK_EX | LOCK_NB) == 0)
            return;
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
    close(m_lock);
    m_lock = -1;
#endif
}

MemoryPlanning::~MemoryPlanning() {
#if !defined(_WIN32)
    if (m_lock >= 0)
        close(m_lock); // releases the lock
#endif
}

void MemoryGrowth::look() {
    if (availableMemoryBytes() < m_step + m_reserve)
        throw std::bad_alloc();
    m_nextLook = m_counted + m_step;
}

MemoryReservation::MemoryReservation(std::uint64_t bytes) {
    // As with fitsInAvailableMemory: a small block is not worth the figures.
    if (bytes <= kAlwaysFits)
        return;
    const std::lock_guard<std::mutex> guard(reserving);
    if (bytes > availableMemoryBytes())
        throw std::bad_alloc();
    reservedBytes.fetch_add(bytes);
    m_bytes = bytes;
}

MemoryReservation& MemoryReservation::operator=(MemoryReservation&& other) noexcept {
    if (this != &other) {
        release();
        m_bytes = other.m_bytes;
        other.m_bytes = 0;
    }
    return *this;
}

void MemoryReservation::release() noexcept {
    reservedBytes.fetch_sub(m_bytes);
    m_bytes = 0;
}

bool fitsInAvailableMemory(std::uint64_t bytes) {
    return bytes <= kAlwaysFits || bytes <= availableMemoryBytes();
}

} // namespace kvconv
