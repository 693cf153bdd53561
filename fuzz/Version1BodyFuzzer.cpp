// The version-1 body reader alone. The first input byte picks an allocation
// point to fail (255: none), so that the reader's recovery is fuzzed as well.
#include "FuzzSupport.h"

#include "Version1Reader.h"

#include <new>

using namespace kvconv;
using namespace kvconv::fuzz;

namespace {

constexpr std::uint8_t KNoInjection = 255;

struct TRead {
    TKVStore Store;
    TRecordingNotifier Notifier;
    bool CaptionsRefused = false; // more generated captions than memory allows
    bool Injected = false;        // the chosen allocation point was reached
};

void Read(TRead& Result, std::string_view Body, std::int64_t FailAt) {
    TMemoryStream Stream;
    Stream.LoadFromBytes(Body);
    ClearAllocationPointCounter();
    FailAllocationAfter(FailAt);
    try {
        ReadVersion1Body(Result.Store, Result.Notifier, Stream);
    } catch (const std::bad_alloc&) {
        Result.CaptionsRefused = true;
    }
    FailAllocationAfter(-1);
    Result.Injected = FailAt >= 0 && AllocationPointsPassed() > FailAt;
}

std::string GeneratedCaption(std::size_t Number) { return "Project " + std::to_string(Number); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PinMemoryBudget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0)
        return 0;
    const std::string_view Body = AsBytes(Data + 1, Size - 1);

    TRead Plain;
    Read(Plain, Body, -1);
    Require(Plain.Notifier.Messages.empty(), "no message when nothing fails");
    Require(Plain.Store.ItemList.size() * 24 + 4 <= Body.size() || Plain.Store.ItemList.empty(),
            "every entry stands on 24 bytes of its own");
    if (!Plain.CaptionsRefused)
        for (const TKVListItem& Item : Plain.Store.ItemList)
            Require(Item.Project <= 0 ||
                        static_cast<std::size_t>(Item.Project) <= Plain.Store.ProjectList.size(),
                    "every project number in use has a project");

    if (Data[0] == KNoInjection)
        return 0;
    TRead Failing;
    Read(Failing, Body, Data[0]);
    const auto& Messages = Failing.Notifier.Messages;
    if (!Failing.Injected) {
        Require(Messages.empty() && Failing.Store.ItemList.size() == Plain.Store.ItemList.size() &&
                    Failing.Store.ProjectList.size() == Plain.Store.ProjectList.size(),
                "an injection that is never reached changes nothing");
        return 0;
    }
    // A failure while reading is told once and keeps what was read; a failure
    // while generating captions leaves the reader untold, after everything was read.
    Require(Messages.size() <= 1, "at most one recovery message");
    Require(!Messages.empty() || Failing.CaptionsRefused, "an injected failure is not lost");
    if (Messages.empty())
        Require(Failing.Store.ItemList.size() == Plain.Store.ItemList.size(),
                "captions are generated only after every entry was read");
    else
        Require(Messages[0].first == TMessageKind::Recovery && Messages[0].second == KTextRecovery,
                "the recovery message");
    const TKVStore& Kept = Failing.Store;
    Require(Kept.ItemList.size() <= Plain.Store.ItemList.size(), "no entry is invented");
    for (std::size_t Index = 0; Index < Kept.ItemList.size(); ++Index)
        Require(SameEntry(Kept.ItemList[Index], Plain.Store.ItemList[Index]),
                "the entries read before the failure are kept unchanged");
    for (std::size_t Index = 0; Index < Kept.ProjectList.size(); ++Index)
        Require((Index < Plain.Store.ProjectList.size() &&
                 Kept.ProjectList[Index].Caption == Plain.Store.ProjectList[Index].Caption) ||
                    Kept.ProjectList[Index].Caption == GeneratedCaption(Index + 1),
                "each project is one read from the file or a generated one");
    if (!Failing.CaptionsRefused)
        for (const TKVListItem& Item : Kept.ItemList)
            Require(Item.Project <= 0 ||
                        static_cast<std::size_t>(Item.Project) <= Kept.ProjectList.size(),
                    "every project number in use has a project after a failure too");
    return 0;
}
