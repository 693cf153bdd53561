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
std::string version1Source() {
    Version1Content content = sampleContent();
    content.entries.push_back({38003.5, 38003.75, 5, "Nachtrag zum Angebot, lang genug", {}, {}});
    content.entries.push_back({38004.5, 38004.75, 0, "noch ein Eintrag ohne Projekt", {}, {}});
    return version1File(content);
}

std::string legacySource() {
    return legacyFile({{38000.25, 38000.5, "erster Eintrag im alten Format", 0, 0},
                       {38001.25, 38001.5, "", 0, 0},
                       {38002.25, 38002.5, "dritter Eintrag", 0, 0}});
}

// Arms the failure of the allocation point after Skip others and disarms it
// whatever happens in between.
class Injection {
public:
    explicit Injection(std::int64_t skip) : m_skip(skip) {
        clearAllocationPointCounter();
        failAllocationAfter(skip);
    }
    ~Injection() { failAllocationAfter(-1); }
    bool fired() const { return allocationPointsPassed() > m_skip; }

private:
    std::int64_t m_skip;
};

bool sameEntries(const EntryList& kept, const EntryList& all, std::size_t count) {
    if (kept.size() != count || count > all.size())
        return false;
    for (std::size_t index = 0; index < count; ++index)
        if (kept[index].startTime != all[index].startTime ||
            kept[index].endTime != all[index].endTime ||
            kept[index].project != all[index].project || kept[index].comment != all[index].comment)
            return false;
    return true;
}

struct ReaderRun {
    Store store;
    RecordingNotifier notifier;
    bool escaped = false; // std::bad_alloc left the reader
    bool fired = false;   // the injected failure was reached
};

// Reads the body of Source with the allocation point after Skip others failing
// (none for a negative Skip).
void readBody(ReaderRun& run, const std::string& source, std::int64_t skip) {
    MemoryStream stream;
    stream.loadFromBytes(source);
    stream.setPosition(6);
    Injection injection(skip);
    try {
        readVersion1Body(run.store, run.notifier, stream);
    } catch (const std::bad_alloc&) {
        run.escaped = true;
    }
    run.fired = skip >= 0 && injection.fired();
}

// How many allocation points of the reader lie inside its guarded reading.
std::int64_t checkReaderUnderEveryFailure(const std::string& source) {
    ReaderRun full;
    readBody(full, source, -1);
    EXPECT_TRUE(full.notifier.messages.empty());

    std::int64_t recovered = 0;
    std::int64_t escaped = 0;
    for (std::int64_t skip = 0;; ++skip) {
        ReaderRun run;
        readBody(run, source, skip);
        if (!run.fired) {
            EXPECT_TRUE(run.notifier.messages.empty());
            EXPECT_TRUE(
                sameEntries(run.store.itemList, full.store.itemList, full.store.itemList.size()));
            break;
        }
        SCOPED_TRACE("allocation point " + std::to_string(skip));
        if (run.escaped) {
            // Generating captions is not guarded: the failure leaves the reader,
            // after every entry and stored project was read.
            ++escaped;
            EXPECT_TRUE(run.notifier.messages.empty());
            EXPECT_TRUE(
                sameEntries(run.store.itemList, full.store.itemList, full.store.itemList.size()));
            continue;
        }
        ++recovered;
        EXPECT_EQ(run.notifier.messages, (Messages{{MessageKind::Recovery, kTextRecovery}}));
        // The entries read so far stay; nothing after the failure is read.
        EXPECT_TRUE(sameEntries(run.store.itemList, full.store.itemList,
                                std::min(run.store.itemList.size(), full.store.itemList.size())));
        EXPECT_LE(run.store.itemList.size(), full.store.itemList.size());
        if (run.store.itemList.size() < full.store.itemList.size()) {
            EXPECT_EQ(run.store.defaultProject, 0);
        }
        // Every project number in use still gets its project element.
        for (const Entry& item : run.store.itemList)
            EXPECT_LE(item.project, static_cast<std::int32_t>(run.store.projectList.size()));
        for (std::size_t index = 0; index < run.store.projectList.size(); ++index) {
            const std::string caption = run.store.projectList[index].caption.str();
            EXPECT_TRUE(caption == full.store.projectList[index].caption ||
                        caption == "Project " + std::to_string(index + 1))
                << caption;
        }
    }
    EXPECT_GT(recovered, 0) << "the fixture must reach allocations inside the reading";
    EXPECT_GT(escaped, 0) << "the fixture must need generated captions";
    return recovered;
}

TEST(OutOfMemory, TheVersion1ReaderKeepsWhatItReadUnderEveryFailure) {
    checkReaderUnderEveryFailure(version1Source());
}

// Allocation points that loading the source file into memory passes.
std::int64_t streamLoadPoints(const std::string& path) {
    clearAllocationPointCounter();
    MemoryStream stream;
    stream.loadFromFile(path);
    return allocationPointsPassed();
}

struct SourceCase {
    const char* name;
    std::string bytes;
    bool isSigned;
};

void PrintTo(const SourceCase& testCase, std::ostream* out) { *out << testCase.name; }

class OutOfMemoryConversion : public ::testing::TestWithParam<SourceCase> {};

TEST_P(OutOfMemoryConversion, EndsWithTheRightOutcomeAndNeverTouchesTheTarget) {
    const SourceCase& testCase = GetParam();
    const std::int64_t readerPoints =
        testCase.isSigned ? checkReaderUnderEveryFailure(testCase.bytes) : 0;
    const std::string oldTarget = "das alte Ziel bleibt, wie es war";

    Store full;
    {
        RecordingNotifier notifier;
        TempDir scratch;
        writeBytes(scratch.file("in.kvf"), testCase.bytes);
        ASSERT_TRUE(runConversion(full, notifier, scratch.file("in.kvf"), scratch.file("out.kvx")));
    }
    const std::string fullDocument = buildTargetDocument(full);

    std::int64_t streamFailures = 0;
    std::int64_t recoveries = 0;
    std::int64_t otherFailures = 0;
    for (std::int64_t skip = 0;; ++skip) {
        SCOPED_TRACE("allocation point " + std::to_string(skip));
        TempDir scratch;
        const std::string source = scratch.file("in.kvf");
        const std::string target = scratch.file("out.kvx");
        writeBytes(source, testCase.bytes);
        writeBytes(target, oldTarget);
        // Only a signed source is loaded into memory whole; legacy records are
        // read piece by piece and fail with the general out-of-memory text.
        const std::int64_t loadPoints = testCase.isSigned ? streamLoadPoints(source) : 0;
        const auto namesBefore = scratch.names();

        Store store;
        RecordingNotifier notifier;
        std::optional<std::string> error;
        bool fired = false;
        {
            Injection injection(skip);
            try {
                runConversion(store, notifier, source, target);
            } catch (const ConversionError& raised) {
                error = raised.what();
            }
            fired = injection.fired();
        }
        if (!fired) {
            EXPECT_FALSE(error.has_value());
            EXPECT_EQ(readBytes(target), fullDocument);
            break;
        }
        if (error) {
            // The failure ended the conversion: no message, the target as it was.
            const bool inStream = skip < loadPoints;
            (inStream ? streamFailures : otherFailures) += 1;
            EXPECT_EQ(*error, inStream ? kTextOutOfMemoryExpanding : kTextOutOfMemory);
            EXPECT_TRUE(notifier.messages.empty());
            EXPECT_EQ(readBytes(target), oldTarget);
            EXPECT_EQ(scratch.names(), namesBefore);
            continue;
        }
        // The reader recovered: it said so, and the document holds what it read.
        ++recoveries;
        EXPECT_EQ(notifier.messages, (Messages{{MessageKind::Recovery, kTextRecovery},
                                               {MessageKind::Done, kTextConversionDone}}));
        EXPECT_TRUE(sameEntries(store.itemList, full.itemList, store.itemList.size()));
        EXPECT_EQ(readBytes(target), buildTargetDocument(store));
        EXPECT_EQ(scratch.names(), namesBefore);
    }
    if (testCase.isSigned) {
        EXPECT_GT(streamFailures, 0) << "loading the source must be reached";
    }
    EXPECT_GT(otherFailures, 0) << "the writer must be reached";
    // Exactly the failures inside the reader's reading are recovered.
    EXPECT_EQ(recoveries, readerPoints);
}

INSTANTIATE_TEST_SUITE_P(Sources, OutOfMemoryConversion,
                         ::testing::Values(SourceCase{"Version1", version1Source(), true},
                                           SourceCase{"Legacy", legacySource(), false},
                                           SourceCase{"Empty", "", false}),
                         [](const ::testing::TestParamInfo<SourceCase>& Info) {
                             return Info.param.name;
                         });

} // namespace
} // namespace kvconv::testing
