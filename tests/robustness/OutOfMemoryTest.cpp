// Every allocation point of one conversion made to fail in turn: the reader
// keeps what it read and says so once; everywhere else the conversion ends
// with the out-of-memory error, and the target is never touched. The points
// lie in taking a source into memory, the store's lists and kept texts, the
// generated captions, and the writer's grouping and pieces.
#include "ReferenceWriter.h"
#include "SourceBuilder.h"
#include "SourceGenerator.h"
#include "StreamOf.h"
#include "TestFiles.h"
#include "base/ConversionError.h"
#include "kvconv/Conversion.h"
#include "source/MemoryStream.h"
#include "source/SourceFile.h"
#include "source/SourceLoader.h"
#include "source/Version1Reader.h"
#include "system/AllocationFailure.h"

#include <gtest/gtest.h>

#include <limits>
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

// Enough records that the writer cuts the document into pieces for more than
// one thread, and that the kept comments take several blocks.
std::string largeLegacySource() { return generatedLegacyFile(36000); }

// Arms the failure of the allocation point after `skip` others and disarms it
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

// Sources from one byte on are mapped while this lives, or all are read into memory.
class SourceWay {
public:
    explicit SourceWay(bool mapped) {
        tuneEngine(&EngineTuning::smallestMappedSize,
                   mapped ? 1 : std::numeric_limits<std::uint64_t>::max());
    }
    ~SourceWay() { restoreEngineTuning(&EngineTuning::smallestMappedSize); }
    SourceWay(const SourceWay&) = delete;
    SourceWay& operator=(const SourceWay&) = delete;
};

bool sameEntries(const std::vector<Entry>& kept, const std::vector<Entry>& all, std::size_t count) {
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
    SourceReading reading;
    bool escaped = false; // std::bad_alloc left the reader
    bool fired = false;   // the injected failure was reached
};

// Reads the body of `source` with the allocation point after `skip` others
// failing (none for a negative skip).
void readBody(ReaderRun& run, const std::string& source, std::int64_t skip) {
    MemoryStream stream = streamOf(source);
    stream.setPosition(6);
    Injection injection(skip);
    try {
        run.reading = readVersion1Body(run.store, stream);
    } catch (const std::bad_alloc&) {
        run.escaped = true;
    }
    run.fired = skip >= 0 && injection.fired();
}

// How many allocation points of the reader lie inside its guarded reading.
std::int64_t checkReaderUnderEveryFailure(const std::string& source) {
    ReaderRun full;
    readBody(full, source, -1);
    EXPECT_FALSE(full.reading.recovered);
    EXPECT_GT(full.store.projectCount(), full.store.projects.size())
        << "the fixture must need generated captions";

    std::int64_t recovered = 0;
    for (std::int64_t skip = 0;; ++skip) {
        ReaderRun run;
        readBody(run, source, skip);
        if (!run.fired) {
            EXPECT_FALSE(run.reading.recovered);
            EXPECT_TRUE(
                sameEntries(run.store.entries, full.store.entries, full.store.entries.size()));
            break;
        }
        SCOPED_TRACE("allocation point " + std::to_string(skip));
        // Generated captions are counted, not made: no failure leaves the reader.
        EXPECT_FALSE(run.escaped);
        if (run.escaped)
            continue;
        ++recovered;
        EXPECT_TRUE(run.reading.recovered);
        // The entries read so far stay; nothing after the failure is read.
        EXPECT_TRUE(sameEntries(run.store.entries, full.store.entries,
                                std::min(run.store.entries.size(), full.store.entries.size())));
        EXPECT_LE(run.store.entries.size(), full.store.entries.size());
        if (run.store.entries.size() < full.store.entries.size()) {
            EXPECT_EQ(run.store.defaultProject, 0);
        }
        // Every project number in use still gets its project element.
        for (const Entry& entry : run.store.entries)
            EXPECT_LE(entry.project, static_cast<std::int32_t>(run.store.projectCount()));
        for (std::size_t index = 0; index < run.store.projects.size(); ++index) {
            const std::string caption(run.store.projects[index].caption);
            EXPECT_TRUE(caption == full.store.projects[index].caption ||
                        caption == "Project " + std::to_string(index + 1))
                << caption;
        }
    }
    EXPECT_GT(recovered, 0) << "the fixture must reach allocations inside the reading";
    return recovered;
}

TEST(OutOfMemory, TheVersion1ReaderKeepsWhatItReadUnderEveryFailure) {
    checkReaderUnderEveryFailure(version1Source());
}

// Allocation points that taking the signed source file into memory passes,
// as the loader does after reading its head.
std::int64_t streamLoadPoints(const std::string& path) {
    clearAllocationPointCounter();
    SourceFile file(path);
    char head[6];
    const std::string_view headBytes(head, file.read(head, sizeof head));
    MemoryStream stream;
    stream.loadFromFile(file, headBytes);
    return allocationPointsPassed();
}

struct SourceCase {
    const char* name;
    std::string bytes;
    bool isSigned;
    bool mapped; // the source is mapped rather than read into memory
};

void PrintTo(const SourceCase& testCase, std::ostream* out) { *out << testCase.name; }

class OutOfMemoryConversion : public ::testing::TestWithParam<SourceCase> {};

TEST_P(OutOfMemoryConversion, EndsWithTheRightOutcomeAndNeverTouchesTheTarget) {
    const SourceCase& testCase = GetParam();
    const std::int64_t readerPoints =
        testCase.isSigned ? checkReaderUnderEveryFailure(testCase.bytes) : 0;
    const std::string oldTarget = "das alte Ziel bleibt, wie es war";
    const SourceWay way(testCase.mapped);

    Store full;
    {
        TempDir scratch;
        writeBytes(scratch.file("in.kvf"), testCase.bytes);
        ASSERT_FALSE(loadSourceFile(full, scratch.file("in.kvf")).refusal);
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
        // Only a signed source that is read is taken into memory whole; a
        // mapped one is used where it lies, and legacy records are read piece
        // by piece and fail with the general out-of-memory text.
        const std::int64_t loadPoints = testCase.isSigned ? streamLoadPoints(source) : 0;
        if (testCase.mapped) {
            EXPECT_EQ(loadPoints, 0) << "a mapped source is not copied";
        }
        const auto namesBefore = scratch.names();

        ConversionOutcome outcome;
        bool fired = false;
        {
            Injection injection(skip);
            outcome = runConversion(source, target);
            fired = injection.fired();
        }
        if (!fired) {
            EXPECT_EQ(outcome.result, ConversionOutcome::Result::Written);
            EXPECT_EQ(readBytes(target), fullDocument);
            break;
        }
        if (outcome.result == ConversionOutcome::Result::Failed) {
            // The failure ended the conversion: no message, the target as it was.
            const bool inStream = skip < loadPoints;
            (inStream ? streamFailures : otherFailures) += 1;
            EXPECT_EQ(outcome.errorText,
                      errorBoxText(inStream ? kTextOutOfMemoryExpanding : kTextOutOfMemory));
            EXPECT_TRUE(outcome.messages.empty());
            EXPECT_EQ(readBytes(target), oldTarget);
            EXPECT_EQ(scratch.names(), namesBefore);
            continue;
        }
        // The reader recovered: it said so, and the document holds what it read.
        ++recoveries;
        EXPECT_EQ(outcome.result, ConversionOutcome::Result::Incomplete);
        EXPECT_EQ(outcome.messages, (Messages{{MessageKind::Recovery, kTextRecovery},
                                              {MessageKind::Done, kTextConversionDone}}));
        // Loading comes first in a conversion: a load alone meets the same
        // failure and gives the store the document was written from.
        Store store;
        {
            Injection injection(skip);
            EXPECT_TRUE(loadSourceFile(store, source).recovered);
        }
        EXPECT_EQ(outcome.entriesRead, store.entries.size());
        EXPECT_TRUE(sameEntries(store.entries, full.entries, store.entries.size()));
        EXPECT_EQ(readBytes(target), buildTargetDocument(store));
        EXPECT_EQ(scratch.names(), namesBefore);
    }
    if (testCase.isSigned && !testCase.mapped) {
        EXPECT_GT(streamFailures, 0) << "loading the source must be reached";
    }
    EXPECT_GT(otherFailures, 0) << "the writer must be reached";
    // Exactly the failures inside the reader's reading are recovered.
    EXPECT_EQ(recoveries, readerPoints);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, OutOfMemoryConversion,
    ::testing::Values(SourceCase{"Version1", version1Source(), true, false},
                      SourceCase{"Version1Mapped", version1Source(), true, true},
                      SourceCase{"Legacy", legacySource(), false, false},
                      SourceCase{"LegacyMapped", legacySource(), false, true},
                      SourceCase{"LargeLegacy", largeLegacySource(), false, false},
                      SourceCase{"LargeLegacyMapped", largeLegacySource(), false, true},
                      SourceCase{"Empty", "", false, false}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return info.param.name; });

} // namespace
} // namespace kvconv::testing
