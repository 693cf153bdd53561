// What the fuzzers share: a scratch source file through which inputs reach the
// program's own loader, either way of reading it, the document as a string,
// and a check that stops the run when a property fails.
#pragma once

#include "DocumentOf.h"
#include "document/DocumentWriter.h"
#include "kvconv/Conversion.h"
#include "model/Store.h"
#include "source/SourceFile.h"
#include "source/SourceLoader.h"
#include "system/AllocationFailure.h"
#include "system/MemoryBudget.h"
#include "system/Tuning.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvconv::fuzz {

inline constexpr std::string_view kHead = "<kvx version=\"1.0\">\r\n<data>\r\n";
inline constexpr std::string_view kTail = "</kvx>";

// A high project number makes the reader generate that many captions. The
// fuzzers pin the memory the engine may plan with, so that such inputs end in
// the out-of-memory refusal quickly instead of building huge lists each run.
inline constexpr std::uint64_t kMemoryBudgetBytes = std::uint64_t(1) << 20;

inline void pinMemoryBudget() {
    tuneEngine(&EngineTuning::availableMemoryBytes, kMemoryBudgetBytes);
}

// libFuzzer reports an abort as a crash and keeps the input that caused it.
inline void require(bool holds, const char* property) {
    if (holds)
        return;
    std::fprintf(stderr, "property violated: %s\n", property);
    std::abort();
}

inline std::string_view asBytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// How the loader takes the file in: mapped whole, or read into memory.
enum class SourceWay { Mapped, Read };

// The one source file of this process, named after it, rewritten for every
// input and removed at exit. Each input gets a fresh file under the same name:
// a store may still view the mapped bytes of the one before, which must stay
// as they were.
class ScratchSource {
public:
    ScratchSource()
        : m_path((std::filesystem::temp_directory_path() /
                  ("kvconv-fuzz-" + std::to_string(std::random_device()()) + ".kvf"))
                     .string()) {}
    ~ScratchSource() { std::remove(m_path.c_str()); }
    ScratchSource(const ScratchSource&) = delete;
    ScratchSource& operator=(const ScratchSource&) = delete;

    const std::string& path() const { return m_path; }

    void write(std::string_view bytes) const {
        std::remove(m_path.c_str());
        std::FILE* const file = std::fopen(m_path.c_str(), "wb");
        require(file != nullptr, "the scratch source can be made");
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        require(std::fclose(file) == 0 && written, "the scratch source can be written");
    }

private:
    std::string m_path;
};

inline const ScratchSource& scratchSource() {
    static const ScratchSource source;
    return source;
}

// The bytes through the program's loader, taken in the way asked for.
// `lostReads`, when given, must outlive the store.
inline SourceReading loadSource(Store& store, std::string_view bytes, SourceWay way,
                                std::atomic<std::uint64_t>* lostReads = nullptr) {
    scratchSource().write(bytes);
    tuneEngine(&EngineTuning::smallestMappedSize,
               way == SourceWay::Mapped ? 1 : std::numeric_limits<std::uint64_t>::max());
    return loadSourceFile(store, scratchSource().path(), lostReads);
}

using testsupport::documentOf;
using testsupport::StringSink;

// Entries compared field by field, times by their bits (a NaN equals itself).
inline bool sameFixedFields(const Entry& left, const Entry& right) {
    return std::bit_cast<std::uint64_t>(left.startTime) ==
               std::bit_cast<std::uint64_t>(right.startTime) &&
           std::bit_cast<std::uint64_t>(left.endTime) ==
               std::bit_cast<std::uint64_t>(right.endTime) &&
           left.project == right.project && left.extra == right.extra;
}

inline bool sameEntry(const Entry& left, const Entry& right) {
    return sameFixedFields(left, right) && left.comment == right.comment;
}

inline bool sameStore(const Store& left, const Store& right) {
    if (left.entries.size() != right.entries.size() ||
        left.projects.size() != right.projects.size() ||
        left.projectCount() != right.projectCount() || left.defaultProject != right.defaultProject)
        return false;
    for (std::size_t index = 0; index < left.entries.size(); ++index)
        if (!sameEntry(left.entries[index], right.entries[index]))
            return false;
    for (std::size_t index = 0; index < left.projects.size(); ++index)
        if (left.projects[index].caption != right.projects[index].caption)
            return false;
    return true;
}

} // namespace kvconv::fuzz
