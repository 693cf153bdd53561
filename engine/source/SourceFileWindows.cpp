#include "source/SourceFile.h"

#include "base/ConversionError.h"
#include "system/Streams.h"
#include "system/WidePath.h"

#include <windows.h>

#include <algorithm>

namespace kvconv {

namespace {
constexpr DWORD kMaxChunk = 1u << 30;
} // namespace

// Nothing is mapped here, so nothing is lost under a reader.
SourceFile::SourceFile(const FileLocation& location, std::atomic<std::uint64_t>*) {
    const std::string& path = location.path;
    if (location.isStandardStream) {
        const HANDLE copy = copyOfStandardHandle(STD_INPUT_HANDLE);
        if (copy == nullptr)
            throw ConversionError(cannotOpenFileText(path), FileError::Step::OpenSource,
                                  static_cast<int>(GetLastError()));
        m_handle = copy;
        // Only a file read from its beginning has a known size.
        LARGE_INTEGER size{};
        LARGE_INTEGER position{};
        if (GetFileType(copy) == FILE_TYPE_DISK && GetFileSizeEx(copy, &size) &&
            SetFilePointerEx(copy, LARGE_INTEGER{}, &position, FILE_CURRENT) &&
            position.QuadPart == 0)
            m_size = static_cast<std::uint64_t>(size.QuadPart);
        return;
    }
    const std::wstring wide = widePath(path);
    // Others may read alongside, but a file that someone is writing is refused.
    const HANDLE file = wide.empty()
                            ? INVALID_HANDLE_VALUE
                            : CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw ConversionError(cannotOpenFileText(path), FileError::Step::OpenSource,
                              wide.empty() ? 0 : static_cast<int>(GetLastError()));
    m_handle = file;
    LARGE_INTEGER size{};
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size))
        m_size = static_cast<std::uint64_t>(size.QuadPart);
}

SourceFile::~SourceFile() { CloseHandle(static_cast<HANDLE>(m_handle)); }

std::size_t SourceFile::read(char* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(count - done, kMaxChunk));
        DWORD got = 0;
        if (!ReadFile(static_cast<HANDLE>(m_handle), buffer + done, ask, &got, nullptr)) {
            // a pipe whose writer has finished reports that as an error.
            if (GetLastError() == ERROR_BROKEN_PIPE)
                break;
            throw ConversionError(kTextStreamReadError, FileError::Step::ReadSource,
                                  static_cast<int>(GetLastError()));
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// Mapping pays on Linux, where it was measured; elsewhere the file is read.
std::shared_ptr<const char> SourceFile::mapWhole(std::string_view) { return nullptr; }

} // namespace kvconv
