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

// Paths are UTF-8; bytes that are not UTF-8 are read in the ANSI code page, so
// that a path handed over in the user's Windows code page opens as well. An
// empty result means the path cannot name a file.
std::wstring WidePath(const std::string& Path) {
    if (Path.empty() || Path.size() > 32767 || Path.find('\0') != std::string::npos)
        return {};
    const int Length = static_cast<int>(Path.size());
    UINT CodePage = CP_UTF8;
    DWORD Flags = MB_ERR_INVALID_CHARS;
    int Count = MultiByteToWideChar(CodePage, Flags, Path.data(), Length, nullptr, 0);
    if (Count <= 0) {
        CodePage = CP_ACP;
        Flags = 0;
        Count = MultiByteToWideChar(CodePage, Flags, Path.data(), Length, nullptr, 0);
    }
    if (Count <= 0)
        return {};
    std::wstring Wide(static_cast<std::size_t>(Count), L'\0');
    MultiByteToWideChar(CodePage, Flags, Path.data(), Length, Wide.data(), Count);
    return Wide;
}

// Where the file name begins: after the last separator or a drive's colon.
std::size_t NameStart(const std::string& Path) {
    const auto Separator = Path.find_last_of("/\\");
    if (Separator != std::string::npos)
        return Separator + 1;
    return Path.size() >= 2 && Path[1] == ':' ? 2 : 0;
}

constexpr DWORD KMaxChunk = 1u << 30;
// The attributes that SetFileAttributesW accepts.
constexpr DWORD KSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Moves the old target aside to Backup and the new file into its place.
// ReplaceFileW carries the old file's security and creation time over and
// works while someone holds the old file open with delete sharing. Without a
// backup name it may fail having removed the old file, so one is always given,
// and the old file is put back from it when the new one did not arrive.
bool ReplaceExisting(const std::wstring& Final, const std::wstring& Temporary,
                     const std::wstring& Backup) {
    if (ReplaceFileW(Final.c_str(), Temporary.c_str(), Backup.c_str(),
                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        DeleteFileW(Backup.c_str());
        return true;
    }
    if (GetFileAttributesW(Final.c_str()) == INVALID_FILE_ATTRIBUTES)
        MoveFileExW(Backup.c_str(), Final.c_str(), 0);
    // Where the file system cannot replace, a plain rename still does it in one step.
    return MoveFileExW(Temporary.c_str(), Final.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// Puts the finished temporary file in the target's place.
bool ReplaceTarget(const std::wstring& Final, const std::wstring& Temporary,
                   const std::wstring& Backup) {
    const DWORD Attributes = GetFileAttributesW(Final.c_str());
    if (Attributes == INVALID_FILE_ATTRIBUTES)
        return MoveFileExW(Temporary.c_str(), Final.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (Attributes & FILE_ATTRIBUTE_DIRECTORY)
        return false;
    // A read-only target refuses to be replaced; the user asked for it to be
    // overwritten, so the flag is lifted for the moment and given to the new file.
    const bool ReadOnly = (Attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (ReadOnly && !SetFileAttributesW(Final.c_str(), Attributes & ~FILE_ATTRIBUTE_READONLY))
        return false;
    const bool Replaced = ReplaceExisting(Final, Temporary, Backup);
    if (Replaced || ReadOnly)
        SetFileAttributesW(Final.c_str(), Attributes & KSettableAttributes);
    return Replaced;
}

} // namespace

TSourceFile::TSourceFile(const std::string& Path) {
    const std::wstring Wide = WidePath(Path);
    // Others may read alongside, but a file that someone is writing is refused.
    const HANDLE File = Wide.empty()
                            ? INVALID_HANDLE_VALUE
                            : CreateFileW(Wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (File == INVALID_HANDLE_VALUE)
        throw TKVError(CannotOpenFileText(Path));
    Handle = File;
    LARGE_INTEGER Size{};
    if (GetFileType(File) == FILE_TYPE_DISK && GetFileSizeEx(File, &Size))
        FileSize = static_cast<std::uint64_t>(Size.QuadPart);
}

TSourceFile::~TSourceFile() { CloseHandle(static_cast<HANDLE>(Handle)); }

std::size_t TSourceFile::Read(char* Buffer, std::size_t Count) {
    std::size_t Done = 0;
    while (Done < Count) {
        const DWORD Ask = static_cast<DWORD>(std::min<std::size_t>(Count - Done, KMaxChunk));
        DWORD Got = 0;
        if (!ReadFile(static_cast<HANDLE>(Handle), Buffer + Done, Ask, &Got, nullptr)) {
            // A pipe whose writer has finished reports that as an error.
            if (GetLastError() == ERROR_BROKEN_PIPE)
                break;
            throw TKVError(KTextStreamReadError);
        }
        if (Got == 0)
            break;
        Done += Got;
    }
    return Done;
}

std::size_t TSourceFile::ReadLarge(char* Buffer, std::size_t Count) { return Read(Buffer, Count); }

TKVTextBlock* TSourceFile::MapWhole(std::string_view) { return nullptr; }

std::uint64_t SourceReadFaults() { return 0; }

TTargetFile::TTargetFile(const std::string& Path) : UserPath(Path), FinalPath(Path) {
    const std::size_t Start = NameStart(Path);
    const std::wstring Final = WidePath(Path);
    const DWORD Existing =
        Final.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(Final.c_str());
    if (Final.empty() || Start == Path.size() ||
        (Existing != INVALID_FILE_ATTRIBUTES && (Existing & FILE_ATTRIBUTE_DIRECTORY)))
        throw TKVError(CannotCreateFileText(UserPath));

    // Beside the target, so that the final move stays on one volume.
    const std::string Prefix = Path.substr(0, Start) + "." + Path.substr(Start) + ".kvconv-";
    for (unsigned Attempt = 0; Handle == nullptr; ++Attempt) {
        TemporaryPath =
            Prefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(Attempt) + ".tmp";
        const HANDLE File = CreateFileW(WidePath(TemporaryPath).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (File != INVALID_HANDLE_VALUE) {
            Handle = File;
        } else {
            const DWORD Error = GetLastError();
            if ((Error != ERROR_FILE_EXISTS && Error != ERROR_ALREADY_EXISTS) || Attempt >= 1000) {
                TemporaryPath.clear();
                throw TKVError(CannotCreateFileText(UserPath));
            }
        }
    }
}

TTargetFile::~TTargetFile() {
    if (!Committed)
        Discard();
}

void TTargetFile::Discard() noexcept {
    if (Handle != nullptr)
        CloseHandle(static_cast<HANDLE>(Handle));
    Handle = nullptr;
    if (!TemporaryPath.empty())
        DeleteFileW(WidePath(TemporaryPath).c_str());
    TemporaryPath.clear();
}

void TTargetFile::Write(const char* Data, std::size_t Count) {
    while (Count > 0) {
        const DWORD Ask = static_cast<DWORD>(std::min<std::size_t>(Count, KMaxChunk));
        DWORD Put = 0;
        if (!WriteFile(static_cast<HANDLE>(Handle), Data, Ask, &Put, nullptr) || Put == 0)
            throw TKVError(KTextStreamWriteError);
        Data += Put;
        Count -= Put;
    }
}

void TTargetFile::Commit() {
    const bool Closed = CloseHandle(static_cast<HANDLE>(Handle)) != 0;
    Handle = nullptr;
    if (!Closed)
        throw TKVError(KTextStreamWriteError);
    const std::string Backup = TemporaryPath.substr(0, TemporaryPath.size() - 4) + ".old";
    if (!ReplaceTarget(WidePath(FinalPath), WidePath(TemporaryPath), WidePath(Backup)))
        throw TKVError(CannotCreateFileText(UserPath));
    Committed = true;
}

} // namespace kvconv

#else

namespace kvconv {

namespace {

std::string DirectoryOf(const std::string& Path) {
    const auto Slash = Path.find_last_of('/');
    if (Slash == std::string::npos)
        return ".";
    if (Slash == 0)
        return "/";
    return Path.substr(0, Slash);
}

std::string NameOf(const std::string& Path) {
    const auto Slash = Path.find_last_of('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// Follows a chain of symbolic links to the file that is finally meant, even
// when that file does not exist yet, so that writing "through" a link replaces
// the linked file and leaves the link itself in place.
std::string FollowLinks(const std::string& Path) {
    std::string Current = Path;
    for (int Hop = 0; Hop < 40; ++Hop) {
        struct stat Info {};
        if (lstat(Current.c_str(), &Info) != 0 || !S_ISLNK(Info.st_mode))
            return Current;
        std::string Target(PATH_MAX, '\0');
        const ssize_t Length = readlink(Current.c_str(), Target.data(), Target.size());
        if (Length <= 0)
            return Current;
        Target.resize(static_cast<std::size_t>(Length));
        Current = Target.front() == '/' ? Target : DirectoryOf(Current) + "/" + Target;
    }
    return Current;
}

} // namespace

TSourceFile::TSourceFile(const std::string& Path) {
    Descriptor = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Descriptor < 0)
        throw TKVError(CannotOpenFileText(Path));
    struct stat Info {};
    if (fstat(Descriptor, &Info) != 0 || S_ISDIR(Info.st_mode)) {
        close(Descriptor);
        throw TKVError(CannotOpenFileText(Path));
    }
    FileSize = S_ISREG(Info.st_mode) ? static_cast<std::uint64_t>(Info.st_size) : 0;
}

TSourceFile::~TSourceFile() { close(Descriptor); }

namespace {
// Reads Count bytes unless the file ends first, at Offset or, for a negative
// Offset, where the file stands; the count read.
std::size_t ReadAt(int Descriptor, char* Buffer, std::size_t Count, off_t Offset) {
    std::size_t Done = 0;
    while (Done < Count) {
        const ssize_t Got = Offset < 0 ? read(Descriptor, Buffer + Done, Count - Done)
                                       : pread(Descriptor, Buffer + Done, Count - Done,
                                               Offset + static_cast<off_t>(Done));
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0)
            throw TKVError(KTextStreamReadError);
        if (Got == 0)
            break;
        Done += static_cast<std::size_t>(Got);
    }
    return Done;
}
} // namespace

std::size_t TSourceFile::Read(char* Buffer, std::size_t Count) {
    return ReadAt(Descriptor, Buffer, Count, -1);
}

std::size_t TSourceFile::ReadLarge(char* Buffer, std::size_t Count) {
    constexpr std::size_t KPartSize = std::size_t(16) << 20;
    const off_t Start = lseek(Descriptor, 0, SEEK_CUR);
    const std::size_t Parts = ThreadsFor(Count, KPartSize);
    if (Parts < 2 || Start < 0)
        return Read(Buffer, Count);
    // Parts begin on large-page boundaries of the buffer, so that no two
    // threads ask for the same fresh page.
    constexpr std::uintptr_t KLargePage = std::uintptr_t(2) << 20;
    std::vector<std::size_t> Begin(Parts + 1, Count);
    Begin[0] = 0;
    for (std::size_t Part = 1; Part < Parts; ++Part) {
        const auto Even = reinterpret_cast<std::uintptr_t>(Buffer) + Count / Parts * Part;
        Begin[Part] = std::min<std::size_t>(Count, (Even & ~(KLargePage - 1)) -
                                                       reinterpret_cast<std::uintptr_t>(Buffer));
    }
    std::vector<std::size_t> Got(Parts, 0);
    RunInParallel(Parts, [&](std::size_t Part) {
        const std::size_t Length = Begin[Part + 1] - Begin[Part];
        Got[Part] = ReadAt(Descriptor, Buffer + Begin[Part], Length,
                           Start + static_cast<off_t>(Begin[Part]));
    });
    // A file that ended early gives what stands before its end.
    std::size_t Done = 0;
    for (std::size_t Part = 0; Part < Parts; ++Part) {
        Done += Got[Part];
        if (Got[Part] < Begin[Part + 1] - Begin[Part])
            break;
    }
    if (lseek(Descriptor, Start + static_cast<off_t>(Done), SEEK_SET) < 0)
        throw TKVError(KTextStreamReadError);
    return Done;
}

namespace {

// The mapped sources, for the handler of bus errors below: the system raises
// one when a mapped file has shrunk under a reader. Plain slots of atomics, as
// the handler may neither lock nor allocate.
struct TMappedRange {
    std::atomic<std::uintptr_t> Begin{0};
    std::atomic<std::uintptr_t> End{0};
};
TMappedRange MappedRanges[64];
std::atomic<std::uint64_t> LostPageReads{0};
std::uintptr_t PageSize = 4096;
struct sigaction EarlierBusHandler {};

void OnBusError(int Signal, siginfo_t* Info, void* Context) {
    const auto Address = reinterpret_cast<std::uintptr_t>(Info->si_addr);
    for (const TMappedRange& Range : MappedRanges) {
        const std::uintptr_t Begin = Range.Begin.load(std::memory_order_acquire);
        if (Begin == 0 || Address < Begin || Address >= Range.End.load(std::memory_order_acquire))
            continue;
        // The lost page is replaced by one of zero bytes, the read that failed
        // is repeated, and the conversion learns of it through the count.
        void* const Page = reinterpret_cast<void*>(Address & ~(PageSize - 1));
        if (mmap(Page, PageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
            MAP_FAILED) {
            LostPageReads.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    // Not a mapped source: whatever was to happen before happens.
    if ((EarlierBusHandler.sa_flags & SA_SIGINFO) != 0 &&
        EarlierBusHandler.sa_sigaction != nullptr) {
        EarlierBusHandler.sa_sigaction(Signal, Info, Context);
    } else if (EarlierBusHandler.sa_handler != SIG_DFL && EarlierBusHandler.sa_handler != SIG_IGN) {
        EarlierBusHandler.sa_handler(Signal);
    } else {
        // The faulting read runs again and ends the process as it would have.
        signal(SIGBUS, SIG_DFL);
    }
}

bool InstallBusHandler() {
    PageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction Action {};
    Action.sa_sigaction = OnBusError;
    Action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&Action.sa_mask);
    return sigaction(SIGBUS, &Action, &EarlierBusHandler) == 0;
}

void Unmap(char* Bytes, std::size_t Size) noexcept {
    for (TMappedRange& Range : MappedRanges) {
        if (Range.Begin.load(std::memory_order_acquire) ==
            reinterpret_cast<std::uintptr_t>(Bytes)) {
            munmap(Bytes, Size);
            Range.End.store(0, std::memory_order_release);
            Range.Begin.store(0, std::memory_order_release);
            return;
        }
    }
}

} // namespace

std::uint64_t SourceReadFaults() { return LostPageReads.load(std::memory_order_relaxed); }

TKVTextBlock* TSourceFile::MapWhole(std::string_view Head) {
#if defined(__linux__)
    // Reading a large file copies it into fresh memory, which the system must
    // first clear page by page; mapped, it is used where the system keeps it.
    constexpr std::uint64_t KWorthMapping = std::uint64_t(4) << 20;
    if (FileSize < KWorthMapping || FileSize > SIZE_MAX)
        return nullptr;
    static const bool HandlerInstalled = InstallBusHandler();
    if (!HandlerInstalled)
        return nullptr;
    const auto Size = static_cast<std::size_t>(FileSize);
    void* const Mapped = mmap(nullptr, Size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, Descriptor, 0);
    if (Mapped == MAP_FAILED)
        return nullptr;
    const auto Begin = reinterpret_cast<std::uintptr_t>(Mapped);
    for (TMappedRange& Range : MappedRanges) {
        std::uintptr_t Free = 0;
        if (!Range.Begin.compare_exchange_strong(Free, Begin, std::memory_order_acq_rel))
            continue;
        Range.End.store(Begin + Size, std::memory_order_release);
        // A file that has grown since it was opened, or changed the head
        // that has been read of it, is read on instead.
        char Beyond = 0;
        if (pread(Descriptor, &Beyond, 1, static_cast<off_t>(Size)) != 0 || Size < Head.size() ||
            std::string_view(static_cast<const char*>(Mapped), Head.size()) != Head) {
            Unmap(static_cast<char*>(Mapped), Size);
            return nullptr;
        }
        return TKVTextBlock::Wrap(static_cast<char*>(Mapped), Size, Unmap);
    }
    munmap(Mapped, Size);
#endif
    return nullptr;
}

TTargetFile::TTargetFile(const std::string& Path) : UserPath(Path) {
    FinalPath = FollowLinks(Path);
    const std::string Name = NameOf(FinalPath);
    struct stat Existing {};
    const bool Exists = stat(FinalPath.c_str(), &Existing) == 0;
    if (Name.empty() || (Exists && S_ISDIR(Existing.st_mode)))
        throw TKVError(CannotCreateFileText(UserPath));
    // A device or a pipe holds no document that a failed write could destroy,
    // and a regular file put in its place (/dev/null!) would break it for everyone.
    if (Exists && !S_ISREG(Existing.st_mode)) {
        Descriptor = open(FinalPath.c_str(), O_WRONLY | O_CLOEXEC);
        if (Descriptor < 0)
            throw TKVError(CannotCreateFileText(UserPath));
        return;
    }

    // A hidden name beside the target keeps the final rename on one file system.
    // It is cut short so that a target name near the system's limit still has room.
    const std::string Prefix = DirectoryOf(FinalPath) + "/." + Name.substr(0, 128) + ".kvconv-";
    for (unsigned Attempt = 0; Descriptor < 0; ++Attempt) {
        TemporaryPath = Prefix + std::to_string(getpid()) + "-" + std::to_string(Attempt) + ".tmp";
        Descriptor = open(TemporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Descriptor < 0 && (errno != EEXIST || Attempt >= 1000)) {
            TemporaryPath.clear();
            throw TKVError(CannotCreateFileText(UserPath));
        }
    }
    if (Exists && S_ISREG(Existing.st_mode)) {
        // The new document takes the place of the old file, so it keeps its owner and rights.
        if (fchown(Descriptor, Existing.st_uid, Existing.st_gid) != 0) {
            // Only the owner's rights can be kept then; that is what an editor does too.
        }
        fchmod(Descriptor, Existing.st_mode & 07777);
    }
}

TTargetFile::~TTargetFile() {
    if (!Committed)
        Discard();
}

void TTargetFile::Discard() noexcept {
    if (Descriptor >= 0)
        close(Descriptor);
    Descriptor = -1;
    if (!TemporaryPath.empty())
        unlink(TemporaryPath.c_str());
    TemporaryPath.clear();
}

void TTargetFile::Write(const char* Data, std::size_t Count) {
    while (Count > 0) {
        const ssize_t Put = write(Descriptor, Data, Count);
        if (Put < 0 && errno == EINTR)
            continue;
        if (Put <= 0)
            throw TKVError(KTextStreamWriteError);
        Data += Put;
        Count -= static_cast<std::size_t>(Put);
    }
}

void TTargetFile::Commit() {
    // Some file systems report a full disk only when the file is closed.
    const int Closed = close(Descriptor);
    Descriptor = -1;
    if (Closed != 0)
        throw TKVError(KTextStreamWriteError);
    if (!TemporaryPath.empty() && rename(TemporaryPath.c_str(), FinalPath.c_str()) != 0)
        throw TKVError(CannotCreateFileText(UserPath));
    Committed = true;
}

} // namespace kvconv

#endif

namespace kvconv {

TReadAhead::TReadAhead(TSourceFile& File, std::string_view Head, std::size_t BlockSize)
    : File(File), BlockSize(BlockSize), Head(Head) {
    for (TBlock& Block : Blocks)
        Block.Bytes.reset(new char[BlockSize]);
    try {
        Reader = std::thread([this] { Work(); });
    } catch (const std::exception&) {
        // Without a thread of its own the caller's thread reads each block when asked.
    }
}

TReadAhead::~TReadAhead() {
    {
        const std::lock_guard<std::mutex> Guard(Lock);
        Stop = true;
    }
    Changed.notify_all();
    if (Reader.joinable())
        Reader.join();
}

// The block's bytes (the first block begins with the head); full unless the file ends.
std::size_t TReadAhead::Fill(TBlock& Block, bool First) {
    std::size_t Size = 0;
    if (First) {
        std::copy(Head.begin(), Head.end(), Block.Bytes.get());
        Size = Head.size();
    }
    return Size + File.Read(Block.Bytes.get() + Size, BlockSize - Size);
}

void TReadAhead::Work() {
    for (std::size_t Index = 0;; ++Index) {
        TBlock& Block = Blocks[Index % 2];
        {
            std::unique_lock<std::mutex> Guard(Lock);
            Changed.wait(Guard, [&] { return Stop || !Block.Filled; });
            if (Stop)
                return;
        }
        std::size_t Size = 0;
        std::exception_ptr Failed;
        try {
            Size = Fill(Block, Index == 0);
        } catch (...) {
            Failed = std::current_exception();
        }
        const bool Last = Failed || Size < BlockSize;
        {
            const std::lock_guard<std::mutex> Guard(Lock);
            Block.Size = Size;
            Block.Filled = !Failed;
            Failure = Failed;
            Ended = Last;
        }
        Changed.notify_all();
        if (Last)
            return;
    }
}

std::string_view TReadAhead::Next() {
    if (!Reader.joinable()) {
        // Read on the caller's thread: one block, filled when asked for.
        if (Ended)
            return {};
        TBlock& Block = Blocks[0];
        const std::size_t Size = Fill(Block, Taken++ == 0);
        Ended = Size < BlockSize;
        return {Block.Bytes.get(), Size};
    }
    std::unique_lock<std::mutex> Guard(Lock);
    if (Taken > 0) {
        Blocks[(Taken - 1) % 2].Filled = false;
        Changed.notify_all();
    }
    TBlock& Block = Blocks[Taken % 2];
    Changed.wait(Guard, [&] { return Block.Filled || Ended; });
    if (!Block.Filled) {
        if (Failure)
            std::rethrow_exception(Failure);
        return {};
    }
    ++Taken;
    return {Block.Bytes.get(), Block.Size};
}

} // namespace kvconv
