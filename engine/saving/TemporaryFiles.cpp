#include "saving/TemporaryFiles.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace kvconv {

namespace {

// Plain slots, as a signal handler may neither lock nor allocate. A slot's
// path is written by the thread that took it, and only that thread compares
// it again: another thread may be writing a slot that it has just taken.
struct NamedTemporary {
    std::atomic<bool> used{false};
    std::atomic<bool> ready{false};
    std::atomic<std::thread::id> owner{};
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
        slot.owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.ready.store(true, std::memory_order_release);
        return true;
    }
    return false;
}

void forgetTemporaryFile(const std::string& path) noexcept {
    const std::thread::id self = std::this_thread::get_id();
    for (NamedTemporary& slot : namedTemporaries) {
        if (slot.owner.load(std::memory_order_relaxed) == self &&
            slot.ready.load(std::memory_order_acquire) && path == slot.path) {
            slot.ready.store(false, std::memory_order_release);
            slot.owner.store(std::thread::id(), std::memory_order_relaxed);
            slot.used.store(false, std::memory_order_release);
            return;
        }
    }
}

} // namespace kvconv
