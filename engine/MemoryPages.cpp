#include "MemoryPages.h"

#include "Parallel.h"

#include <cstdint>
#include <exception>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kvconv {

namespace {
// Below this a block gains too few large pages to be worth a system call.
constexpr std::size_t KLargePageAdviceMinimum = std::size_t(4) << 20;
} // namespace

void AdviseLargePages(void* Data, std::size_t Bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (Data == nullptr || Bytes < KLargePageAdviceMinimum)
        return;
    constexpr std::uintptr_t KPage = 4096;
    const auto Begin = (reinterpret_cast<std::uintptr_t>(Data) + KPage - 1) & ~(KPage - 1);
    const auto End = (reinterpret_cast<std::uintptr_t>(Data) + Bytes) & ~(KPage - 1);
    if (End > Begin)
        madvise(reinterpret_cast<void*>(Begin), End - Begin, MADV_HUGEPAGE);
#else
    (void)Data;
    (void)Bytes;
#endif
}

TPrefault::TPrefault(void* Data, std::size_t Bytes) noexcept {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr std::size_t KWorthIt = std::size_t(16) << 20;
    if (Data == nullptr || Bytes < KWorthIt || ProcessorCount() < 2)
        return;
    constexpr std::uintptr_t KStep = std::uintptr_t(2) << 20;
    const auto Begin = reinterpret_cast<std::uintptr_t>(Data);
    const auto End = Begin + Bytes;
    try {
        Worker = std::thread([this, Begin, End] {
            // Whole large pages only; the rest at the edges is not worth a call.
            for (std::uintptr_t Step = (End & ~(KStep - 1)); Step >= Begin + KStep; Step -= KStep) {
                if (Stop.load(std::memory_order_relaxed))
                    break;
                if (madvise(reinterpret_cast<void*>(Step - KStep), KStep, MADV_POPULATE_WRITE) != 0)
                    break;
            }
        });
    } catch (const std::exception&) {
        // Only a help: without a thread the filler backs its pages itself.
    }
#else
    (void)Data;
    (void)Bytes;
#endif
}

TPrefault::~TPrefault() {
    Stop.store(true, std::memory_order_relaxed);
    if (Worker.joinable())
        Worker.join();
}

} // namespace kvconv
