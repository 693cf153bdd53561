/*
 * Splits paths as text, compares files by device and inode, finds the path of an open descriptor
 * and copies extended attributes between descriptors. The helpers share no state; pathOfOpenFile()
 * hands out a path only after sameFile() has matched it to the descriptor.
 */
#include "saving/PosixFiles.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#if defined(__linux__)
#include <sys/xattr.h>
#endif

namespace kvconv {

// Never empty, so the result can be opened: "/a/b.txt" gives "/a", "/b.txt" gives "/", and "b.txt"
// gives ".".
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
    // A path that ends in a slash gives an empty name, which TargetFile refuses.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool sameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

std::string pathOfOpenFile(int descriptor, const std::string& path) {
    struct stat opened {};
    if (fstat(descriptor, &opened) != 0)
        return {};
    std::vector<std::string> candidates;
    std::string named(PATH_MAX, '\0');
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = readlink(link.c_str(), named.data(), named.size());
    // readlink() adds no terminator and cuts a long path silently, so a result that fills the
    // buffer is dropped.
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
        // lstat() does not follow a final link, so a candidate that is itself a link is refused.
        if (!candidate.empty() && candidate.front() == '/' &&
            lstat(candidate.c_str(), &found) == 0 && S_ISREG(found.st_mode) &&
            sameFile(found, opened))
            return candidate;
    }
    return {};
}

void copyExtendedAttributes(int from, int to) {
#if defined(__linux__)
    const ssize_t listSize = flistxattr(from, nullptr, 0);
    if (listSize <= 0)
        return;
    std::string names(static_cast<std::size_t>(listSize), '\0');
    const ssize_t got = flistxattr(from, names.data(), names.size());
    if (got <= 0)
        return;
    names.resize(static_cast<std::size_t>(got));
    for (std::size_t begin = 0; begin < names.size();) {
        // Each name ends with a zero byte: after "user.a" at 0 the next begins at 7.
        const std::string name(names.c_str() + begin);
        begin += name.size() + 1;
        const ssize_t valueSize = fgetxattr(from, name.c_str(), nullptr, 0);
        // An attribute that cannot be read does not stop the others.
        if (valueSize < 0)
            continue;
        std::string value(static_cast<std::size_t>(valueSize), '\0');
        const ssize_t read = fgetxattr(from, name.c_str(), value.data(), value.size());
        if (read >= 0)
            fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(read), 0);
    }
#else
    (void)from;
    (void)to;
#endif
}

} // namespace kvconv
