// How the system backs large blocks of fresh memory with pages.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace kvconv {

// Asks the system to back a large block that is about to be filled with
// large pages: its first use then takes a few hundred page faults instead of
// tens of thousands. Only a hint; blocks below a few MiB are left alone.
void AdviseLargePages(void* Data, std::size_t Bytes) noexcept;

// Backs a large block that is about to be filled front to back with fresh
// pages from a thread of its own, working from the block's end, so that the
// thread filling it seldom waits for the system to clear pages. Changes no
// byte: it only spares the filler the page faults. Ends with the object.
class TPrefault {
public:
    TPrefault(void* Data, std::size_t Bytes) noexcept;
    ~TPrefault();
    TPrefault(const TPrefault&) = delete;
    TPrefault& operator=(const TPrefault&) = delete;

private:
    std::atomic<bool> Stop{false};
    std::thread Worker;
};

} // namespace kvconv
