#include "FileAccess.h"

#include "KVError.h"
#include "Parallel.h"

#if defined(_WIN32)
#include <windows.h>

#else
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <string_view>

#if defined(_WIN32)

namespace kvconv {

namespace {

// paths are UTF-8; bytes that are not UTF-8 are read in the ANSI code page, so
// that a path handed over in the user's Windows code page opens as well. An
// empty result means the path cannot name a file.
std::wstring widePath(const std::string& path) {
    if (path.empty() || path.size() > 32767 || path.find('\0') != std::string::npos)
        return {};
    const int length = static_cast<int>(path.size());
    UINT CodePage = CP_UTF8;
    DWORD Flags = MB_ERR_INVALID_CHARS;
    int count = MultiByteToWideChar(CodePage, Flags, path.data(), length, nullptr, 0);
    if (count <= 0) {
        CodePage = CP_ACP;
        Flags = 0;
        count = MultiByteToWideChar(CodePage, Flags, path.data(), length, nullptr, 0);
    }
    if (count <= 0)
        return {};
    std::wstring Wide(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CodePage, Flags, path.data(), length, Wide.data(), count);
    return Wide;
}

// where the file name begins: after the last separator or a drive's colon.
std::size_t nameStart(const std::string& path) {
    const auto Separator = path.find_last_of("/\\");
    if (Separator != std::string::npos)
        return Separator + 1;
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

constexpr DWORD kMaxChunk = 1u << 30;
// The attributes that SetFileAttributesW accepts.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Moves the old target aside to Backup and the new file into its place.
// ReplaceFileW carries the old file's security and creation time over and
// works while someone holds the old file open with delete sharing. Without a
// backup name it may fail having removed the old file, so one is always given,
// and the old file is put back from it when the new one did not arrive.
bool replaceExisting(const std::wstring& Final, const std::wstring& Temporary,
                     const std::wstring& Backup) {
    if (ReplaceFileW(Final.c_str(), Temporary.c_str(), Backup.c_str(),
                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        DeleteFileW(Backup.c_str());
        return true;
    }
    if (GetFileAttributesW(Final.c_str()) == INVALID_FILE_ATTRIBUTES)
        MoveFileExW(Backup.c_str(), Final.c_str(), 0);
    // where the file system cannot replace, a plain rename still does it in one step.
    return MoveFileExW(Temporary.c_str(), Final.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// Puts the finished temporary file in the target's place.
bool replaceTarget(const std::wstring& Final, const std::wstring& Temporary,
                   const std::wstring& Backup) {
    const DWORD Attributes = GetFileAttributesW(Final.c_str());
    if (Attributes == INVALID_FILE_ATTRIBUTES)
        return MoveFileExW(Temporary.c_str(), Final.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (Attributes & FILE_ATTRIBUTE_DIRECTORY)
        return false;
    // a read-only target refuses to be replaced; the user asked for it to be
    // overwritten, so the flag is lifted for the moment and given to the new file.
    const bool ReadOnly = (Attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (ReadOnly && !SetFileAttributesW(Final.c_str(), Attributes & ~FILE_ATTRIBUTE_READONLY))
        return false;
    const bool Replaced = replaceExisting(Final, Temporary, Backup);
    if (Replaced || ReadOnly)
        SetFileAttributesW(Final.c_str(), Attributes & kSettableAttributes);
    return Replaced;
}

} // namespace

SourceFile::SourceFile(const std::string& path) {
    const std::wstring Wide = widePath(path);
    // Others may read alongside, but a file that someone is writing is refused.
    const HANDLE file = Wide.empty()
                            ? INVALID_HANDLE_VALUE
                            : CreateFileW(Wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw ConversionError(cannotOpenFileText(path));
    m_handle = file;
    LARGE_INTEGER size{};
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size))
        m_fileSize = static_cast<std::uint64_t>(size.QuadPart);
}

SourceFile::~SourceFile() { CloseHandle(static_cast<HANDLE>(m_handle)); }

std::size_t SourceFile::read(char* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const DWORD Ask = static_cast<DWORD>(std::min<std::size_t>(count - done, kMaxChunk));
        DWORD got = 0;
        if (!ReadFile(static_cast<HANDLE>(m_handle), buffer + done, Ask, &got, nullptr)) {
            // a pipe whose writer has finished reports that as an error.
            if (GetLastError() == ERROR_BROKEN_PIPE)
                break;
            throw ConversionError(kTextStreamReadError);
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

std::size_t SourceFile::readLarge(char* buffer, std::size_t count) { return read(buffer, count); }

TextBlock* SourceFile::mapWhole(std::string_view) { return nullptr; }

std::uint64_t sourceReadFaults() { return 0; }

TargetFile::TargetFile(const std::string& path) : m_userPath(path), m_finalPath(path) {
    const std::size_t start = nameStart(path);
    const std::wstring Final = widePath(path);
    const DWORD existing =
        Final.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(Final.c_str());
    if (Final.empty() || start == path.size() ||
        (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY)))
        throw ConversionError(cannotCreateFileText(m_userPath));

    // Beside the target, so that the final move stays on one volume.
    const std::string prefix = path.substr(0, start) + "." + path.substr(start) + ".kvconv-";
    for (unsigned attempt = 0; m_handle == nullptr; ++attempt) {
        m_temporaryPath =
            prefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) + ".tmp";
        const HANDLE file = CreateFileW(widePath(m_temporaryPath).c_str(), GENERIC_WRITE, 0,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            m_handle = file;
        } else {
            const DWORD error = GetLastError();
            if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt >= 1000) {
                m_temporaryPath.clear();
                throw ConversionError(cannotCreateFileText(m_userPath));
            }
        }
    }
}

TargetFile::~TargetFile() {
    if (!m_committed)
        discard();
}

void TargetFile::discard() noexcept {
    if (m_handle != nullptr)
        CloseHandle(static_cast<HANDLE>(m_handle));
    m_handle = nullptr;
    if (!m_temporaryPath.empty())
        DeleteFileW(widePath(m_temporaryPath).c_str());
    m_temporaryPath.clear();
}

void TargetFile::write(const char* data, std::size_t count) {
    while (count > 0) {
        const DWORD Ask = static_cast<DWORD>(std::min<std::size_t>(count, kMaxChunk));
        DWORD put = 0;
        if (!WriteFile(static_cast<HANDLE>(m_handle), data, Ask, &put, nullptr) || put == 0)
            throw ConversionError(kTextStreamWriteError);
        data += put;
        count -= put;
    }
}

void TargetFile::commit() {
    const bool closed = CloseHandle(static_cast<HANDLE>(m_handle)) != 0;
    m_handle = nullptr;
    if (!closed)
        throw ConversionError(kTextStreamWriteError);
    const std::string Backup = m_temporaryPath.substr(0, m_temporaryPath.size() - 4) + ".old";
    if (!replaceTarget(widePath(m_finalPath), widePath(m_temporaryPath), widePath(Backup)))
        throw ConversionError(cannotCreateFileText(m_userPath));
    m_committed = true;
}

} // namespace kvconv

#else

namespace kvconv {

namespace {

std::string directoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows a chain of symbolic links to the file that is finally meant, even
// when that file does not exist yet, so that writing "through" a link replaces
// the linked file and leaves the link itself in place.
std::string followLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = readlink(current.c_str(), target.data(), target.size());
        if (length <= 0)
            return current;
        target.resize(static_cast<std::size_t>(length));
        current = target.front() == '/' ? target : directoryOf(current) + "/" + target;
    }
    return current;
}

} // namespace

SourceFile::SourceFile(const std::string& path) {
    m_descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_descriptor < 0)
        throw ConversionError(cannotOpenFileText(path));
    struct stat info {};
    if (fstat(m_descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(m_descriptor);
        throw ConversionError(cannotOpenFileText(path));
    }
    m_fileSize = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
}

SourceFile::~SourceFile() { close(m_descriptor); }

namespace {
// Reads Count bytes unless the file ends first, at Offset or, for a negative
// Offset, where the file stands; the count read.
std::size_t readAt(int descriptor, char* buffer, std::size_t count, off_t offset) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = offset < 0 ? read(descriptor, buffer + done, count - done)
                                       : pread(descriptor, buffer + done, count - done,
                                               offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw ConversionError(kTextStreamReadError);
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}
} // namespace

std::size_t SourceFile::read(char* buffer, std::size_t count) {
    return readAt(m_descriptor, buffer, count, -1);
}

std::size_t SourceFile::readLarge(char* Buffer, std::size_t count) {
    constexpr std::size_t kPartSize = std::size_t(16) << 20;
    const off_t Start = lseek(m_descriptor, 0, SEEK_CUR);
    const std::size_t parts = threadsFor(count, kPartSize);
    if (parts < 2 || Start < 0)
        return read(Buffer, count);
    // Parts begin on large-page boundaries of the buffer, so that no two
    // threads ask for the same fresh page.
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    std::vector<std::size_t> begin(parts + 1, count);
    begin[0] = 0;
    for (std::size_t part = 1; part < parts; ++part) {
        const auto even = reinterpret_cast<std::uintptr_t>(Buffer) + count / parts * part;
        begin[part] = std::min<std::size_t>(count, (even & ~(kLargePage - 1)) -
                                                       reinterpret_cast<std::uintptr_t>(Buffer));
    }
    std::vector<std::size_t> Got(parts, 0);
    runInParallel(parts, [&](std::size_t part) {
        const std::size_t length = begin[part + 1] - begin[part];
        Got[part] = readAt(m_descriptor, Buffer + begin[part], length,
                           Start + static_cast<off_t>(begin[part]));
    });
    // A file that ended early gives what stands before its end.
    std::size_t done = 0;
    for (std::size_t part = 0; part < parts; ++part) {
        done += Got[part];
        if (Got[part] < begin[part + 1] - begin[part])
            break;
    }
    if (lseek(m_descriptor, Start + static_cast<off_t>(done), SEEK_SET) < 0)
        throw ConversionError(kTextStreamReadError);
    return done;
}

namespace {

// The mapped sources, for the handler of bus errors below: the system raises
// one when a mapped file has shrunk under a reader. Plain slots of atomics, as
// the handler may neither lock nor allocate.
struct MappedRange {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
};
MappedRange mappedRanges[64];
std::atomic<std::uint64_t> lostPageReads{0};
std::uintptr_t pageSize = 4096;
struct sigaction earlierBusHandler {};

void onBusError(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (const MappedRange& range : mappedRanges) {
        const std::uintptr_t begin = range.begin.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= range.end.load(std::memory_order_acquire))
            continue;
        // The lost page is replaced by one of zero bytes, the read that failed
        // is repeated, and the conversion learns of it through the count.
        void* const page = reinterpret_cast<void*>(address & ~(pageSize - 1));
        if (mmap(page, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
            MAP_FAILED) {
            lostPageReads.fetch_add(1, std::memory_order_relaxed);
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

bool installBusHandler() {
    pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, &earlierBusHandler) == 0;
}

void unmap(char* bytes, std::size_t size) noexcept {
    for (MappedRange& range : mappedRanges) {
        if (range.begin.load(std::memory_order_acquire) ==
            reinterpret_cast<std::uintptr_t>(bytes)) {
            munmap(bytes, size);
            range.end.store(0, std::memory_order_release);
            range.begin.store(0, std::memory_order_release);
            return;
        }
    }
}

} // namespace

std::uint64_t sourceReadFaults() { return lostPageReads.load(std::memory_order_relaxed); }

TextBlock* SourceFile::mapWhole(std::string_view head) {
#if defined(__linux__)
    // Reading a large file copies it into fresh memory, which the system must
    // first clear page by page; mapped, it is used where the system keeps it.
    constexpr std::uint64_t kWorthMapping = std::uint64_t(4) << 20;
    if (m_fileSize < kWorthMapping || m_fileSize > SIZE_MAX)
        return nullptr;
    static const bool handlerInstalled = installBusHandler();
    if (!handlerInstalled)
        return nullptr;
    const auto size = static_cast<std::size_t>(m_fileSize);
    void* const mapped =
        mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, m_descriptor, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
    for (MappedRange& range : mappedRanges) {
        std::uintptr_t free = 0;
        if (!range.begin.compare_exchange_strong(free, begin, std::memory_order_acq_rel))
            continue;
        range.end.store(begin + size, std::memory_order_release);
        // A file that has grown since it was opened, or changed the head
        // that has been read of it, is read on instead.
        char beyond = 0;
        if (pread(m_descriptor, &beyond, 1, static_cast<off_t>(size)) != 0 || size < head.size() ||
            std::string_view(static_cast<const char*>(mapped), head.size()) != head) {
            unmap(static_cast<char*>(mapped), size);
            return nullptr;
        }
        return TextBlock::wrap(static_cast<char*>(mapped), size, unmap);
    }
    munmap(mapped, size);
#endif
    return nullptr;
}

TargetFile::TargetFile(const std::string& path) : m_userPath(path) {
    m_finalPath = followLinks(path);
    const std::string name = nameOf(m_finalPath);
    struct stat existing {};
    const bool exists = stat(m_finalPath.c_str(), &existing) == 0;
    if (name.empty() || (exists && S_ISDIR(existing.st_mode)))
        throw ConversionError(cannotCreateFileText(m_userPath));
    // A device or a pipe holds no document that a failed write could destroy,
    // and a regular file put in its place (/dev/null!) would break it for everyone.
    if (exists && !S_ISREG(existing.st_mode)) {
        m_descriptor = open(m_finalPath.c_str(), O_WRONLY | O_CLOEXEC);
        if (m_descriptor < 0)
            throw ConversionError(cannotCreateFileText(m_userPath));
        return;
    }

    // A hidden name beside the target keeps the final rename on one file system.
    // It is cut short so that a target name near the system's limit still has room.
    const std::string prefix = directoryOf(m_finalPath) + "/." + name.substr(0, 128) + ".kvconv-";
    for (unsigned attempt = 0; m_descriptor < 0; ++attempt) {
        m_temporaryPath =
            prefix + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
        m_descriptor = open(m_temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_descriptor < 0 && (errno != EEXIST || attempt >= 1000)) {
            m_temporaryPath.clear();
            throw ConversionError(cannotCreateFileText(m_userPath));
        }
    }
    if (exists && S_ISREG(existing.st_mode)) {
        // The new document takes the place of the old file, so it keeps its owner and rights.
        if (fchown(m_descriptor, existing.st_uid, existing.st_gid) != 0) {
            // Only the owner's rights can be kept then; that is what an editor does too.
        }
        fchmod(m_descriptor, existing.st_mode & 07777);
    }
}

TargetFile::~TargetFile() {
    if (!m_committed)
        discard();
}

void TargetFile::discard() noexcept {
    if (m_descriptor >= 0)
        close(m_descriptor);
    m_descriptor = -1;
    if (!m_temporaryPath.empty())
        unlink(m_temporaryPath.c_str());
    m_temporaryPath.clear();
}

void TargetFile::write(const char* data, std::size_t count) {
    while (count > 0) {
        const ssize_t put = ::write(m_descriptor, data, count);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw ConversionError(kTextStreamWriteError);
        data += put;
        count -= static_cast<std::size_t>(put);
    }
}

void TargetFile::commit() {
    // Some file systems report a full disk only when the file is closed.
    const int closed = close(m_descriptor);
    m_descriptor = -1;
    if (closed != 0)
        throw ConversionError(kTextStreamWriteError);
    if (!m_temporaryPath.empty() && rename(m_temporaryPath.c_str(), m_finalPath.c_str()) != 0)
        throw ConversionError(cannotCreateFileText(m_userPath));
    m_committed = true;
}

} // namespace kvconv

#endif

namespace kvconv {

BlockReadAhead::BlockReadAhead(SourceFile& file, std::string_view head, std::size_t blockSize)
    : m_file(file), m_blockSize(blockSize), m_head(head) {
    for (Block& block : m_blocks)
        block.bytes.reset(new char[blockSize]);
    try {
        m_reader = std::thread([this] { work(); });
    } catch (const std::exception&) {
        // Without a thread of its own the caller's thread reads each block when asked.
    }
}

BlockReadAhead::~BlockReadAhead() {
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_reader.joinable())
        m_reader.join();
}

// The block's bytes (the first block begins with the head); full unless the file ends.
std::size_t BlockReadAhead::fill(Block& block, bool first) {
    std::size_t size = 0;
    if (first) {
        std::copy(m_head.begin(), m_head.end(), block.bytes.get());
        size = m_head.size();
    }
    return size + m_file.read(block.bytes.get() + size, m_blockSize - size);
}

void BlockReadAhead::work() {
    for (std::size_t index = 0;; ++index) {
        Block& block = m_blocks[index % 2];
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_changed.wait(guard, [&] { return m_stop || !block.filled; });
            if (m_stop)
                return;
        }
        std::size_t size = 0;
        std::exception_ptr failed;
        try {
            size = fill(block, index == 0);
        } catch (...) {
            failed = std::current_exception();
        }
        const bool last = failed || size < m_blockSize;
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            block.size = size;
            block.filled = !failed;
            m_failure = failed;
            m_ended = last;
        }
        m_changed.notify_all();
        if (last)
            return;
    }
}

std::string_view BlockReadAhead::next() {
    if (!m_reader.joinable()) {
        // Read on the caller's thread: one block, filled when asked for.
        if (m_ended)
            return {};
        Block& block = m_blocks[0];
        const std::size_t size = fill(block, m_taken++ == 0);
        m_ended = size < m_blockSize;
        return {block.bytes.get(), size};
    }
    std::unique_lock<std::mutex> guard(m_lock);
    if (m_taken > 0) {
        m_blocks[(m_taken - 1) % 2].filled = false;
        m_changed.notify_all();
    }
    Block& block = m_blocks[m_taken % 2];
    m_changed.wait(guard, [&] { return block.filled || m_ended; });
    if (!block.filled) {
        if (m_failure)
            std::rethrow_exception(m_failure);
        return {};
    }
    ++m_taken;
    return {block.bytes.get(), block.size};
}

} // namespace kvconv
