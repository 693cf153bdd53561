// Scratch files for the engine's tests and the knobs they turn.
#pragma once

#include "kvconv/Conversion.h"
#include "source/SourceFile.h"
#include "system/AllocationFailure.h"
#include "system/MemoryBudget.h"
#include "system/Tuning.h"
#include "texts/ConversionTexts.h"

#include <gtest/gtest.h>

#include <cstdint>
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
class TempDir {
public:
    TempDir() {
        std::random_device seed;
        const auto base = std::filesystem::temp_directory_path();
        for (;;) {
            m_root = base / ("kvconv-engine-" + std::to_string(seed()));
            if (std::filesystem::create_directory(m_root))
                break;
        }
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::filesystem::path path() const { return m_root; }
    // A path inside the folder, as the engine takes it.
    std::string file(const std::string& name) const { return (m_root / name).string(); }

    // Names of everything in the folder, to see that no stray file was left.
    std::set<std::string> names() const {
        std::set<std::string> result;
        for (const auto& entry : std::filesystem::directory_iterator(m_root))
            result.insert(entry.path().filename().string());
        return result;
    }

private:
    std::filesystem::path m_root;
};

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << path;
}

inline std::string readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The messages of a conversion's outcome.
using Messages = std::vector<std::pair<MessageKind, std::string>>;

#if defined(KVCONV_TESTING)
// Maps sources from `bytes` on while it lives, so that a small file takes the
// way a large one takes; the usual size comes back afterwards.
class SmallestMappedSize {
public:
    explicit SmallestMappedSize(std::uint64_t bytes) {
        // 0: the usual size.
        tuneEngine(&EngineTuning::smallestMappedSize,
                   bytes != 0 ? bytes : EngineTuning{}.smallestMappedSize);
    }
    ~SmallestMappedSize() { restoreEngineTuning(&EngineTuning::smallestMappedSize); }
    SmallestMappedSize(const SmallestMappedSize&) = delete;
    SmallestMappedSize& operator=(const SmallestMappedSize&) = delete;
};

// Counts allocation points afresh and, whatever the test did, switches every
// injected failure off again (the failing allocation, the pinned memory figure).
struct InjectionGuard {
    InjectionGuard() { clearAllocationPointCounter(); }
    ~InjectionGuard() {
        failAllocationAfter(-1);
        restoreEngineTuning(&EngineTuning::availableMemoryBytes);
    }
    InjectionGuard(const InjectionGuard&) = delete;
    InjectionGuard& operator=(const InjectionGuard&) = delete;
};
#endif

} // namespace kvconv::testing
