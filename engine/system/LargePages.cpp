/*
 * Hands the whole pages inside a block to madvise, as a hint for large pages or to fault them in
 * at once; null, small blocks and systems without the flag are left alone.
 */
#include "system/LargePages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kvconv {

void adviseLargePages(void* data, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Below this a block gains too few large pages to be worth a system call.
    constexpr std::size_t kWorthAdvising = std::size_t(4) << 20;
    if (data == nullptr || bytes < kWorthAdvising)
        return;
    constexpr std::uintptr_t kPage = 4096;
    // madvise rejects an unaligned start, so 0x1010 rounds up to 0x2000; the end rounds down,
    // keeping neighbouring memory out.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kPage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void backPagesNow(void* data, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr std::size_t kWorthBacking = std::size_t(1) << 20;
    if (data == nullptr || bytes < kWorthBacking)
        return;
    constexpr std::uintptr_t kPage = 4096;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kPage - 1);
    // Populating write-faults the pages without changing their contents, so data already in the
    // block survives.
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace kvconv
