/*
 * Turns a path's bytes into wide characters, trying strict UTF-8 first and the ANSI code page
 * second.
 */
#include "system/WidePath.h"

#if defined(_WIN32)

#include <windows.h>

namespace kvconv {

std::wstring widePath(const std::string& path) {
    if (path.empty() || path.size() > 32767 || path.find('\0') != std::string::npos)
        return {};
    const int length = static_cast<int>(path.size());
    UINT codePage = CP_UTF8;
    DWORD flags = MB_ERR_INVALID_CHARS;
    // The flag makes malformed UTF-8 fail instead of being replaced, which is what leads to the
    // second attempt. This call only measures; the converting call must use the same code page and
    // flags.
    int count = MultiByteToWideChar(codePage, flags, path.data(), length, nullptr, 0);
    if (count <= 0) {
        codePage = CP_ACP;
        flags = 0;
        count = MultiByteToWideChar(codePage, flags, path.data(), length, nullptr, 0);
    }
    if (count <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(codePage, flags, path.data(), length, wide.data(), count);
    return wide;
}

} // namespace kvconv

#endif
