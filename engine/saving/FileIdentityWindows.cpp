/*
 * Answers both questions through Win32 handles: openToAsk supplies one for a path or a standard
 * stream, identityOf reads the volume and file index from it, and isSameFile compares two such
 * results. isTerminalSource asks the handle for a console mode instead. Whatever cannot be opened
 * or queried counts as a no.
 */
#include "saving/FileIdentity.h"

#include "system/WidePath.h"

#include <windows.h>

namespace kvconv {

namespace {

// The handle of a location, opened only to ask about it; null for none.
HANDLE openToAsk(const FileLocation& location, DWORD standardStream, DWORD access, bool& owned) {
    owned = false;
    if (location.isStandardStream) {
        const HANDLE handle = GetStdHandle(standardStream);
        // GetStdHandle gives null when the process has no such stream, so both cases reach the
        // caller as null. owned stays false: closing this handle would take the stream from the
        // rest of the process.
        return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
    }
    const std::wstring wide = widePath(location.path);
    if (wide.empty())
        return nullptr;
    const HANDLE handle =
        CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    owned = true;
    return handle;
}

bool identityOf(const FileLocation& location, DWORD standardStream,
                BY_HANDLE_FILE_INFORMATION& info) {
    bool owned = false;
    // Access 0 is enough to query attributes and asks for no right to the file's data.
    const HANDLE handle = openToAsk(location, standardStream, 0, owned);
    if (handle == nullptr)
        return false;
    const bool known = GetFileType(handle) == FILE_TYPE_DISK &&
                       GetFileInformationByHandle(handle, &info) &&
                       (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (owned)
        CloseHandle(handle);
    return known;
}

} // namespace

bool isSameFile(const FileLocation& source, const FileLocation& target) {
    BY_HANDLE_FILE_INFORMATION sourceInfo{};
    BY_HANDLE_FILE_INFORMATION targetInfo{};
    return identityOf(source, STD_INPUT_HANDLE, sourceInfo) &&
           identityOf(target, STD_OUTPUT_HANDLE, targetInfo) &&
           sourceInfo.dwVolumeSerialNumber == targetInfo.dwVolumeSerialNumber &&
           sourceInfo.nFileIndexHigh == targetInfo.nFileIndexHigh &&
           sourceInfo.nFileIndexLow == targetInfo.nFileIndexLow;
}

bool isTerminalSource(const FileLocation& source) {
    bool owned = false;
    const HANDLE handle = openToAsk(source, STD_INPUT_HANDLE, GENERIC_READ, owned);
    if (handle == nullptr)
        return false;
    DWORD mode = 0;
    // NUL is a character device too, but GetConsoleMode fails for it; on a console that call needs
    // the GENERIC_READ requested above.
    const bool console = GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
    if (owned)
        CloseHandle(handle);
    return console;
}

} // namespace kvconv
