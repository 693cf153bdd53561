// Many sources into one folder: each source's own outcome, names of the targets.
#include "kvconv/BatchConversion.h"

#include "DocumentOf.h"
#include "SourceBuilder.h"
#include "TestFiles.h"
#include "system/MemoryBudget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace kvconv {
namespace {

using namespace kvconv::testsupport;
using testing::InjectionGuard;
using testing::readBytes;
using testing::SmallestMappedSize;
using testing::TempDir;
using testing::writeBytes;
using Result = ConversionOutcome::Result;

// A written, a cut, a refused, a missing and a failing source side by side:
// each gets its own outcome and messages, none holds up the others, and the
// batch's result is its worst source's.
TEST(RunConversionsIntoFolder, EverySourceEndsOnItsOwnAndTheOthersGoOn) {
    TempDir dir;
    // One source for each ending: a sound file, one too large for the memory allowed below, a
    // version that is not supported, and a time that is not a number. "fehlt.kvf" is deliberately
    // not written.
    writeBytes(dir.file("gut.kvf"), version1File(sampleContent()));
    writeBytes(dir.file("gross.kvf"), version1File(contentTooLargeForTwoMebibytes()));
    writeBytes(dir.file("neu.kvf"), signedHeader(2));
    writeBytes(dir.file("nan.kvf"), legacyFile({{std::nan(""), 38000.5, "x", 0, 0}}));
    const std::string folder = dir.file("aus");
    const std::string kOld = "altes Ziel";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    // The targets of the sources that will not be converted already exist with known content, so
    // the end of the test can show that they were left alone.
    for (const char* name : {"neu.kvx", "fehlt.kvx", "nan.kvx"})
        writeBytes(dir.file("aus/") + name, kOld);

    // What one source must come to. The list below also sets the order of the sources, so one
    // index serves expectations, sources, targets and outcomes alike.
    struct Expected {
        const char* source;
        Result result;
        std::vector<std::pair<MessageKind, std::string>> messages;
        Refusal::Reason refusal;
        std::string errorText;
    };
    const std::vector<Expected> expected = {
        {"gut.kvf",
         Result::Written,
         {{MessageKind::Done, kTextConversionDone}},
         Refusal::Reason::None,
         ""},
#if defined(__linux__)
        {"gross.kvf",
         Result::Incomplete,
         {{MessageKind::Recovery, kTextRecovery}, {MessageKind::Done, kTextConversionDone}},
         Refusal::Reason::None,
         ""},
#else
        // Not mapped here: the file itself does not fit into what is left.
        {"gross.kvf",
         Result::Failed,
         {},
         Refusal::Reason::None,
         "Out of memory while expanding memory stream."},
#endif
        {"neu.kvf", Result::Refused, {}, Refusal::Reason::UnsupportedVersion, ""},
        {"fehlt.kvf",
         Result::Failed,
         {},
         Refusal::Reason::None,
         "Cannot open file " + dir.file("fehlt.kvf") + "."},
        {"nan.kvf", Result::Failed, {}, Refusal::Reason::None, "Invalid floating point operation."},
    };
    std::vector<std::string> sources;
    for (const Expected& each : expected)
        sources.push_back(dir.file(each.source));

    // Counted per source rather than in total, so that one source reported twice cannot make up
    // for another not reported.
    std::vector<int> calls(sources.size(), 0);
    int begun = 0;
    BatchProgress progress;
    // Fails if any source has already been reported as finished when the batch announces its
    // beginning.
    progress.begun = [&] {
        ++begun;
        EXPECT_EQ(calls, std::vector<int>(sources.size(), 0));
    };
    // The index ties the report to its source, so the checks assume no particular order among the
    // reports.
    progress.finished = [&](std::size_t index, const std::string& target,
                            const ConversionOutcome& outcome) {
        ++calls.at(index);
        EXPECT_EQ(target, targetInFolder(folder, sources[index], kvxDocumentFormat()));
        EXPECT_EQ(outcome.result, expected[index].result) << expected[index].source;
    };
    BatchOutcome batch;
    {
        // The large source is mapped and its entries cannot all fit in what is left.
        const SmallestMappedSize mapping(1);
        const InjectionGuard guard;
        // 2u << 20 is 2,097,152 bytes, the two mebibytes the large source is built to exceed. The
        // limit is set while the guard lives, and the guard ends with this block, before the
        // results are examined.
        tuneEngine(&EngineTuning::availableMemoryBytes, 2u << 20);
        batch = runConversionsIntoFolder(folder, sources, DocumentOptions{}, progress);
    }
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(calls, std::vector<int>(sources.size(), 1));
    // The missing file and the invalid number both fail, and that outranks the refused and the
    // incomplete source.
    EXPECT_EQ(batch.result, Result::Failed);
    // The batch's own refusal and error text speak of reasons against the whole batch. What went
    // wrong with one source stands in that source's outcome.
    EXPECT_FALSE(batch.refusal);
    EXPECT_EQ(batch.errorText, "");
    // Asserted, not merely expected, because the loop below indexes both lists.
    ASSERT_EQ(batch.outcomes.size(), sources.size());
    ASSERT_EQ(batch.targets.size(), sources.size());
    for (std::size_t index = 0; index < sources.size(); ++index) {
        const Expected& want = expected[index];
        const ConversionOutcome& outcome = batch.outcomes[index];
        EXPECT_EQ(batch.targets[index],
                  targetInFolder(folder, sources[index], kvxDocumentFormat()));
        EXPECT_EQ(outcome.result, want.result) << want.source;
        EXPECT_EQ(outcome.messages, want.messages) << want.source;
        EXPECT_EQ(outcome.refusal.reason, want.refusal) << want.source;
        EXPECT_EQ(outcome.errorText, want.errorText) << want.source;
    }
    // Index 2 is neu.kvf. The loop compared the reason of its refusal, and here the wording
    // follows.
    EXPECT_EQ(batch.outcomes[2].refusal.text, "Version des Dateiformates der Datei \"" +
                                                  dir.file("neu.kvf") +
                                                  "\" wird nicht unterst\xC3\xBCtzt!");
    EXPECT_EQ(readBytes(dir.file("aus/gut.kvx")), sampleDocument());
#if defined(__linux__)
    // Just the beginning is compared, as the document was cut where memory ran out.
    EXPECT_EQ(readBytes(dir.file("aus/gross.kvx")).rfind("<kvx version=\"1.0\">", 0), 0u);
#endif
    for (const char* name : {"neu.kvx", "fehlt.kvx", "nan.kvx"})
        EXPECT_EQ(readBytes(dir.file("aus/") + name), kOld) << name;
}

// The batch's result is its worst source's, where a source not written is
// worse than one written incomplete: a cut source must not hide a failed one.
TEST(RunConversionsIntoFolder, ASourceNotWrittenIsWorseThanOneWrittenIncomplete) {
    TempDir dir;
    const std::string good = version1File(sampleContent());
    writeBytes(dir.file("gut.kvf"), good);
    writeBytes(dir.file("neu.kvf"), signedHeader(2));
    // Three bytes short at the end: enough for the file to be cut in its last part and converted
    // as incomplete.
    writeBytes(dir.file("kurz.kvf"), good.substr(0, good.size() - 3));
    writeBytes(dir.file("nan.kvf"), legacyFile({{std::nan(""), 38000.5, "x", 0, 0}}));
    struct StatusCase {
        std::vector<const char*> sources;
        Result result;
    };
    // An empty batch counts as written. The same kinds of source appear in different orders, so
    // neither the first nor the last one may decide: with neu before kurz or after it, the result
    // is Refused.
    const std::vector<StatusCase> cases = {
        {{}, Result::Written},
        {{"gut.kvf"}, Result::Written},
        {{"gut.kvf", "kurz.kvf"}, Result::Incomplete},
        {{"kurz.kvf", "neu.kvf"}, Result::Refused},
        {{"neu.kvf", "kurz.kvf", "gut.kvf"}, Result::Refused},
        {{"gut.kvf", "nan.kvf", "kurz.kvf"}, Result::Failed},
        {{"kurz.kvf", "neu.kvf", "nan.kvf"}, Result::Failed},
    };
    for (const StatusCase& each : cases) {
        std::vector<std::string> sources;
        std::string name;
        for (const char* source : each.sources) {
            sources.push_back(dir.file(source));
            name += std::string(source) + " ";
        }
        // The folder is not created beforehand, and it is shared by the cases, so later ones meet
        // the targets of earlier ones.
        const BatchOutcome batch =
            runConversionsIntoFolder(dir.file("aus"), sources, DocumentOptions{});
        EXPECT_EQ(batch.result, each.result) << name;
        ASSERT_EQ(batch.outcomes.size(), sources.size()) << name;
    }
    // Listed from best to worst. The loops take each pair once, equal ones included, and try both
    // orders of the arguments, since the worse result must win from either side.
    const Result order[] = {Result::Written, Result::Incomplete, Result::Refused, Result::Failed};
    for (std::size_t better = 0; better < 4; ++better)
        for (std::size_t worse = better; worse < 4; ++worse) {
            EXPECT_EQ(worseResult(order[better], order[worse]), order[worse]);
            EXPECT_EQ(worseResult(order[worse], order[better]), order[worse]);
        }
}

// What stands against the whole batch is found before anything is read,
// written or made: the folder stays missing, and the batch says why.
TEST(RunConversionsIntoFolder, RefusesBeforeAnythingIsWrittenOrMade) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "a");
    std::filesystem::create_directory(dir.path() / "b");
    // Two sources of one name in different folders: both lead to aus/zeit.kvx, and the second
    // would replace the first.
    writeBytes(dir.file("a/zeit.kvf"), version1File(sampleContent()));
    writeBytes(dir.file("b/zeit.kvf"), version1File(sampleContent()));
    const std::string folder = dir.file("aus");
    int begun = 0;
    BatchProgress progress;
    progress.begun = [&] { ++begun; };
    // This callback must not run in this test, so being called is itself the failure. `begun` is
    // counted over all the batches below and checked once at the end.
    progress.finished = [&](std::size_t, const std::string&, const ConversionOutcome&) {
        ADD_FAILURE() << "a source was converted";
    };

    const BatchOutcome same = runConversionsIntoFolder(
        folder, {dir.file("a/zeit.kvf"), dir.file("b/zeit.kvf")}, DocumentOptions{}, progress);
    EXPECT_EQ(same.result, Result::Refused);
    EXPECT_EQ(same.refusal.reason, Refusal::Reason::SameTarget);
    EXPECT_EQ(same.refusal.text, dir.file("a/zeit.kvf") + " und " + dir.file("b/zeit.kvf") +
                                     " ergeben dasselbe Ziel " + folder +
                                     "/zeit.kvx; nichts geschrieben");
    EXPECT_TRUE(same.outcomes.empty());
    EXPECT_FALSE(std::filesystem::exists(folder));

#if !defined(_WIN32)
    // A source that would be its own target, in the folder it is converted into.
    writeBytes(dir.file("a/zeit.kvx"), version1File(sampleContent()));
    // The source already has the extension of the default format and lies in the target folder, so
    // the name worked out for its target is its own. The content is read again afterwards to show
    // it is intact.
    const BatchOutcome own = runConversionsIntoFolder(dir.file("a"), {dir.file("a/zeit.kvx")},
                                                      DocumentOptions{}, progress);
    EXPECT_EQ(own.result, Result::Refused);
    EXPECT_EQ(own.refusal.reason, Refusal::Reason::SameFile);
    EXPECT_EQ(own.refusal.text, "Quelle " + dir.file("a/zeit.kvx") + " und Ziel " +
                                    dir.file("a/zeit.kvx") +
                                    " sind dieselbe Datei; nichts geschrieben");
    EXPECT_EQ(readBytes(dir.file("a/zeit.kvx")), version1File(sampleContent()));
#endif

    // A folder that cannot be made: a file stands where its parent would be.
    writeBytes(dir.file("datei"), "x");
    const BatchOutcome unmade = runConversionsIntoFolder(
        dir.file("datei/aus"), {dir.file("a/zeit.kvf")}, DocumentOptions{}, progress);
    // A folder that cannot be made is a failure with an error text, not a refusal, unlike the two
    // cases before it.
    EXPECT_EQ(unmade.result, Result::Failed);
    EXPECT_FALSE(unmade.refusal);
    EXPECT_EQ(unmade.errorText, "Cannot create file " + dir.file("datei/aus") + ".");
    EXPECT_TRUE(unmade.outcomes.empty());
    EXPECT_EQ(begun, 0);
}

TEST(TargetInFolder, TheSourcesNameWithTheFormatsExtension) {
    struct NameCase {
        const char* folder;
        const char* source;
        const DocumentFormat* format;
        const char* target;
    };
    // The source's folder is dropped and the last extension replaced, so "a.b.kvf" gives
    // "a.b.json". A dot in a folder's name does not count, nor does one that begins the file name:
    // ".versteckt" keeps its whole name and gains ".kvx". A slash at the folder's end is not
    // doubled, and the letter case of the name is kept.
    const std::vector<NameCase> cases = {
        {"aus", "zeit.kvf", documentFormatNamed("kvx"), "aus/zeit.kvx"},
        {"aus/", "/daten/2004/Zeit.KVF", documentFormatNamed("csv"), "aus/Zeit.csv"},
        {"aus", "a.b.kvf", documentFormatNamed("json"), "aus/a.b.json"},
        {"aus", "ohne", documentFormatNamed("xml"), "aus/ohne.xml"},
        {"aus", "ordner.d/ohne", documentFormatNamed("kvx"), "aus/ohne.kvx"},
        {"aus", ".versteckt", documentFormatNamed("kvx"), "aus/.versteckt.kvx"},
        {"/", "zeit.kvx", documentFormatNamed("kvx"), "/zeit.kvx"},
    };
    for (const NameCase& each : cases)
        EXPECT_EQ(targetInFolder(each.folder, each.source, *each.format), each.target)
            << each.source;
}

TEST(FirstSameTarget, FindsTheFirstPairByIndex) {
    EXPECT_FALSE(firstSameTarget({}).has_value());
    EXPECT_FALSE(firstSameTarget({"a/x.kvx", "a/y.kvx", "a/x.csv"}).has_value());
    // Two pairs are the same here, y at 1 and 3 and x at 0 and 4. The one completed first wins, so
    // the answer is 1 and 3 although x begins earlier.
    const auto same = firstSameTarget({"a/x.kvx", "a/y.kvx", "a/z.kvx", "a/y.kvx", "a/x.kvx"});
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(*same, std::make_pair(std::size_t(1), std::size_t(3)));
#if defined(_WIN32)
    EXPECT_TRUE(firstSameTarget({"a/Zeit.kvx", "a/zeit.KVX"}).has_value());
#else
    // The two names differ in letter case alone, which makes them one target on Windows and two
    // elsewhere.
    EXPECT_FALSE(firstSameTarget({"a/Zeit.kvx", "a/zeit.KVX"}).has_value());
#endif
}

} // namespace
} // namespace kvconv
