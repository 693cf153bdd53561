#include "saving/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvconv {

namespace {

bool statOf(const FileLocation& location, int standardStream, struct stat& info) {
    return location.isStandardStream ? fstat(standardStream, &info) == 0
                                     : stat(location.path.c_str(), &info) == 0;
}

} // namespace

bool isSameFile(const FileLocation& source, const FileLocation& target) {
    struct stat sourceInfo {};
    struct stat targetInfo {};
    // A device or a pipe holds no data that writing could destroy.
    return statOf(source, STDIN_FILENO, sourceInfo) && statOf(target, STDOUT_FILENO, targetInfo) &&
           S_ISREG(sourceInfo.st_mode) && S_ISREG(targetInfo.st_mode) &&
           sourceInfo.st_dev == targetInfo.st_dev && sourceInfo.st_ino == targetInfo.st_ino;
}

bool isTerminalSource(const FileLocation& source) {
    if (source.isStandardStream)
        return isatty(STDIN_FILENO) != 0;
    struct stat info {};
    // Only a character device can be one; opening anything else could block or cost.
    if (stat(source.path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    const int descriptor = open(source.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return false;
    const bool terminal = isatty(descriptor) != 0;
    close(descriptor);
    return terminal;
}

} // namespace kvconv
