#include "source/SourceFile.h"

#include "base/ConversionError.h"
#include "system/Streams.h"
#include "system/Tuning.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvconv {

namespace {

// `error` is errno of the call that failed (0: none).
ConversionError cannotOpen(const std::string& path, int error) {
    return ConversionError(cannotOpenFileText(path), FileError::Step::OpenSource, error);
}

} // namespace

SourceFile::SourceFile(const FileLocation& location, std::atomic<std::uint64_t>* lostReads)
    : m_lostReads(lostReads) {
    const std::string& path = location.path;
    if (location.isStandardStream) {
        m_descriptor = copyOfStandardDescriptor(STDIN_FILENO);
        struct stat info {};
        if (m_descriptor < 0 || fstat(m_descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
            const int error = S_ISDIR(info.st_mode) ? 0 : errno;
            if (m_descriptor >= 0)
                close(m_descriptor);
            throw cannotOpen(path, error);
        }
        // A file given as standard input may have been read in part already:
        // only one read from its beginning has a known size (and may be mapped).
        const bool fromBeginning = S_ISREG(info.st_mode) && lseek(m_descriptor, 0, SEEK_CUR) == 0;
        m_size = fromBeginning ? static_cast<std::uint64_t>(info.st_size) : 0;
        return;
    }
    // Without blocking: opening a named pipe would otherwise wait for a writer.
    m_descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (m_descriptor < 0)
        throw cannotOpen(path, errno);
    // A named pipe opens at once; its first bytes (or its end) must come from a writer in time.
    struct stat info {};
    if (fstat(m_descriptor, &info) != 0) {
        const int error = errno;
        close(m_descriptor);
        throw cannotOpen(path, error);
    }
    if (S_ISDIR(info.st_mode) || (S_ISFIFO(info.st_mode) && !pipeHasWriter(m_descriptor))) {
        close(m_descriptor);
        throw cannotOpen(path, 0);
    }
    // Once the data flows it is read as from any file.
    const int flags = fcntl(m_descriptor, F_GETFL);
    if (flags >= 0)
        fcntl(m_descriptor, F_SETFL, flags & ~O_NONBLOCK);
    m_size = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
}

SourceFile::~SourceFile() { close(m_descriptor); }

std::size_t SourceFile::read(char* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        // Standard input may be one that its owner left without blocking.
        const ssize_t got = readWaiting(m_descriptor, buffer + done, count - done);
        if (got < 0)
            throw ConversionError(kTextStreamReadError, FileError::Step::ReadSource, errno);
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

namespace {

// The mapped sources, for the handler of bus errors below: the system raises
// one when a mapped file has shrunk under a reader. Plain slots of atomics, as
// the handler may neither lock nor allocate.
struct MappedRange {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    // The count of the conversion that reads this source, so that a fault
    // fails that conversion alone; null: nobody counts.
    std::atomic<std::atomic<std::uint64_t>*> lostReads{nullptr};
};
MappedRange mappedRanges[64];
std::uintptr_t pageSize = 4096;
struct sigaction earlierBusHandler {};

void onBusError(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (const MappedRange& range : mappedRanges) {
        const std::uintptr_t begin = range.begin.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= range.end.load(std::memory_order_acquire))
            continue;
        // The lost page is replaced by one of zero bytes, the read that failed
        // is repeated, and the conversion learns of it through its count.
        void* const page = reinterpret_cast<void*>(address & ~(pageSize - 1));
        if (mmap(page, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
            MAP_FAILED) {
            if (std::atomic<std::uint64_t>* const count =
                    range.lostReads.load(std::memory_order_acquire))
                count->fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    // Not a mapped source: whatever was to happen before happens.
    if ((earlierBusHandler.sa_flags & SA_SIGINFO) != 0 &&
        earlierBusHandler.sa_sigaction != nullptr) {
        earlierBusHandler.sa_sigaction(signal, info, context);
    } else if (earlierBusHandler.sa_handler != SIG_DFL && earlierBusHandler.sa_handler != SIG_IGN) {
        earlierBusHandler.sa_handler(signal);
    } else {
        // The faulting read runs again and ends the process as it would have.
        ::signal(SIGBUS, SIG_DFL);
    }
}

// The one handler the engine installs itself: SIGBUS comes only from a
// mapping of the engine's own, so it goes with the mapping, installed when the
// first source is mapped; every other bus error goes where it went before.
bool installBusHandler() {
    pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, &earlierBusHandler) == 0;
}

void unmap(const char* bytes, std::size_t size) noexcept {
    for (MappedRange& range : mappedRanges) {
        if (range.begin.load(std::memory_order_acquire) ==
            reinterpret_cast<std::uintptr_t>(bytes)) {
            munmap(const_cast<char*>(bytes), size);
            range.lostReads.store(nullptr, std::memory_order_release);
            range.end.store(0, std::memory_order_release);
            range.begin.store(0, std::memory_order_release);
            return;
        }
    }
}

// Below it, reading a file costs less than mapping it (EngineTuning).
std::uint64_t smallestMappedSize() { return engineTuning().smallestMappedSize; }

} // namespace

std::shared_ptr<const char> SourceFile::mapWhole(std::string_view head) {
#if defined(__linux__)
    // Reading a large file copies it into fresh memory, which the system must
    // first clear page by page; mapped, it is used where the system keeps it.
    // Measured: without mapping a conversion of a million entries takes 15 to 54 % longer.
    if (m_size == 0 || m_size < smallestMappedSize() || m_size > SIZE_MAX)
        return nullptr;
    static const bool handlerInstalled = installBusHandler();
    if (!handlerInstalled)
        return nullptr;
    const auto size = static_cast<std::size_t>(m_size);
    void* const mapped =
        mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, m_descriptor, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
    for (MappedRange& range : mappedRanges) {
        std::uintptr_t free = 0;
        if (!range.begin.compare_exchange_strong(free, begin, std::memory_order_acq_rel))
            continue;
        range.lostReads.store(m_lostReads, std::memory_order_release);
        range.end.store(begin + size, std::memory_order_release);
        // A file that has grown since it was opened, or changed the head
        // that has been read of it, is read on instead.
        char beyond = 0;
        if (pread(m_descriptor, &beyond, 1, static_cast<off_t>(size)) != 0 || size < head.size() ||
            std::string_view(static_cast<const char*>(mapped), head.size()) != head) {
            unmap(static_cast<const char*>(mapped), size);
            return nullptr;
        }
        // Should the holder itself fail to be made, the unmapping still happens.
        return std::shared_ptr<const char>(static_cast<const char*>(mapped),
                                           [size](const char* bytes) { unmap(bytes, size); });
    }
    munmap(mapped, size);
#else
    (void)head;
#endif
    return nullptr;
}

} // namespace kvconv
