/*
 * Duplicates a standard handle within this process, with the same access and not inheritable by
 * child processes.
 */
#include "system/Streams.h"

namespace kvconv {

HANDLE copyOfStandardHandle(DWORD which) {
    HANDLE copy = nullptr;
    const HANDLE process = GetCurrentProcess();
    if (!DuplicateHandle(process, GetStdHandle(which), process, &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

} // namespace kvconv
