// The replaced global allocation functions of a test program (see
// FailingAllocator.h). Every form of operator new counts and may fail; the
// memory itself comes from malloc, and every operator delete frees it.
#include "FailingAllocator.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace kvconv::testsupport {

namespace {

// Number of allocations that still succeed before the armed failure; negative means disarmed.
// Armed with 2, it drops to 1 and 0 over two successes, then the third allocation finds 0, fails
// and leaves -1, so the failure disarms itself.
std::atomic<std::int64_t> countdown{-1};
std::atomic<std::int64_t> passed{0};
std::atomic<bool> failed{false};

// True when this allocation is the one to fail.
bool failsNow() {
    // Counted before the outcome is decided, so the failing allocation is included.
    passed.fetch_add(1, std::memory_order_relaxed);
    if (countdown.load(std::memory_order_relaxed) < 0)
        return false;
    // fetch_sub returns the old value, so just one thread can see 0 per arming. Threads that
    // passed the check above together may push the countdown below -1, which still reads as
    // disarmed.
    if (countdown.fetch_sub(1, std::memory_order_relaxed) != 0)
        return false;
    failed.store(true, std::memory_order_relaxed);
    return true;
}

// Null stands for the armed failure as well as for a real refusal by malloc or aligned_alloc;
// callers cannot tell them apart here.
void* allocate(std::size_t size, std::size_t alignment) {
    if (failsNow())
        return nullptr;
    // malloc(0) may return null, which would pass for a failure, while operator new must give a
    // non-null pointer even for size 0.
    if (size == 0)
        size = 1;
    // The forms without an alignment pass 0 and end here. Above the limit the size is rounded up:
    // 100 bytes at alignment 64 become (100 + 63) / 64 * 64 = 128.
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(size);
    // aligned_alloc wants a size that is a multiple of the alignment.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    void* const memory = allocate(size, alignment);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

} // namespace

void failOperatorNewAfter(std::int64_t skip) {
    // Cleared before arming, since clearing afterwards could erase a failure another thread had
    // just recorded.
    failed.store(false, std::memory_order_relaxed);
    countdown.store(skip < 0 ? -1 : skip, std::memory_order_relaxed);
}

std::int64_t operatorNewCalls() { return passed.load(std::memory_order_relaxed); }

void clearOperatorNewCalls() { passed.store(0, std::memory_order_relaxed); }

// Stays true until the next arming; false after a run means the countdown was not used up.
bool operatorNewFailed() { return failed.load(std::memory_order_relaxed); }

} // namespace kvconv::testsupport

using kvconv::testsupport::allocate;
using kvconv::testsupport::allocateOrThrow;

void* operator new(std::size_t size) { return allocateOrThrow(size, 0); }
void* operator new[](std::size_t size) { return allocateOrThrow(size, 0); }
// Calls allocate directly, because a bad_alloc leaving a noexcept function would end the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}

// free takes memory from both malloc and aligned_alloc and ignores null, so the delete forms can
// disregard size and alignment. A new memory source in allocate would have to keep this true.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
// The nothrow forms run when a constructor throws after a nothrow new.
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
