// Scratch files for the engine's tests and a notifier that records messages.
#pragma once

#include "Notifier.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kvconv::testing {

// A fresh folder under the system's temp folder, removed with everything in it.
class TTempDir {
public:
    TTempDir() {
        std::random_device Seed;
        const auto Base = std::filesystem::temp_directory_path();
        for (;;) {
            Root = Base / ("kvconv-engine-" + std::to_string(Seed()));
            if (std::filesystem::create_directory(Root))
                break;
        }
    }
    ~TTempDir() {
        std::error_code Ignored;
        std::filesystem::remove_all(Root, Ignored);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    std::filesystem::path Path() const { return Root; }
    // A path inside the folder, as the engine takes it.
    std::string File(const std::string& Name) const { return (Root / Name).string(); }

    // Names of everything in the folder, to see that no stray file was left.
    std::set<std::string> Names() const {
        std::set<std::string> Result;
        for (const auto& Entry : std::filesystem::directory_iterator(Root))
            Result.insert(Entry.path().filename().string());
        return Result;
    }

private:
    std::filesystem::path Root;
};

inline void WriteBytes(const std::string& Path, const std::string& Bytes) {
    std::ofstream File(Path, std::ios::binary | std::ios::trunc);
    File.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    ASSERT_TRUE(File.good()) << Path;
}

inline std::string ReadBytes(const std::string& Path) {
    std::ifstream File(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

class TRecordingNotifier final : public TNotifier {
public:
    void ShowMessage(TMessageKind Kind, const std::string& Text) override {
        Messages.emplace_back(Kind, Text);
    }
    std::vector<std::pair<TMessageKind, std::string>> Messages;
};

using TMessages = std::vector<std::pair<TMessageKind, std::string>>;

} // namespace kvconv::testing
