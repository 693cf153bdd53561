#include "saving/TargetFile.h"

#include "base/ConversionError.h"
#include "system/Streams.h"
#include "system/WidePath.h"

#include <windows.h>

#include <algorithm>

namespace kvconv {

namespace {

// where the file name begins: after the last separator or a drive's colon.
std::size_t nameStart(const std::string& path) {
    const auto separator = path.find_last_of("/\\");
    if (separator != std::string::npos)
        return separator + 1;
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

constexpr DWORD kMaxChunk = 1u << 30;
// The attributes that SetFileAttributesW accepts.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Moves the old target aside to Backup and the new file into its place.
// ReplaceFileW carries the old file's security and creation time over and
// works while someone holds the old file open with delete sharing. Without a
// backup name it may fail having removed the old file, so one is always given,
// and the old file is put back from it when the new one did not arrive.
bool replaceExisting(const std::wstring& final, const std::wstring& temporary,
                     const std::wstring& backup) {
    if (ReplaceFileW(final.c_str(), temporary.c_str(), backup.c_str(),
                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        DeleteFileW(backup.c_str());
        return true;
    }
    if (GetFileAttributesW(final.c_str()) == INVALID_FILE_ATTRIBUTES)
        MoveFileExW(backup.c_str(), final.c_str(), 0);
    // where the file system cannot replace, a plain rename still does it in one step.
    return MoveFileExW(temporary.c_str(), final.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// Puts the finished temporary file in the target's place.
bool replaceTarget(const std::wstring& final, const std::wstring& temporary,
                   const std::wstring& backup) {
    const DWORD attributes = GetFileAttributesW(final.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return MoveFileExW(temporary.c_str(), final.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return false;
    // a read-only target refuses to be replaced; the user asked for it to be
    // overwritten, so the flag is lifted for the moment and given to the new file.
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly && !SetFileAttributesW(final.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY))
        return false;
    const bool replaced = replaceExisting(final, temporary, backup);
    if (replaced || readOnly)
        SetFileAttributesW(final.c_str(), attributes & kSettableAttributes);
    return replaced;
}

// Failing to make or to put the target in place, with the system's last error.
ConversionError cannotCreate(const std::string& userPath) {
    return ConversionError(cannotCreateFileText(userPath), FileError::Step::CreateTarget,
                           static_cast<int>(GetLastError()));
}

ConversionError writeError() {
    return ConversionError(kTextStreamWriteError, FileError::Step::WriteTarget,
                           static_cast<int>(GetLastError()));
}

} // namespace

TargetFile::TargetFile(const FileLocation& location)
    : m_userPath(location.path), m_finalPath(location.path) {
    if (location.isStandardStream) {
        m_handle = copyOfStandardHandle(STD_OUTPUT_HANDLE);
        if (m_handle == nullptr)
            throw cannotCreate(m_userPath);
        m_inPlace = true;
        return;
    }
    const std::string& path = location.path;
    const std::size_t start = nameStart(path);
    const std::wstring final = widePath(path);
    const DWORD existing =
        final.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(final.c_str());
    if (final.empty() || start == path.size() ||
        (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY)))
        throw ConversionError(cannotCreateFileText(m_userPath), FileError::Step::CreateTarget, 0);

    // Beside the target, so that the final move stays on one volume.
    const std::string prefix = path.substr(0, start) + "." + path.substr(start) + ".kvconv-";
    for (unsigned attempt = 0; m_handle == nullptr; ++attempt) {
        m_temporaryPath =
            prefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) + ".tmp";
        const HANDLE file = CreateFileW(widePath(m_temporaryPath).c_str(), GENERIC_WRITE, 0,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            m_handle = file;
        } else {
            const DWORD error = GetLastError();
            if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt >= 1000) {
                m_temporaryPath.clear();
                throw ConversionError(cannotCreateFileText(m_userPath),
                                      FileError::Step::CreateTarget, static_cast<int>(error));
            }
        }
    }
}

TargetFile::~TargetFile() {
    if (!m_committed)
        discard();
}

void TargetFile::discard() noexcept {
    if (m_handle != nullptr)
        CloseHandle(static_cast<HANDLE>(m_handle));
    m_handle = nullptr;
    if (!m_temporaryPath.empty())
        DeleteFileW(widePath(m_temporaryPath).c_str());
    m_temporaryPath.clear();
}

void TargetFile::write(const char* data, std::size_t count) {
    while (count > 0) {
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(count, kMaxChunk));
        DWORD put = 0;
        const bool written =
            WriteFile(static_cast<HANDLE>(m_handle), data, ask, &put, nullptr) != 0;
        // A pipe whose reading end is closed.
        if (!written && m_inPlace &&
            (GetLastError() == ERROR_NO_DATA || GetLastError() == ERROR_BROKEN_PIPE))
            throw TargetReaderGone();
        if (!written || put == 0)
            throw writeError();
        data += put;
        count -= put;
    }
}

void TargetFile::commit() {
    // The document reaches the disk before it takes the target's name, so that
    // a power cut leaves the old document or the whole new one.
    if (!m_inPlace && !FlushFileBuffers(static_cast<HANDLE>(m_handle)))
        throw writeError();
    const bool closed = CloseHandle(static_cast<HANDLE>(m_handle)) != 0;
    m_handle = nullptr;
    if (!closed)
        throw writeError();
    if (m_inPlace) {
        m_committed = true;
        return;
    }
    const std::string backup = m_temporaryPath.substr(0, m_temporaryPath.size() - 4) + ".old";
    if (!replaceTarget(widePath(m_finalPath), widePath(m_temporaryPath), widePath(backup)))
        throw cannotCreate(m_userPath);
    m_committed = true;
}

} // namespace kvconv
