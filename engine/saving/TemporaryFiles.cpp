#include "TemporaryFiles.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace kvconv {

namespace {

// Plain slots, as a signal handler may neither lock nor allocate.
struct NamedTemporary {
    std::atomic<bool> used{false};
    std::atomic<bool> ready{false};
    char path[PATH_MAX + 1] = {};
};
NamedTemporary namedTemporaries[8];

} // namespace

void removeTemporaryFiles() noexcept {
    for (NamedTemporary& slot : namedTemporaries) {
        if (slot.ready.load(std::memory_order_acquire))
            unlink(slot.path);
    }
}

bool rememberTemporaryFile(const std::string& path) {
    if (path.size() > PATH_MAX)
        return false;
    for (NamedTemporary& slot : namedTemporaries) {
        bool free = false;
        if (!slot.used.compare_exchange_strong(free, true, std::memory_order_acq_rel))
            continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.ready.store(true, std::memory_order_release);
        return true;
    }
    return false;
}

void forgetTemporaryFile(const std::string& path) noexcept {
    for (NamedTemporary& slot : namedTemporaries) {
        if (slot.ready.load(std::memory_order_acquire) && path == slot.path) {
            slot.ready.store(false, std::memory_order_release);
            slot.used.store(false, std::memory_order_release);
            return;
        }
    }
}

} // namespace kvconv
