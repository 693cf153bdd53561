// A scratch folder of its own under the user's temporary folder, made and
// named through the wide-character API, and removed with everything in it
// (read-only files too) when the test ends.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace kvconv::testing {

class WideTempDir {
public:
    explicit WideTempDir(const std::wstring& prefix) {
        wchar_t temp[MAX_PATH + 1] = {};
        if (GetTempPathW(MAX_PATH + 1, temp) == 0)
            return;
        for (unsigned attempt = 0; m_dir.empty() && attempt < 100; ++attempt) {
            const std::filesystem::path candidate =
                std::filesystem::path(temp) /
                (prefix + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt));
            if (CreateDirectoryW(candidate.c_str(), nullptr))
                m_dir = candidate;
        }
    }
    ~WideTempDir() {
        if (m_dir.empty())
            return;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir, ignored))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        std::filesystem::remove_all(m_dir, ignored);
    }
    WideTempDir(const WideTempDir&) = delete;
    WideTempDir& operator=(const WideTempDir&) = delete;

    // Empty when no folder could be made.
    const std::filesystem::path& path() const { return m_dir; }

private:
    std::filesystem::path m_dir;
};

} // namespace kvconv::testing
