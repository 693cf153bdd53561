#include "WidePath.h"

#if defined(_WIN32)

#include <windows.h>

namespace kvconv {

std::wstring widePath(const std::string& path) {
    if (path.empty() || path.size() > 32767 || path.find('\0') != std::string::npos)
        return {};
    const int length = static_cast<int>(path.size());
    UINT CodePage = CP_UTF8;
    DWORD Flags = MB_ERR_INVALID_CHARS;
    int count = MultiByteToWideChar(CodePage, Flags, path.data(), length, nullptr, 0);
    if (count <= 0) {
        CodePage = CP_ACP;
        Flags = 0;
        count = MultiByteToWideChar(CodePage, Flags, path.data(), length, nullptr, 0);
    }
    if (count <= 0)
        return {};
    std::wstring Wide(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CodePage, Flags, path.data(), length, Wide.data(), count);
    return Wide;
}

} // namespace kvconv

#endif
