// A scratch folder of its own under the user's temporary folder, made and
// named through the wide-character API, and removed with everything in it
// (read-only files too) when the test ends.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace kvconv::testing {

class TWideTempDir {
public:
    explicit TWideTempDir(const std::wstring& Prefix) {
        wchar_t Temp[MAX_PATH + 1] = {};
        if (GetTempPathW(MAX_PATH + 1, Temp) == 0)
            return;
        for (unsigned Attempt = 0; Dir.empty() && Attempt < 100; ++Attempt) {
            const std::filesystem::path Candidate =
                std::filesystem::path(Temp) /
                (Prefix + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(Attempt));
            if (CreateDirectoryW(Candidate.c_str(), nullptr))
                Dir = Candidate;
        }
    }
    ~TWideTempDir() {
        if (Dir.empty())
            return;
        std::error_code Ignored;
        for (const auto& Entry : std::filesystem::recursive_directory_iterator(Dir, Ignored))
            SetFileAttributesW(Entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        std::filesystem::remove_all(Dir, Ignored);
    }
    TWideTempDir(const TWideTempDir&) = delete;
    TWideTempDir& operator=(const TWideTempDir&) = delete;

    // Empty when no folder could be made.
    const std::filesystem::path& Path() const { return Dir; }

private:
    std::filesystem::path Dir;
};

} // namespace kvconv::testing
