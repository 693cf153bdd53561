/*
 * Maps the operating system's error number to the coarse cause that a file error carries, with one
 * table per platform chosen at compile time.
 */
#include "base/ConversionError.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#endif

namespace kvconv {

FileError::Cause fileErrorCause(int systemError) {
    using Cause = FileError::Cause;
    switch (systemError) {
#if defined(_WIN32)
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return Cause::NoSpace;
    case ERROR_ACCESS_DENIED:
        return Cause::NoPermission;
    case ERROR_WRITE_PROTECT:
        return Cause::ReadOnly;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return Cause::Vanished;
    case ERROR_FILENAME_EXCED_RANGE:
        return Cause::NameTooLong;
#else
    case ENOSPC:
    case EDQUOT:
        return Cause::NoSpace;
    case EACCES:
    case EPERM:
        return Cause::NoPermission;
    case EROFS:
        return Cause::ReadOnly;
    case ENOENT:
    case ESTALE:
        return Cause::Vanished;
    case ENAMETOOLONG:
        return Cause::NameTooLong;
#endif
    // Also where 0 ends, which callers pass when there is no system error: neither table lists it.
    default:
        return Cause::Unknown;
    }
}

} // namespace kvconv
