// Many sources into one folder: each source's own outcome, names of the targets.
#include "kvconv/BatchConversion.h"

#include "DocumentOf.h"
#include "MemoryBudget.h"
#include "SourceBuilder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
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
// each gets its own outcome and messages, and none holds up the others.
TEST(RunConversions, EverySourceEndsOnItsOwnAndTheOthersGoOn) {
    TempDir dir;
    writeBytes(dir.file("gut.kvf"), version1File(sampleContent()));
    writeBytes(dir.file("gross.kvf"), version1File(contentTooLargeForTwoMebibytes()));
    writeBytes(dir.file("neu.kvf"), signedHeader(2));
    writeBytes(dir.file("nan.kvf"), legacyFile({{std::nan(""), 38000.5, "x", 0, 0}}));
    const std::string kOld = "altes Ziel";
    for (const char* name : {"neu.kvx", "fehlt.kvx", "nan.kvx"})
        writeBytes(dir.file(name), kOld);

    struct Expected {
        const char* source;
        Result result;
        std::vector<std::pair<MessageKind, std::string>> messages;
        std::string errorText;
    };
    const std::vector<Expected> expected = {
        {"gut.kvf", Result::Written, {{MessageKind::Done, kTextConversionDone}}, ""},
#if defined(__linux__)
        {"gross.kvf",
         Result::Incomplete,
         {{MessageKind::Recovery, kTextRecovery}, {MessageKind::Done, kTextConversionDone}},
         ""},
#else
        // Not mapped here: the file itself does not fit into what is left.
        {"gross.kvf", Result::Failed, {}, "Out of memory while expanding memory stream."},
#endif
        {"neu.kvf",
         Result::Refused,
         {{MessageKind::Refusal, "Version des Dateiformates der Datei \"" + dir.file("neu.kvf") +
                                     "\" wird nicht unterst\xC3\xBCtzt!"}},
         ""},
        {"fehlt.kvf", Result::Failed, {}, "Cannot open file " + dir.file("fehlt.kvf") + "."},
        {"nan.kvf", Result::Failed, {}, "Invalid floating point operation."},
    };
    std::vector<std::string> sources;
    std::vector<std::string> targets;
    for (const Expected& each : expected) {
        sources.push_back(dir.file(each.source));
        targets.push_back(targetInFolder(dir.path().string(), sources.back(), kvxDocumentFormat()));
    }

    std::vector<int> calls(sources.size(), 0);
    {
        // The large source is mapped and its entries cannot all fit in what is left.
        const SmallestMappedSize mapping(1);
        const InjectionGuard guard;
        overrideAvailableMemoryBytes(2u << 20);
        runConversions(sources, targets, DocumentOptions{},
                       [&](std::size_t index, const ConversionOutcome& outcome) {
                           ++calls.at(index);
                           const Expected& want = expected[index];
                           EXPECT_EQ(outcome.result, want.result) << want.source;
                           EXPECT_EQ(outcome.messages, want.messages) << want.source;
                           EXPECT_EQ(outcome.errorText, want.errorText) << want.source;
                       });
    }
    EXPECT_EQ(calls, std::vector<int>(sources.size(), 1));
    EXPECT_EQ(readBytes(dir.file("gut.kvx")), sampleDocument());
#if defined(__linux__)
    EXPECT_EQ(readBytes(dir.file("gross.kvx")).rfind("<kvx version=\"1.0\">", 0), 0u);
#endif
    for (const char* name : {"neu.kvx", "fehlt.kvx", "nan.kvx"})
        EXPECT_EQ(readBytes(dir.file(name)), kOld) << name;
}

TEST(TargetInFolder, TheSourcesNameWithTheFormatsExtension) {
    struct NameCase {
        const char* folder;
        const char* source;
        const DocumentFormat* format;
        const char* target;
    };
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
    const auto same = firstSameTarget({"a/x.kvx", "a/y.kvx", "a/z.kvx", "a/y.kvx", "a/x.kvx"});
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(*same, std::make_pair(std::size_t(1), std::size_t(3)));
#if defined(_WIN32)
    EXPECT_TRUE(firstSameTarget({"a/Zeit.kvx", "a/zeit.KVX"}).has_value());
#else
    EXPECT_FALSE(firstSameTarget({"a/Zeit.kvx", "a/zeit.KVX"}).has_value());
#endif
}

} // namespace
} // namespace kvconv
