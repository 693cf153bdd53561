#include "saving/TemporaryFiles.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <new>
#include <thread>

#if defined(_WIN32)
#include <io.h>
#include <stdio.h>
#else
#include <time.h>
#include <unistd.h>
#endif

namespace kvconv {

namespace {

#if !defined(PATH_MAX)
constexpr std::size_t kPathMax = 4096;
#else
constexpr std::size_t kPathMax = PATH_MAX;
#endif

// One place of the list. A signal handler may neither lock nor allocate, and
// may interrupt a thread that is writing a place, so everything it reads is
// atomic: the path's characters too, and a sequence number that is odd while
// the path is being written, so that the handler never takes a half-written
// name for a file. A place is linked into the list once and never removed.
struct NamedTemporary {
    std::atomic<bool> used{false};
    std::atomic<bool> ready{false};
    std::atomic<std::uint64_t> sequence{0};
    std::atomic<std::thread::id> owner{};
    std::atomic<char> path[kPathMax + 1] = {};
    NamedTemporary* next = nullptr; // set before it is linked, never changed after
};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<char>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free &&
                  std::atomic<std::uint64_t>::is_always_lock_free &&
                  std::atomic<NamedTemporary*>::is_always_lock_free,
              "a signal handler may only read lock-free atomics");

std::atomic<NamedTemporary*> firstPlace{nullptr};
std::atomic<std::size_t> placeCount{0};
// Hidden files between being named and existing (or given up).
std::atomic<int> filesBeingMade{0};
// Set by the handler: the process is ending, no file is to be made any more.
std::atomic<bool> ending{false};

// A free place, or a new one linked at the head of the list.
NamedTemporary& takePlace() {
    for (NamedTemporary* place = firstPlace.load(std::memory_order_acquire); place != nullptr;
         place = place->next) {
        bool free = false;
        if (place->used.compare_exchange_strong(free, true, std::memory_order_acq_rel))
            return *place;
    }
    auto* const place = new NamedTemporary; // throws std::bad_alloc: the file is not made
    place->used.store(true, std::memory_order_relaxed);
    NamedTemporary* head = firstPlace.load(std::memory_order_relaxed);
    do
        place->next = head;
    while (!firstPlace.compare_exchange_weak(head, place, std::memory_order_release,
                                             std::memory_order_relaxed));
    placeCount.fetch_add(1, std::memory_order_relaxed);
    return *place;
}

// Waits a short while for the files being made on other threads; the
// process is ending, so a thread that hangs in the system is not waited for
// longer than this.
void awaitFilesBeingMade() noexcept {
    for (int round = 0; round < 2000 && filesBeingMade.load() > 0; ++round) {
#if defined(_WIN32)
        std::atomic_signal_fence(std::memory_order_seq_cst);
#else
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
#endif
    }
}

} // namespace

void removeTemporaryFiles() noexcept {
    ending.store(true);
    awaitFilesBeingMade();
    for (NamedTemporary* place = firstPlace.load(std::memory_order_acquire); place != nullptr;
         place = place->next) {
        const std::uint64_t before = place->sequence.load(std::memory_order_acquire);
        if ((before & 1) != 0 || !place->ready.load(std::memory_order_acquire))
            continue;
        char path[kPathMax + 1];
        for (std::size_t at = 0; at <= kPathMax; ++at) {
            path[at] = place->path[at].load(std::memory_order_relaxed);
            if (path[at] == '\0')
                break;
        }
        path[kPathMax] = '\0';
        std::atomic_thread_fence(std::memory_order_acquire);
        // Written anew meanwhile: that file is not made before the wait above
        // ended, and a name taken in the middle of writing is no file's name.
        if (place->sequence.load(std::memory_order_relaxed) != before)
            continue;
            // A name already forgotten may be unlinked here once more: hidden names
            // are this process's own, so that finds nothing or a file of its own.
#if defined(_WIN32)
        _unlink(path);
#else
        unlink(path);
#endif
    }
}

TemporaryFileMaking::TemporaryFileMaking() noexcept { filesBeingMade.fetch_add(1); }

TemporaryFileMaking::~TemporaryFileMaking() { filesBeingMade.fetch_sub(1); }

bool TemporaryFileMaking::remember(const std::string& path) {
    if (path.size() > kPathMax || ending.load())
        return false;
    NamedTemporary& place = takePlace();
    const std::uint64_t sequence = place.sequence.load(std::memory_order_relaxed);
    place.sequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    place.owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    for (std::size_t at = 0; at <= path.size(); ++at)
        place.path[at].store(at < path.size() ? path[at] : '\0', std::memory_order_relaxed);
    place.sequence.store(sequence + 2, std::memory_order_release);
    place.ready.store(true);
    // A handler that began before the name was listed may have walked past it
    // already: then the file is not made.
    if (ending.load()) {
        forgetTemporaryFile(path);
        return false;
    }
    return true;
}

void forgetTemporaryFile(const std::string& path) noexcept {
    const std::thread::id self = std::this_thread::get_id();
    for (NamedTemporary* place = firstPlace.load(std::memory_order_acquire); place != nullptr;
         place = place->next) {
        if (place->owner.load(std::memory_order_relaxed) != self ||
            !place->ready.load(std::memory_order_acquire))
            continue;
        std::size_t at = 0;
        while (at < path.size() && place->path[at].load(std::memory_order_relaxed) == path[at])
            ++at;
        if (at != path.size() || place->path[at].load(std::memory_order_relaxed) != '\0')
            continue;
        place->ready.store(false, std::memory_order_release);
        place->owner.store(std::thread::id(), std::memory_order_relaxed);
        place->used.store(false, std::memory_order_release);
        return;
    }
}

#if defined(KVCONV_TESTING)
std::size_t temporaryFilePlaces() noexcept { return placeCount.load(); }
void resumeMakingTemporaryFiles() noexcept { ending.store(false); }
#endif

} // namespace kvconv
