// How the system backs large blocks of fresh memory with pages.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace kvconv {

// Asks the system to back a large block that is about to be filled with
// large pages: its first use then takes a few hundred page faults instead of
// tens of thousands. Only a hint; blocks below a few MiB are left alone.
void adviseLargePages(void* data, std::size_t bytes) noexcept;

// Backs a large block that is about to be filled front to back with fresh
// pages from a thread of its own, working from the block's end, so that the
// thread filling it seldom waits for the system to clear pages. Changes no
// byte: it only spares the filler the page faults. Ends with the object.
class PageBacking {
public:
    PageBacking(void* data, std::size_t bytes) noexcept;
    ~PageBacking();
    PageBacking(const PageBacking&) = delete;
    PageBacking& operator=(const PageBacking&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
};

} // namespace kvconv
