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
constexpr std::size_t kLargePageAdviceMinimum = std::size_t(4) << 20;
} // namespace

void adviseLargePages(void* data, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (data == nullptr || bytes < kLargePageAdviceMinimum)
        return;
    constexpr std::uintptr_t kPage = 4096;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kPage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

PageBacking::PageBacking(void* data, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr std::size_t kWorthIt = std::size_t(16) << 20;
    if (data == nullptr || bytes < kWorthIt || processorCount() < 2)
        return;
    constexpr std::uintptr_t kStep = std::uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const auto end = begin + bytes;
    try {
        m_worker = std::thread([this, begin, end] {
            // Whole large pages only; the rest at the edges is not worth a call.
            for (std::uintptr_t step = (end & ~(kStep - 1)); step >= begin + kStep; step -= kStep) {
                if (m_stop.load(std::memory_order_relaxed))
                    break;
                if (madvise(reinterpret_cast<void*>(step - kStep), kStep, MADV_POPULATE_WRITE) != 0)
                    break;
            }
        });
    } catch (const std::exception&) {
        // Only a help: without a thread the filler backs its pages itself.
    }
#else
    (void)data;
    (void)bytes;
#endif
}

PageBacking::~PageBacking() {
    m_stop.store(true, std::memory_order_relaxed);
    if (m_worker.joinable())
        m_worker.join();
}

} // namespace kvconv
