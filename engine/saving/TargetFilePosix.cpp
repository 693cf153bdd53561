#include "saving/TargetFile.h"

#include "base/ConversionError.h"
#include "saving/HiddenNames.h"
#include "saving/PosixFiles.h"
#include "saving/TemporaryFiles.h"
#include "system/Streams.h"
#include "system/Tuning.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvconv {

namespace {

#if defined(O_TMPFILE)
bool unnamedFiles() { return engineTuning().unnamedTemporaryFiles; }
#endif

// The signals that programs end a run with, held back for this thread while it
// makes a file that removeTemporaryFiles() is to find: a handler on another
// thread waits for the making to end, a handler on this one would wait for
// itself.
class HeldEndingSignals {
public:
    HeldEndingSignals() {
        sigset_t ending;
        sigemptyset(&ending);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&ending, signal);
        m_held = pthread_sigmask(SIG_BLOCK, &ending, &m_earlier) == 0;
    }
    ~HeldEndingSignals() {
        if (m_held)
            pthread_sigmask(SIG_SETMASK, &m_earlier, nullptr);
    }
    HeldEndingSignals(const HeldEndingSignals&) = delete;
    HeldEndingSignals& operator=(const HeldEndingSignals&) = delete;

private:
    bool m_held = false;
    sigset_t m_earlier{};
};

} // namespace

namespace {

// Failing to make or to put the target in place; `error` is errno of the call
// that failed, taken before anything else could change it (0: none).
ConversionError cannotCreate(const std::string& userPath, int error) {
    return ConversionError(cannotCreateFileText(userPath), FileError::Step::CreateTarget, error);
}

ConversionError writeError(int error) {
    return ConversionError(kTextStreamWriteError, FileError::Step::WriteTarget, error);
}

// A file system that cannot sync at all (some FUSE and network mounts say so):
// there is nothing more to wait for, and the document is complete.
bool cannotSync(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

} // namespace

TargetFile::TargetFile(const FileLocation& location) : m_userPath(location.path) {
    const auto refuse = [this](int error) { return cannotCreate(m_userPath, error); };
    if (location.isStandardStream) {
        m_descriptor = copyOfStandardDescriptor(STDOUT_FILENO);
        if (m_descriptor < 0)
            throw refuse(errno);
        m_inPlace = true;
        return;
    }
    const std::string& path = location.path;
    if (nameOf(path).empty())
        throw refuse(0);
    // The system opens the target as it would for any writer: it follows the
    // links with its own protections, asks the target's own rights (not only
    // the folder's) and refuses a loop. Nothing is truncated or created yet,
    // and a pipe without a reader answers at once instead of blocking.
    int probe = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (probe < 0 && errno == ENXIO) {
        struct stat pipe {};
        if (stat(path.c_str(), &pipe) == 0 && S_ISFIFO(pipe.st_mode))
            probe = openPipeForWriting(path.c_str());
    }
    if (probe >= 0) {
        struct stat opened {};
        if (fstat(probe, &opened) != 0) {
            const int error = errno;
            close(probe);
            throw refuse(error);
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
            throw refuse(0);
        }
        try {
            // Readable by the caller alone until it has the old file's owner:
            // its rights are never wider than the old file's, not for a moment.
            openNewFile(m_finalPath, opened.st_mode & 0600);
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
        throw refuse(errno);

    struct stat link {};
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // A link to a file that does not exist yet: the system makes the file
        // where the link leads, if its protections allow it. The empty file is
        // removed again unless the document takes its place, also when a
        // signal ends the run.
        {
            const HeldEndingSignals held;
            TemporaryFileMaking making;
            // The link is followed by the system (O_EXCL would not follow it);
            // that the file did not exist a moment ago makes it this run's.
            probe =
                open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
            if (probe < 0)
                throw refuse(errno);
            m_finalPath = pathOfOpenFile(probe, path);
            close(probe);
            if (m_finalPath.empty())
                throw refuse(0);
            // Its name is known only now; the handler waits for `making` meanwhile.
            // A file that a signal could not remove is not kept.
            bool remembered = false;
            try {
                remembered = making.remember(m_finalPath);
            } catch (...) {
                unlink(m_finalPath.c_str());
                throw;
            }
            if (!remembered) {
                unlink(m_finalPath.c_str());
                throw refuse(ENAMETOOLONG);
            }
            m_createdPath = m_finalPath;
        }
        try {
            openNewFile(m_finalPath, 0666);
        } catch (...) {
            discard();
            throw;
        }
        return;
    }
    m_finalPath = path;
    openNewFile(path, 0666);
}

void TargetFile::openNewFile(const std::string& finalPath, unsigned mode) {
    const auto refuse = [this](int error) { return cannotCreate(m_userPath, error); };
    m_finalName = nameOf(finalPath);
    m_folder = open(directoryOf(finalPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        throw refuse(errno);
    if (m_finalName.empty() || m_finalName == "." || m_finalName == "..")
        throw refuse(0);
#if defined(O_TMPFILE)
    // A file without a name until it is complete: a run that ends in any way
    // before commit(), even killed, leaves nothing behind.
    if (unnamedFiles()) {
        m_descriptor =
            openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode));
        if (m_descriptor >= 0) {
            m_unnamed = true;
            return;
        }
        if (errno == EACCES || errno == EROFS || errno == ENOSPC || errno == EDQUOT)
            throw refuse(errno);
    }
#endif
    // Elsewhere a hidden name beside the target keeps the final rename on one
    // file system, and the handler of Ctrl-C and kill removes it.
    for (unsigned attempt = 0; m_descriptor < 0; ++attempt) {
        const std::string name = hiddenName(m_finalName, attempt);
        std::string temporaryPath = directoryOf(finalPath);
        temporaryPath.append("/").append(name);
        // Named before it exists, so that a signal in between cannot miss it;
        // a name the list cannot take is not made.
        const HeldEndingSignals held;
        TemporaryFileMaking making;
        if (!making.remember(temporaryPath))
            throw refuse(temporaryPath.size() > PATH_MAX ? ENAMETOOLONG : EINTR);
        m_descriptor = openat(m_folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              static_cast<mode_t>(mode));
        if (m_descriptor < 0) {
            const int error = errno;
            forgetTemporaryFile(temporaryPath);
            if (error != EEXIST || attempt >= 1000)
                throw refuse(error);
            continue;
        }
        m_temporaryPath = temporaryPath;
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
        forgetTemporaryFile(m_temporaryPath);
    }
    m_temporaryPath.clear();
    if (!m_createdPath.empty()) {
        unlink(m_createdPath.c_str());
        forgetTemporaryFile(m_createdPath);
    }
    m_createdPath.clear();
}

void TargetFile::write(const char* data, std::size_t count) {
    const HeldBrokenPipe held(m_inPlace);
    while (count > 0) {
        // A pipe or device may have been opened without blocking.
        const ssize_t put = writeWaiting(m_descriptor, data, count);
        if (put < 0 && errno == EPIPE)
            throw TargetReaderGone();
        if (put <= 0)
            throw writeError(put < 0 ? errno : 0);
        data += put;
        count -= static_cast<std::size_t>(put);
    }
}

// The unnamed file gets a hidden name only for the moment of the rename.
void TargetFile::linkIntoPlace() {
    const auto refuse = [this](int error) { return cannotCreate(m_userPath, error); };
    const std::string self = "/proc/self/fd/" + std::to_string(m_descriptor);
    for (unsigned attempt = 0;; ++attempt) {
        const std::string name = hiddenName(m_finalName, attempt);
        std::string temporaryPath = directoryOf(m_finalPath);
        temporaryPath.append("/").append(name);
        const HeldEndingSignals held;
        TemporaryFileMaking making;
        if (!making.remember(temporaryPath))
            throw refuse(temporaryPath.size() > PATH_MAX ? ENAMETOOLONG : EINTR);
        int linked = linkat(AT_FDCWD, self.c_str(), m_folder, name.c_str(), AT_SYMLINK_FOLLOW);
#if defined(AT_EMPTY_PATH)
        if (linked != 0 && errno == ENOENT)
            linked = linkat(m_descriptor, "", m_folder, name.c_str(), AT_EMPTY_PATH);
#endif
        if (linked == 0) {
            m_temporaryPath = temporaryPath;
            return;
        }
        const int error = errno;
        forgetTemporaryFile(temporaryPath);
        if (error != EEXIST || attempt >= 1000)
            throw refuse(error);
    }
}

void TargetFile::commit() {
    if (m_inPlace) {
        const int closed = close(m_descriptor);
        m_descriptor = -1;
        if (closed != 0 && errno != EINTR)
            throw writeError(errno);
        m_committed = true;
        return;
    }
    // The document reaches the disk before its name does: after a power cut the
    // target holds the old document or the whole new one, never an empty or
    // short file under the new name (the rename alone may reach the disk first).
    if (fsync(m_descriptor) != 0 && !cannotSync(errno))
        throw writeError(errno);
    if (m_unnamed)
        linkIntoPlace();
    // Some file systems report a full disk only when the file is closed.
    const int closed = close(m_descriptor);
    m_descriptor = -1;
    if (closed != 0)
        throw writeError(errno);
    const std::string temporaryName = nameOf(m_temporaryPath);
    if (renameat(m_folder, temporaryName.c_str(), m_folder, m_finalName.c_str()) != 0)
        throw cannotCreate(m_userPath, errno);
    forgetTemporaryFile(m_temporaryPath);
    m_temporaryPath.clear();
    // The new name is made lasting too. A failure here is not reported: the
    // document already stands in the target's place, and the system writes the
    // folder out on its own soon; calling the run failed would be untrue.
    fsync(m_folder);
    // The document stands where the run made the file; a signal from now on
    // leaves it there.
    if (!m_createdPath.empty())
        forgetTemporaryFile(m_createdPath);
    m_createdPath.clear();
    m_committed = true;
    removeLeftoversOfEndedRuns(m_folder, m_finalName);
}

} // namespace kvconv
