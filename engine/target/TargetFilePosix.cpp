#include "TargetFile.h"

#include "ConversionError.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
