// What the fuzzers share: loading a source from bytes the way the driver does,
// a notifier that records, and a check that stops the run when a property fails.
#pragma once

#include "AllocationHook.h"
#include "FileHeader.h"
#include "LegacyReader.h"
#include "MemoryStream.h"
#include "Notifier.h"
#include "Store.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

inline void pinMemoryBudget() { overrideAvailableMemoryBytes(kMemoryBudgetBytes); }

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

class RecordingNotifier final : public Notifier {
public:
    void showMessage(MessageKind kind, const std::string& text) override {
        messages.emplace_back(kind, text);
    }
    std::vector<std::pair<MessageKind, std::string>> messages;
};

// The driver's choice of reader, on bytes instead of a file: a signed file goes
// to the signed-file loader, everything else to the legacy reader.
inline bool loadSourceBytes(Store& store, Notifier& notifier, std::string_view bytes) {
    MemoryStream stream;
    stream.loadFromBytes(bytes);
    std::uint8_t version = 0;
    std::uint8_t flag = 0;
    const bool isSigned = readFileHeader(stream, version, flag);
    stream.setPosition(0);
    if (isSigned)
        return loadCurrentFile(store, notifier, "fuzz.kvf", stream);
    return loadLegacyFile(store, stream);
}

// Entries compared field by field, times by their bits (a NaN equals itself).
inline bool sameFixedFields(const Entry& left, const Entry& right) {
    return std::memcmp(&left.startTime, &right.startTime, sizeof(double)) == 0 &&
           std::memcmp(&left.endTime, &right.endTime, sizeof(double)) == 0 &&
           left.project == right.project && left.extra == right.extra;
}

inline bool sameEntry(const Entry& left, const Entry& right) {
    return sameFixedFields(left, right) && left.comment == right.comment;
}

} // namespace kvconv::fuzz
