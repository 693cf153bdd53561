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

inline constexpr std::string_view KHead = "<kvx version=\"1.0\">\r\n<data>\r\n";
inline constexpr std::string_view KTail = "</kvx>";

// A high project number makes the reader generate that many captions. The
// fuzzers pin the memory the engine may plan with, so that such inputs end in
// the out-of-memory refusal quickly instead of building huge lists each run.
inline constexpr std::uint64_t KMemoryBudgetBytes = std::uint64_t(1) << 20;

inline void PinMemoryBudget() { OverrideAvailableMemoryBytes(KMemoryBudgetBytes); }

// libFuzzer reports an abort as a crash and keeps the input that caused it.
inline void Require(bool Holds, const char* Property) {
    if (Holds)
        return;
    std::fprintf(stderr, "property violated: %s\n", Property);
    std::abort();
}

inline std::string_view AsBytes(const std::uint8_t* Data, std::size_t Size) {
    return {reinterpret_cast<const char*>(Data), Size};
}

class TRecordingNotifier final : public TNotifier {
public:
    void ShowMessage(TMessageKind Kind, const std::string& Text) override {
        Messages.emplace_back(Kind, Text);
    }
    std::vector<std::pair<TMessageKind, std::string>> Messages;
};

// The driver's choice of reader, on bytes instead of a file: a signed file goes
// to the signed-file loader, everything else to the legacy reader.
inline bool LoadSourceBytes(TKVStore& Store, TNotifier& Notifier, std::string_view Bytes) {
    TMemoryStream Stream;
    Stream.LoadFromBytes(Bytes);
    std::uint8_t Version = 0;
    std::uint8_t Flag = 0;
    const bool Signed = ReadFileHeader(Stream, Version, Flag);
    Stream.SetPosition(0);
    if (Signed)
        return LoadCurrentFile(Store, Notifier, "fuzz.kvf", Stream);
    return LoadLegacyFile(Store, Stream);
}

// Entries compared field by field, times by their bits (a NaN equals itself).
inline bool SameFixedFields(const TKVListItem& Left, const TKVListItem& Right) {
    return std::memcmp(&Left.StartTime, &Right.StartTime, sizeof(double)) == 0 &&
           std::memcmp(&Left.EndTime, &Right.EndTime, sizeof(double)) == 0 &&
           Left.Project == Right.Project && Left.Extra == Right.Extra;
}

inline bool SameEntry(const TKVListItem& Left, const TKVListItem& Right) {
    return SameFixedFields(Left, Right) && Left.Comment == Right.Comment;
}

} // namespace kvconv::fuzz
