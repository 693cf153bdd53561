// A conversion followed by an observer and stopped on request: the counts it
// reports, and what a stop at each moment leaves behind.
#include "kvconv/Conversion.h"

#include "SourceBuilder.h"
#include "SourceGenerator.h"
#include "TestFiles.h"
#include "saving/TargetFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace kvconv {
namespace {

using namespace kvconv::testsupport;
using testing::readBytes;
using testing::SmallestMappedSize;
using testing::TempDir;
using testing::writeBytes;

// The report bounds below rest on this size: with 30000 entries a conversion may send fewer than
// 300 reports, yet must send at least three from the middle of the writing.
constexpr std::uint32_t kEntries = 30000;
const std::string kOldTarget = "the old target, which a stopped conversion leaves as it was";

// Writes down every report and requests the stop at the one numbered stopAt
// (from 0), as a program's cancel button would.
class RecordingObserver final : public ProgressObserver {
public:
    // Without a number the observer only records: its stop source is never asked, so the
    // conversion runs to its end.
    explicit RecordingObserver(std::optional<std::size_t> stopAt = std::nullopt)
        : m_stopAt(stopAt) {}

    // The old value of the counter is 0 unless another call is still inside, so an overlap shows
    // even when both calls come from different threads. The list itself has no lock: it relies on
    // the very rule that is checked here.
    void progressed(const ConversionProgress& progress) override {
        // One call at a time, whichever thread makes it.
        if (m_inside.fetch_add(1) != 0)
            overlapped = true;
        reports.push_back(progress);
        // The report is already in the list, so number 0 is met at size 1. The comparison is for
        // equality, which makes the request at exactly one report. It is made inside the call,
        // while the conversion is still waiting for the observer to return.
        if (m_stopAt && reports.size() == *m_stopAt + 1)
            m_stop.request_stop();
        m_inside.fetch_sub(1);
    }

    // The control points back to this observer and its token shares the state of m_stop, so the
    // observer has to outlive the conversion it is handed to.
    ConversionControl control() {
        ConversionControl control;
        control.observer = this;
        control.stop = m_stop.get_token();
        return control;
    }

    std::vector<ConversionProgress> reports;
    bool overlapped = false;

private:
    std::optional<std::size_t> m_stopAt;
    std::stop_source m_stop;
    // How many calls are inside progressed() at this moment; more than one at a time sets
    // overlapped.
    std::atomic<int> m_inside{0};
};

// Two file formats, each taken once through memory mapping and once without it. The order matters
// only to the printed name of a StopCase, which shows the number.
enum class SourceKind { SignedRead, SignedMapped, LegacyBuffered, LegacyMapped };

struct SourceCase {
    SourceKind kind;
    const char* name;
};

const SourceCase kSources[] = {
    {SourceKind::SignedRead, "signed, read"},
    {SourceKind::SignedMapped, "signed, mapped"},
    {SourceKind::LegacyBuffered, "legacy, buffered"},
    {SourceKind::LegacyMapped, "legacy, mapped"},
};

bool isLegacy(SourceKind kind) {
    return kind == SourceKind::LegacyBuffered || kind == SourceKind::LegacyMapped;
}

std::string sourceBytes(SourceKind kind) {
    return isLegacy(kind) ? generatedLegacyFile(kEntries) : generatedSignedFile(kEntries, 50);
}

// A source of this kind in the folder, mapped or read as its kind says while `mapping` lives.
std::string writeSource(const TempDir& dir, SourceKind kind,
                        std::optional<SmallestMappedSize>& mapping) {
    // The file's size plays no part in the choice: a limit of 1 byte has this source mapped, and a
    // limit of UINT64_MAX keeps it from being mapped.
    const bool mapped = kind == SourceKind::SignedMapped || kind == SourceKind::LegacyMapped;
    // The setting is placed in the caller's optional because it must still hold when the
    // conversion opens the file, after this function has returned.
    mapping.emplace(mapped ? 1 : UINT64_MAX);
    // StopRequest compares the folder's names with this one, so a new name has to be changed there
    // too.
    const std::string path = dir.file("quelle.kvf");
    writeBytes(path, sourceBytes(kind));
    return path;
}

// Windows has no new file without a name; elsewhere both ways are taken.
void useUnnamedWhereTheSystemHasThem(bool unnamed) {
#if !defined(_WIN32)
    // The caller sets this back to true after its conversion, so that a round with a named
    // temporary file does not decide how the next one writes.
    tuneEngine(&EngineTuning::unnamedTemporaryFiles, unnamed);
#else
    (void)unnamed;
#endif
}

DocumentOptions optionsFor(const char* format) {
    DocumentOptions options;
    options.format = findDocumentFormat(format);
    return options;
}

// Compares neighbours only, which is enough for the whole list. A list of fewer than two reports
// passes unseen, so callers check the totals themselves.
void expectNeverBack(const std::vector<ConversionProgress>& reports) {
    for (std::size_t index = 1; index < reports.size(); ++index) {
        const ConversionProgress& before = reports[index - 1];
        const ConversionProgress& now = reports[index];
        EXPECT_GE(now.sourceBytesRead, before.sourceBytesRead) << "report " << index;
        EXPECT_GE(now.entriesWritten, before.entriesWritten) << "report " << index;
        // The share covers reading and writing together, so it must not fall back where the one
        // ends and the other begins.
        EXPECT_GE(now.shareDone(), before.shareDone()) << "report " << index;
        // Fails for one pair alone: writing before and not writing now. Once the writing has
        // begun, no report may speak of reading again.
        EXPECT_TRUE(now.writing || !before.writing) << "report " << index;
    }
}

class ProgressCounts : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgressCounts, ReachTheTotalsAndNeverGoBack) {
    for (const SourceCase& source : kSources) {
        SCOPED_TRACE(source.name);
        TempDir dir;
        std::optional<SmallestMappedSize> mapping;
        const std::string sourcePath = writeSource(dir, source.kind, mapping);
        const std::uint64_t size = std::filesystem::file_size(sourcePath);
        RecordingObserver observer;
        const ConversionOutcome outcome =
            runConversion(sourcePath, dir.file("ziel"), optionsFor(GetParam()), observer.control());
        ASSERT_EQ(outcome.result, ConversionOutcome::Result::Written) << outcome.errorText;
        // An assertion rather than an expectation, because back() on an empty list below would be
        // undefined.
        ASSERT_FALSE(observer.reports.empty());
        EXPECT_FALSE(observer.overlapped);
        const ConversionProgress& last = observer.reports.back();
        EXPECT_TRUE(last.writing);
        EXPECT_EQ(last.sourceBytes, size);
        EXPECT_EQ(last.sourceBytesRead, size);
        EXPECT_EQ(last.entriesToWrite, outcome.document.entriesWritten);
        EXPECT_EQ(last.entriesWritten, outcome.document.entriesWritten);
        // Compared exactly: the last report has to give a full 1.0, not a sum that rounding leaves
        // just short of it.
        EXPECT_EQ(last.shareDone(), 1.0);
        expectNeverBack(observer.reports);
        // The writing is told of piece by piece, never entry by entry.
        std::size_t whileWriting = 0;
        // Counts only reports strictly inside the writing. Those at 0 entries or at the full
        // number would be there even if the writer told of nothing on its way.
        for (const ConversionProgress& report : observer.reports)
            whileWriting += report.writing && report.entriesWritten > 0 &&
                                    report.entriesWritten < report.entriesToWrite
                                ? 1
                                : 0;
        EXPECT_GT(whileWriting, 2U);
        EXPECT_LT(observer.reports.size(), kEntries / 100);
        // The readers that go through the source step by step tell of it on the way.
        if (source.kind != SourceKind::LegacyMapped) {
            // One report with some but not all of the bytes read is enough; a reader that only
            // reported its start and its end would leave this false.
            bool partRead = false;
            for (const ConversionProgress& report : observer.reports)
                partRead = partRead || (!report.writing && report.sourceBytesRead > 0 &&
                                        report.sourceBytesRead < size);
            EXPECT_TRUE(partRead);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ProgressCounts,
                         ::testing::Values("kvx", "xml", "csv", "json", "xlsx"));

// The moments at which the stop is requested, as a person might press the button.
enum class Moment { BeforeItBegins, WhileReading, AsWritingBegins, WhileWriting, AtTheLastReport };

const char* momentName(Moment moment) {
    switch (moment) {
    case Moment::BeforeItBegins:
        return "before it begins";
    case Moment::WhileReading:
        return "while reading";
    case Moment::AsWritingBegins:
        return "as writing begins";
    case Moment::WhileWriting:
        return "while writing";
    case Moment::AtTheLastReport:
        return "at the last report";
    }
    // Reached only by a value that is none of the enumerators, as each of them returns above.
    return "";
}

// The report at which the moment falls, from a conversion left to run.
std::size_t reportOf(Moment moment, const std::vector<ConversionProgress>& reports) {
    // Ends as the number of reports before the first one of the writing, or as the size of the
    // list if there is none. With 10 reports of which the first 4 are of reading it is 4,
    // WhileWriting gives (4 + 10) / 2 = 7 and AtTheLastReport gives 9.
    std::size_t firstWriting = 0;
    while (firstWriting < reports.size() && !reports[firstWriting].writing)
        ++firstWriting;
    switch (moment) {
    // BeforeItBegins needs no report, as its stop is requested before the conversion is called;
    // the 0 is only a filler that the test does not wait for.
    case Moment::BeforeItBegins:
    case Moment::WhileReading:
        return 0;
    case Moment::AsWritingBegins:
        return firstWriting;
    case Moment::WhileWriting:
        return (firstWriting + reports.size()) / 2;
    case Moment::AtTheLastReport:
        break;
    }
    // The list must not be empty: the subtraction is unsigned and would wrap round to a huge
    // number.
    return reports.size() - 1;
}

struct StopCase {
    const char* format;
    SourceKind source;
};

// Lets a failing case print readably; the source appears as its number, so SignedMapped with xlsx
// reads "xlsx from 1".
std::ostream& operator<<(std::ostream& out, const StopCase& stopCase) {
    return out << stopCase.format << " from " << static_cast<int>(stopCase.source);
}

class StopRequest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopRequest, AtAnyMomentLeavesTheOldTargetAndNothingElse) {
    const StopCase& stopCase = GetParam();
    TempDir dir;
    std::optional<SmallestMappedSize> mapping;
    const std::string source = writeSource(dir, stopCase.source, mapping);
    const std::string target = dir.file("ziel.dat");
    // An undisturbed run comes first: its reports tell at which number each moment falls, and its
    // document is what the last run must give again.
    RecordingObserver whole;
    ASSERT_EQ(runConversion(source, target, optionsFor(stopCase.format), whole.control()).result,
              ConversionOutcome::Result::Written);
    const std::string wholeDocument = readBytes(target);
    // Removed so that the rounds without an old target start from a folder that holds the source
    // alone.
    std::filesystem::remove(target);

    for (const Moment moment :
         {Moment::BeforeItBegins, Moment::WhileReading, Moment::AsWritingBegins,
          Moment::WhileWriting, Moment::AtTheLastReport}) {
        // With and without an old target, and with the new file named from
        // the start, as where the system has no files without a name.
        for (const bool oldTarget : {true, false}) {
            for (const bool unnamed : {true, false}) {
                SCOPED_TRACE(std::string(momentName(moment)) + (oldTarget ? ", old target" : "") +
                             (unnamed ? "" : ", named temporary"));
                if (oldTarget)
                    writeBytes(target, kOldTarget);
                useUnnamedWhereTheSystemHasThem(unnamed);
                // The number comes from another run, so both runs must send the same reports up to
                // it. If this run sent fewer, the stop would never be requested and the result
                // would be Written.
                const std::size_t stopAt = reportOf(moment, whole.reports);
                RecordingObserver observer(stopAt);
                ConversionControl control = observer.control();
                std::stop_source early;
                // The token of a source already stopped replaces the observer's own, so the
                // request stands before the first byte is read and no report may come.
                if (moment == Moment::BeforeItBegins) {
                    early.request_stop();
                    control.stop = early.get_token();
                }
                const ConversionOutcome outcome =
                    runConversion(source, target, optionsFor(stopCase.format), control);
                useUnnamedWhereTheSystemHasThem(true);
                // This holds at the last report too, where all entries count as written: the old
                // target may be replaced only after that report has returned.
                EXPECT_EQ(outcome.result, ConversionOutcome::Result::Cancelled);
                EXPECT_TRUE(outcome.messages.empty());
                EXPECT_TRUE(outcome.notices.empty());
                EXPECT_EQ(outcome.errorText, "");
                // It stops where it next looks: no report after the one that asked.
                EXPECT_EQ(observer.reports.size(),
                          moment == Moment::BeforeItBegins ? 0 : stopAt + 1);
                // The exact set of names also catches a temporary file left behind, and a target
                // that appeared where there was none.
                const std::set<std::string> expected =
                    oldTarget ? std::set<std::string>{"quelle.kvf", "ziel.dat"}
                              : std::set<std::string>{"quelle.kvf"};
                EXPECT_EQ(dir.names(), expected);
                if (oldTarget) {
                    EXPECT_EQ(readBytes(target), kOldTarget);
                }
                // Does nothing where no target exists, so both kinds of round can share it.
                std::filesystem::remove(target);
            }
        }
    }
    // A stop that was never requested changes nothing of the document.
    RecordingObserver again;
    ASSERT_EQ(runConversion(source, target, optionsFor(stopCase.format), again.control()).result,
              ConversionOutcome::Result::Written);
    // Compared byte by byte, after twenty stopped conversions in the same process: nothing of them
    // may reach this document, and the document may not depend on when it was written.
    EXPECT_EQ(readBytes(target), wholeDocument);
}

INSTANTIATE_TEST_SUITE_P(Cases, StopRequest,
                         ::testing::Values(StopCase{"kvx", SourceKind::SignedRead},
                                           StopCase{"kvx", SourceKind::LegacyMapped},
                                           StopCase{"xlsx", SourceKind::SignedMapped},
                                           StopCase{"csv", SourceKind::LegacyBuffered}));

// The timesheet is drawn page by page on one thread: it tells of its pages as
// the others tell of their pieces, and a stop ends it at the next page. Its
// source is smaller, as a page takes longer than a piece of the others.
TEST(TimesheetProgress, ToldPageByPageAndStoppedBetweenPages) {
    const DocumentOptions options = optionsFor("pdf");
    if (!options.format->writable())
        GTEST_SKIP() << "this build cannot write the timesheet";
    // Sets the bounds below: fewer than 80 reports in all, but more than ten from the middle of
    // the writing, so the entries have to fill a good number of pages.
    constexpr std::uint32_t kSheetEntries = 800;
    TempDir dir;
    const std::string source = dir.file("quelle.kvf");
    writeBytes(source, generatedSignedFile(kSheetEntries, 5));
    const std::string target = dir.file("ziel.pdf");
    RecordingObserver whole;
    const ConversionOutcome outcome = runConversion(source, target, options, whole.control());
    ASSERT_EQ(outcome.result, ConversionOutcome::Result::Written) << outcome.errorText;
    EXPECT_FALSE(whole.overlapped);
    const ConversionProgress& last = whole.reports.back();
    EXPECT_EQ(last.entriesToWrite, kSheetEntries);
    EXPECT_EQ(last.entriesWritten, kSheetEntries);
    EXPECT_EQ(last.shareDone(), 1.0);
    expectNeverBack(whole.reports);
    std::size_t whileWriting = 0;
    for (const ConversionProgress& report : whole.reports)
        whileWriting += report.writing && report.entriesWritten > 0 &&
                                report.entriesWritten < report.entriesToWrite
                            ? 1
                            : 0;
    EXPECT_GT(whileWriting, 10U);
    EXPECT_LT(whole.reports.size(), kSheetEntries / 10);
    const std::string wholeDocument = readBytes(target);

    // Only the moments from the beginning of the writing on, as it is the drawing of the pages
    // that is stopped here.
    for (const Moment moment :
         {Moment::AsWritingBegins, Moment::WhileWriting, Moment::AtTheLastReport}) {
        SCOPED_TRACE(momentName(moment));
        // Needed before each round: the first would otherwise find the finished sheet of the whole
        // run instead of the old target.
        writeBytes(target, kOldTarget);
        const std::size_t stopAt = reportOf(moment, whole.reports);
        RecordingObserver observer(stopAt);
        EXPECT_EQ(runConversion(source, target, options, observer.control()).result,
                  ConversionOutcome::Result::Cancelled);
        // The report that asked for the stop is the last one, so no further page is told of after
        // it.
        EXPECT_EQ(observer.reports.size(), stopAt + 1);
        EXPECT_EQ(dir.names(), (std::set<std::string>{"quelle.kvf", "ziel.pdf"}));
        EXPECT_EQ(readBytes(target), kOldTarget);
    }
    RecordingObserver again;
    ASSERT_EQ(runConversion(source, target, options, again.control()).result,
              ConversionOutcome::Result::Written);
    EXPECT_EQ(readBytes(target), wholeDocument);
}

// A conversion refused before it begins or failing is told so, never as stopped.
TEST(StopRequest, ComesAfterARefusalOrAnError) {
    TempDir dir;
    // A header of version 2, which the conversion refuses.
    writeBytes(dir.file("zukunft.kvf"), signedHeader(2));
    std::stop_source stop;
    // Requested before either call, so a conversion that looked at the token first would answer
    // Cancelled both times. The refusal and the missing file have to win over it.
    stop.request_stop();
    ConversionControl control;
    control.stop = stop.get_token();
    EXPECT_EQ(runConversion(dir.file("zukunft.kvf"), dir.file("a.kvx"), {}, control).result,
              ConversionOutcome::Result::Refused);
    EXPECT_EQ(runConversion(dir.file("fehlt.kvf"), dir.file("a.kvx"), {}, control).result,
              ConversionOutcome::Result::Failed);
    // Neither call may leave a target or a temporary file behind.
    EXPECT_EQ(dir.names(), std::set<std::string>{"zukunft.kvf"});
}

} // namespace
} // namespace kvconv
