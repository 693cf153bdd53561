// Every allocation point of one load made to fail in turn: the reader keeps
// what it read and says so once; everywhere else the conversion ends with the
// out-of-memory error, and the target is never touched.
#include "AllocationHook.h"
#include "Conversion.h"
#include "KVError.h"
#include "MemoryStream.h"
#include "SourceBuilder.h"
#include "TargetWriter.h"
#include "TestFiles.h"
#include "Version1Reader.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>

namespace kvconv::testing {
namespace {

using namespace kvconv::testsupport;

// Entries with comments long enough to live on the heap, stored projects, and
// an entry whose project number needs generated captions.
std::string Version1Source() {
    TVersion1Content Content = SampleContent();
    Content.Entries.push_back({38003.5, 38003.75, 5, "Nachtrag zum Angebot, lang genug", {}, {}});
    Content.Entries.push_back({38004.5, 38004.75, 0, "noch ein Eintrag ohne Projekt", {}, {}});
    return Version1File(Content);
}

std::string LegacySource() {
    return LegacyFile({{38000.25, 38000.5, "erster Eintrag im alten Format", 0, 0},
                       {38001.25, 38001.5, "", 0, 0},
                       {38002.25, 38002.5, "dritter Eintrag", 0, 0}});
}

// Arms the failure of the allocation point after Skip others and disarms it
// whatever happens in between.
class TInjection {
public:
    explicit TInjection(std::int64_t Skip) : Skip(Skip) {
        ClearAllocationPointCounter();
        FailAllocationAfter(Skip);
    }
    ~TInjection() { FailAllocationAfter(-1); }
    bool Fired() const { return AllocationPointsPassed() > Skip; }

private:
    std::int64_t Skip;
};

bool SameEntries(const tTKVList& Kept, const tTKVList& All, std::size_t Count) {
    if (Kept.size() != Count || Count > All.size())
        return false;
    for (std::size_t Index = 0; Index < Count; ++Index)
        if (Kept[Index].StartTime != All[Index].StartTime ||
            Kept[Index].EndTime != All[Index].EndTime ||
            Kept[Index].Project != All[Index].Project || Kept[Index].Comment != All[Index].Comment)
            return false;
    return true;
}

struct TReaderRun {
    TKVStore Store;
    TRecordingNotifier Notifier;
    bool Escaped = false; // std::bad_alloc left the reader
    bool Fired = false;   // the injected failure was reached
};

// Reads the body of Source with the allocation point after Skip others failing
// (none for a negative Skip).
void ReadBody(TReaderRun& Run, const std::string& Source, std::int64_t Skip) {
    TMemoryStream Stream;
    Stream.LoadFromBytes(Source);
    Stream.SetPosition(6);
    TInjection Injection(Skip);
    try {
        ReadVersion1Body(Run.Store, Run.Notifier, Stream);
    } catch (const std::bad_alloc&) {
        Run.Escaped = true;
    }
    Run.Fired = Skip >= 0 && Injection.Fired();
}

// How many allocation points of the reader lie inside its guarded reading.
std::int64_t CheckReaderUnderEveryFailure(const std::string& Source) {
    TReaderRun Full;
    ReadBody(Full, Source, -1);
    EXPECT_TRUE(Full.Notifier.Messages.empty());

    std::int64_t Recovered = 0;
    std::int64_t Escaped = 0;
    for (std::int64_t Skip = 0;; ++Skip) {
        TReaderRun Run;
        ReadBody(Run, Source, Skip);
        if (!Run.Fired) {
            EXPECT_TRUE(Run.Notifier.Messages.empty());
            EXPECT_TRUE(
                SameEntries(Run.Store.ItemList, Full.Store.ItemList, Full.Store.ItemList.size()));
            break;
        }
        SCOPED_TRACE("allocation point " + std::to_string(Skip));
        if (Run.Escaped) {
            // Generating captions is not guarded: the failure leaves the reader,
            // after every entry and stored project was read.
            ++Escaped;
            EXPECT_TRUE(Run.Notifier.Messages.empty());
            EXPECT_TRUE(
                SameEntries(Run.Store.ItemList, Full.Store.ItemList, Full.Store.ItemList.size()));
            continue;
        }
        ++Recovered;
        EXPECT_EQ(Run.Notifier.Messages, (TMessages{{TMessageKind::Recovery, KTextRecovery}}));
        // The entries read so far stay; nothing after the failure is read.
        EXPECT_TRUE(SameEntries(Run.Store.ItemList, Full.Store.ItemList,
                                std::min(Run.Store.ItemList.size(), Full.Store.ItemList.size())));
        EXPECT_LE(Run.Store.ItemList.size(), Full.Store.ItemList.size());
        if (Run.Store.ItemList.size() < Full.Store.ItemList.size()) {
            EXPECT_EQ(Run.Store.DefaultProject, 0);
        }
        // Every project number in use still gets its project element.
        for (const TKVListItem& Item : Run.Store.ItemList)
            EXPECT_LE(Item.Project, static_cast<std::int32_t>(Run.Store.ProjectList.size()));
        for (std::size_t Index = 0; Index < Run.Store.ProjectList.size(); ++Index) {
            const std::string Caption = Run.Store.ProjectList[Index].Caption.str();
            EXPECT_TRUE(Caption == Full.Store.ProjectList[Index].Caption ||
                        Caption == "Project " + std::to_string(Index + 1))
                << Caption;
        }
    }
    EXPECT_GT(Recovered, 0) << "the fixture must reach allocations inside the reading";
    EXPECT_GT(Escaped, 0) << "the fixture must need generated captions";
    return Recovered;
}

TEST(OutOfMemory, TheVersion1ReaderKeepsWhatItReadUnderEveryFailure) {
    CheckReaderUnderEveryFailure(Version1Source());
}

// Allocation points that loading the source file into memory passes.
std::int64_t StreamLoadPoints(const std::string& Path) {
    ClearAllocationPointCounter();
    TMemoryStream Stream;
    Stream.LoadFromFile(Path);
    return AllocationPointsPassed();
}

struct TSourceCase {
    const char* Name;
    std::string Bytes;
    bool Signed;
};

void PrintTo(const TSourceCase& Case, std::ostream* Out) { *Out << Case.Name; }

class OutOfMemoryConversion : public ::testing::TestWithParam<TSourceCase> {};

TEST_P(OutOfMemoryConversion, EndsWithTheRightOutcomeAndNeverTouchesTheTarget) {
    const TSourceCase& Case = GetParam();
    const std::int64_t ReaderPoints = Case.Signed ? CheckReaderUnderEveryFailure(Case.Bytes) : 0;
    const std::string OldTarget = "das alte Ziel bleibt, wie es war";

    TKVStore Full;
    {
        TRecordingNotifier Notifier;
        TTempDir Scratch;
        WriteBytes(Scratch.File("in.kvf"), Case.Bytes);
        ASSERT_TRUE(RunConversion(Full, Notifier, Scratch.File("in.kvf"), Scratch.File("out.kvx")));
    }
    const std::string FullDocument = BuildTargetDocument(Full);

    std::int64_t StreamFailures = 0;
    std::int64_t Recoveries = 0;
    std::int64_t OtherFailures = 0;
    for (std::int64_t Skip = 0;; ++Skip) {
        SCOPED_TRACE("allocation point " + std::to_string(Skip));
        TTempDir Scratch;
        const std::string Source = Scratch.File("in.kvf");
        const std::string Target = Scratch.File("out.kvx");
        WriteBytes(Source, Case.Bytes);
        WriteBytes(Target, OldTarget);
        // Only a signed source is loaded into memory whole; legacy records are
        // read piece by piece and fail with the general out-of-memory text.
        const std::int64_t LoadPoints = Case.Signed ? StreamLoadPoints(Source) : 0;
        const auto NamesBefore = Scratch.Names();

        TKVStore Store;
        TRecordingNotifier Notifier;
        std::optional<std::string> Error;
        bool Fired = false;
        {
            TInjection Injection(Skip);
            try {
                RunConversion(Store, Notifier, Source, Target);
            } catch (const TKVError& Raised) {
                Error = Raised.what();
            }
            Fired = Injection.Fired();
        }
        if (!Fired) {
            EXPECT_FALSE(Error.has_value());
            EXPECT_EQ(ReadBytes(Target), FullDocument);
            break;
        }
        if (Error) {
            // The failure ended the conversion: no message, the target as it was.
            const bool InStream = Skip < LoadPoints;
            (InStream ? StreamFailures : OtherFailures) += 1;
            EXPECT_EQ(*Error, InStream ? KTextOutOfMemoryExpanding : KTextOutOfMemory);
            EXPECT_TRUE(Notifier.Messages.empty());
            EXPECT_EQ(ReadBytes(Target), OldTarget);
            EXPECT_EQ(Scratch.Names(), NamesBefore);
            continue;
        }
        // The reader recovered: it said so, and the document holds what it read.
        ++Recoveries;
        EXPECT_EQ(Notifier.Messages, (TMessages{{TMessageKind::Recovery, KTextRecovery},
                                                {TMessageKind::Done, KTextConversionDone}}));
        EXPECT_TRUE(SameEntries(Store.ItemList, Full.ItemList, Store.ItemList.size()));
        EXPECT_EQ(ReadBytes(Target), BuildTargetDocument(Store));
        EXPECT_EQ(Scratch.Names(), NamesBefore);
    }
    if (Case.Signed) {
        EXPECT_GT(StreamFailures, 0) << "loading the source must be reached";
    }
    EXPECT_GT(OtherFailures, 0) << "the writer must be reached";
    // Exactly the failures inside the reader's reading are recovered.
    EXPECT_EQ(Recoveries, ReaderPoints);
}

INSTANTIATE_TEST_SUITE_P(Sources, OutOfMemoryConversion,
                         ::testing::Values(TSourceCase{"Version1", Version1Source(), true},
                                           TSourceCase{"Legacy", LegacySource(), false},
                                           TSourceCase{"Empty", "", false}),
                         [](const ::testing::TestParamInfo<TSourceCase>& Info) {
                             return Info.param.Name;
                         });

} // namespace
} // namespace kvconv::testing
