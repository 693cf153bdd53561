#include "TargetFile.h"

#include "ConversionError.h"
#include "SourceFile.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(__linux__)
#include <sys/xattr.h>
#endif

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

// Named temporary files that exist right now, for the handler of the signals
// that end a run from outside (Ctrl-C, kill, a closed terminal): it removes
// them before the process ends. Plain slots, as a handler may neither lock
// nor allocate.
struct NamedTemporary {
    std::atomic<bool> used{false};
    std::atomic<bool> ready{false};
    char path[PATH_MAX + 1] = {};
};
NamedTemporary namedTemporaries[8];
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction earlierHandlers[3]{};

void onEndingSignal(int signal) {
    const int savedErrno = errno;
    for (NamedTemporary& slot : namedTemporaries) {
        if (slot.ready.load(std::memory_order_acquire))
            unlink(slot.path);
    }
    for (std::size_t index = 0; index < 3; ++index) {
        if (kCleanedSignals[index] != signal)
            continue;
        const struct sigaction& earlier = earlierHandlers[index];
        if ((earlier.sa_flags & SA_SIGINFO) == 0 && earlier.sa_handler != SIG_DFL &&
            earlier.sa_handler != SIG_IGN) {
            earlier.sa_handler(signal);
            errno = savedErrno;
            return;
        }
    }
    // Ends the process as the signal would have without us.
    ::signal(signal, SIG_DFL);
    raise(signal);
    errno = savedErrno;
}

bool installEndingHandlers() {
    for (std::size_t index = 0; index < 3; ++index) {
        struct sigaction current {};
        if (sigaction(kCleanedSignals[index], nullptr, &current) != 0)
            continue;
        // A signal that was to be ignored (nohup) stays ignored; a handler that
        // takes extra information is someone else's to keep.
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler == SIG_IGN)
            continue;
        earlierHandlers[index] = current;
        struct sigaction action {};
        action.sa_handler = onEndingSignal;
        sigemptyset(&action.sa_mask);
        for (const int other : kCleanedSignals)
            sigaddset(&action.sa_mask, other);
        sigaction(kCleanedSignals[index], &action, nullptr);
    }
    return true;
}

NamedTemporary* rememberTemporary(const std::string& path) {
    static const bool installed = installEndingHandlers();
    (void)installed;
    if (path.size() > PATH_MAX)
        return nullptr;
    for (NamedTemporary& slot : namedTemporaries) {
        bool free = false;
        if (!slot.used.compare_exchange_strong(free, true, std::memory_order_acq_rel))
            continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.ready.store(true, std::memory_order_release);
        return &slot;
    }
    return nullptr;
}

void forgetTemporary(const std::string& path) noexcept {
    for (NamedTemporary& slot : namedTemporaries) {
        if (slot.ready.load(std::memory_order_acquire) && path == slot.path) {
            slot.ready.store(false, std::memory_order_release);
            slot.used.store(false, std::memory_order_release);
            return;
        }
    }
}

std::atomic<bool> unnamedFiles{true};

// What the hidden names of every run writing this target begin with. The
// target's name is cut short so that a name near the system's limit still
// leaves room.
std::string hiddenNamePrefix(const std::string& finalName) {
    std::string name(1, '.');
    name.append(finalName, 0, 128);
    name.append(".kvconv-");
    return name;
}

// The hidden name of the new file beside the target: prefix, process, attempt.
std::string hiddenName(const std::string& finalName, unsigned attempt) {
    std::string name = hiddenNamePrefix(finalName);
    name.append(std::to_string(getpid()));
    name.push_back('-');
    name.append(std::to_string(attempt));
    name.append(".tmp");
    return name;
}

// The process that made a hidden name with this prefix; 0 for any other name.
pid_t makerOfHiddenName(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix))
        return 0;
    name.remove_prefix(prefix.size());
    const char* const end = name.data() + name.size();
    int maker = 0;
    const auto [afterMaker, makerError] = std::from_chars(name.data(), end, maker);
    if (makerError != std::errc() || maker <= 0 || afterMaker == end || *afterMaker != '-')
        return 0;
    unsigned attempt = 0;
    const auto [afterAttempt, attemptError] = std::from_chars(afterMaker + 1, end, attempt);
    if (attemptError != std::errc() || std::string_view(afterAttempt, end - afterAttempt) != ".tmp")
        return 0;
    return static_cast<pid_t>(maker);
}

// A file of another run that nobody has written to for this long is not
// being written: a run writes its document without pauses.
constexpr time_t kQuietSecondsOfALeftover = 60;

// A run killed outright (SIGKILL, a crash) while its file had a hidden name
// leaves that name behind, as no handler runs then. The next run that
// replaces the same target removes such files: those of this user whose
// process no longer runs here and that have been quiet for a minute (in a
// folder shared over the network a process of that number may be writing
// on another computer, and it would still be writing).
void removeLeftoversOfEndedRuns(int folder, const std::string& finalName) {
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* const entries = fdopendir(listing);
    if (entries == nullptr) {
        close(listing);
        return;
    }
    const std::string prefix = hiddenNamePrefix(finalName);
    const time_t now = time(nullptr);
    std::vector<std::string> leftovers;
    while (const dirent* entry = readdir(entries)) {
        const pid_t maker = makerOfHiddenName(entry->d_name, prefix);
        if (maker == 0 || maker == getpid() || kill(maker, 0) == 0 || errno != ESRCH)
            continue;
        struct stat found {};
        if (fstatat(listing, entry->d_name, &found, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(found.st_mode) && found.st_uid == geteuid() &&
            now - found.st_mtime >= kQuietSecondsOfALeftover)
            leftovers.emplace_back(entry->d_name);
    }
    for (const std::string& leftover : leftovers)
        unlinkat(listing, leftover.c_str(), 0);
    closedir(entries);
}

bool sameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The name of the file behind an open descriptor, checked against it: the
// system's own record first, the resolved path where there is none.
std::string pathOfOpenFile(int descriptor, const std::string& path) {
    struct stat opened {};
    if (fstat(descriptor, &opened) != 0)
        return {};
    std::vector<std::string> candidates;
    std::string named(PATH_MAX, '\0');
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = readlink(link.c_str(), named.data(), named.size());
    if (length > 0 && static_cast<std::size_t>(length) < named.size()) {
        named.resize(static_cast<std::size_t>(length));
        candidates.push_back(named);
    }
    if (char* const resolved = realpath(path.c_str(), nullptr)) {
        candidates.emplace_back(resolved);
        std::free(resolved);
    }
    for (const std::string& candidate : candidates) {
        struct stat found {};
        if (!candidate.empty() && candidate.front() == '/' &&
            lstat(candidate.c_str(), &found) == 0 && S_ISREG(found.st_mode) &&
            sameFile(found, opened))
            return candidate;
    }
    return {};
}

// A pipe's other end may come later; the wait is bounded so that no run
// hangs for ever on a pipe nobody reads.
int openPipeForWriting(const std::string& path) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(pipeWaitMilliseconds());
    for (;;) {
        const int descriptor = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (descriptor >= 0 || errno != ENXIO || std::chrono::steady_clock::now() >= deadline)
            return descriptor;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

#if defined(__linux__)
// Extended attributes (access control lists among them) go with the new
// file where the system lets the caller set them; what it refuses is left out.
void copyExtendedAttributes(int from, int to) {
    const ssize_t listSize = flistxattr(from, nullptr, 0);
    if (listSize <= 0)
        return;
    std::string names(static_cast<std::size_t>(listSize), '\0');
    const ssize_t got = flistxattr(from, names.data(), names.size());
    if (got <= 0)
        return;
    names.resize(static_cast<std::size_t>(got));
    for (std::size_t begin = 0; begin < names.size();) {
        const std::string name(names.c_str() + begin);
        begin += name.size() + 1;
        const ssize_t valueSize = fgetxattr(from, name.c_str(), nullptr, 0);
        if (valueSize < 0)
            continue;
        std::string value(static_cast<std::size_t>(valueSize), '\0');
        const ssize_t read = fgetxattr(from, name.c_str(), value.data(), value.size());
        if (read >= 0)
            fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(read), 0);
    }
}
#endif

} // namespace

#if defined(KVCONV_TESTING)
void useUnnamedTemporaryFiles(bool use) { unnamedFiles = use; }
#endif

TargetFile::TargetFile(const FileLocation& location) : m_userPath(location.path) {
    const auto refuse = [this] { return ConversionError(cannotCreateFileText(m_userPath)); };
    if (location.isStandardStream) {
        // A copy of the descriptor, so that the stream stays open for the rest of the process.
        m_descriptor = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        if (m_descriptor < 0)
            throw refuse();
        m_inPlace = true;
        return;
    }
    const std::string& path = location.path;
    if (nameOf(path).empty())
        throw refuse();
    // The system opens the target as it would for any writer: it follows the
    // links with its own protections, asks the target's own rights (not only
    // the folder's) and refuses a loop. Nothing is truncated or created yet,
    // and a pipe without a reader answers at once instead of blocking.
    int probe = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (probe < 0 && errno == ENXIO) {
        struct stat pipe {};
        if (stat(path.c_str(), &pipe) == 0 && S_ISFIFO(pipe.st_mode))
            probe = openPipeForWriting(path);
    }
    if (probe >= 0) {
        struct stat opened {};
        if (fstat(probe, &opened) != 0) {
            close(probe);
            throw refuse();
        }
        // A device or a pipe holds no document that a failed write could
        // destroy, and a regular file put in its place (/dev/null!) would break
        // it for everyone: it is written in place, in order.
        if (!S_ISREG(opened.st_mode)) {
            m_descriptor = probe;
            m_inPlace = true;
            return;
        }
        m_finalPath = pathOfOpenFile(probe, path);
        if (m_finalPath.empty()) {
            close(probe);
            throw refuse();
        }
        try {
            openNewFile(m_finalPath);
        } catch (...) {
            close(probe);
            throw;
        }
        // The new document takes the place of the old file, so it keeps its
        // owner, rights and extended attributes as far as the caller may set them.
        if (fchown(m_descriptor, opened.st_uid, opened.st_gid) != 0) {
            // Only the owner's rights can be kept then; that is what an editor does too.
        }
        fchmod(m_descriptor, opened.st_mode & 07777);
#if defined(__linux__)
        copyExtendedAttributes(probe, m_descriptor);
#endif
        close(probe);
        return;
    }
    if (errno != ENOENT)
        throw refuse();

    struct stat link {};
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // A link to a file that does not exist yet: the system makes the file
        // where the link leads, if its protections allow it. The empty file is
        // removed again unless the document takes its place.
        probe = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                     0666);
        if (probe < 0 && errno == EEXIST)
            probe =
                open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
        if (probe < 0)
            throw refuse();
        m_finalPath = pathOfOpenFile(probe, path);
        close(probe);
        if (m_finalPath.empty())
            throw refuse();
        m_createdPath = m_finalPath;
        try {
            openNewFile(m_finalPath);
        } catch (...) {
            unlink(m_createdPath.c_str());
            throw;
        }
        return;
    }
    m_finalPath = path;
    openNewFile(path);
}

void TargetFile::openNewFile(const std::string& finalPath) {
    const auto refuse = [this] { return ConversionError(cannotCreateFileText(m_userPath)); };
    m_finalName = nameOf(finalPath);
    m_folder = open(directoryOf(finalPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0 || m_finalName.empty() || m_finalName == "." || m_finalName == "..")
        throw refuse();
#if defined(O_TMPFILE)
    // A file without a name until it is complete: a run that ends in any way
    // before commit(), even killed, leaves nothing behind.
    if (unnamedFiles.load(std::memory_order_relaxed)) {
        m_descriptor = openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (m_descriptor >= 0) {
            m_unnamed = true;
            return;
        }
        if (errno == EACCES || errno == EROFS || errno == ENOSPC || errno == EDQUOT)
            throw refuse();
    }
#endif
    // Elsewhere a hidden name beside the target keeps the final rename on one
    // file system, and the handler of Ctrl-C and kill removes it.
    for (unsigned attempt = 0; m_descriptor < 0; ++attempt) {
        const std::string name = hiddenName(m_finalName, attempt);
        m_temporaryPath = directoryOf(finalPath);
        m_temporaryPath.append("/").append(name);
        // Named before it exists, so that a signal in between cannot miss it.
        rememberTemporary(m_temporaryPath);
        m_descriptor =
            openat(m_folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_descriptor < 0) {
            forgetTemporary(m_temporaryPath);
            m_temporaryPath.clear();
            if (errno != EEXIST || attempt >= 1000)
                throw refuse();
        }
    }
}

TargetFile::~TargetFile() {
    if (!m_committed)
        discard();
    if (m_folder >= 0)
        close(m_folder);
}

void TargetFile::discard() noexcept {
    if (m_descriptor >= 0)
        close(m_descriptor);
    m_descriptor = -1;
    if (!m_temporaryPath.empty()) {
        unlink(m_temporaryPath.c_str());
        forgetTemporary(m_temporaryPath);
    }
    m_temporaryPath.clear();
    if (!m_createdPath.empty())
        unlink(m_createdPath.c_str());
    m_createdPath.clear();
}

namespace {

// A pipe whose reader has gone answers a write with SIGPIPE, which would end
// the whole process (the window with it). While a pipe is written the signal
// is held back for this thread, and one that the write raised is taken
// away, so that the write fails like any other.
class HeldBrokenPipe {
public:
    explicit HeldBrokenPipe(bool hold) : m_held(hold) {
        if (!m_held)
            return;
        sigemptyset(&m_brokenPipe);
        sigaddset(&m_brokenPipe, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        // One that is pending already is not ours to take.
        m_held = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 0 &&
                 pthread_sigmask(SIG_BLOCK, &m_brokenPipe, &m_earlier) == 0;
    }
    ~HeldBrokenPipe() {
        if (!m_held)
            return;
        const timespec noWait{0, 0};
        while (sigtimedwait(&m_brokenPipe, nullptr, &noWait) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &m_earlier, nullptr);
    }
    HeldBrokenPipe(const HeldBrokenPipe&) = delete;
    HeldBrokenPipe& operator=(const HeldBrokenPipe&) = delete;

private:
    bool m_held;
    sigset_t m_brokenPipe{};
    sigset_t m_earlier{};
};

} // namespace

void TargetFile::write(const char* data, std::size_t count) {
    const HeldBrokenPipe held(m_inPlace);
    while (count > 0) {
        const ssize_t put = ::write(m_descriptor, data, count);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A pipe or device opened without blocking: wait until it takes more.
            pollfd ready{m_descriptor, POLLOUT, 0};
            if (poll(&ready, 1, -1) >= 0 || errno == EINTR)
                continue;
        }
        if (put <= 0)
            throw ConversionError(kTextStreamWriteError);
        data += put;
        count -= static_cast<std::size_t>(put);
    }
}

// The unnamed file gets a hidden name only for the moment of the rename.
void TargetFile::linkIntoPlace() {
    const auto refuse = [this] { return ConversionError(cannotCreateFileText(m_userPath)); };
    const std::string self = "/proc/self/fd/" + std::to_string(m_descriptor);
    for (unsigned attempt = 0;; ++attempt) {
        const std::string name = hiddenName(m_finalName, attempt);
        m_temporaryPath = directoryOf(m_finalPath);
        m_temporaryPath.append("/").append(name);
        rememberTemporary(m_temporaryPath);
        int linked = linkat(AT_FDCWD, self.c_str(), m_folder, name.c_str(), AT_SYMLINK_FOLLOW);
#if defined(AT_EMPTY_PATH)
        if (linked != 0 && errno == ENOENT)
            linked = linkat(m_descriptor, "", m_folder, name.c_str(), AT_EMPTY_PATH);
#endif
        if (linked == 0)
            return;
        forgetTemporary(m_temporaryPath);
        m_temporaryPath.clear();
        if (errno != EEXIST || attempt >= 1000)
            throw refuse();
    }
}

void TargetFile::commit() {
    if (m_inPlace) {
        const int closed = close(m_descriptor);
        m_descriptor = -1;
        if (closed != 0 && errno != EINTR)
            throw ConversionError(kTextStreamWriteError);
        m_committed = true;
        return;
    }
    if (m_unnamed)
        linkIntoPlace();
    // Some file systems report a full disk only when the file is closed.
    const int closed = close(m_descriptor);
    m_descriptor = -1;
    if (closed != 0)
        throw ConversionError(kTextStreamWriteError);
    const std::string temporaryName = nameOf(m_temporaryPath);
    if (renameat(m_folder, temporaryName.c_str(), m_folder, m_finalName.c_str()) != 0)
        throw ConversionError(cannotCreateFileText(m_userPath));
    forgetTemporary(m_temporaryPath);
    m_temporaryPath.clear();
    m_createdPath.clear();
    m_committed = true;
    removeLeftoversOfEndedRuns(m_folder, m_finalName);
}

} // namespace kvconv
