// Every allocation of a whole conversion, of the engine as it ships, made to
// fail in turn by the test program's own operator new (FailingAllocator.h):
// each ends in an outcome, never in a crash or an exception, and a failed
// conversion leaves the old target as it was.
#include "FailingAllocator.h"
#include "SourceBuilder.h"
#include "TestFiles.h"
#include "kvconv/Conversion.h"
#include "kvconv/DocumentFormats.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kvconv;
using kvconv::testing::readBytes;
using kvconv::testing::TempDir;
using kvconv::testing::writeBytes;
using kvconv::testsupport::clearOperatorNewCalls;
using kvconv::testsupport::failOperatorNewAfter;
using kvconv::testsupport::operatorNewFailed;
using kvconv::testsupport::sampleContent;
using kvconv::testsupport::Version1Content;
using kvconv::testsupport::version1File;

constexpr const char* kOldTarget = "old target";

class EveryAllocationFails : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryAllocationFails, EndsInAnOutcomeAndLeavesTheTargetWhenFailed) {
    const DocumentFormat* format = findDocumentFormat(GetParam());
    ASSERT_NE(format, nullptr);
    if (!format->writable())
        GTEST_SKIP() << "this build cannot write " << GetParam();
    TempDir dir;
    const std::string source = dir.file("a.kvf");
    const std::string target = dir.file("a.out");
    Version1Content content = sampleContent();
    content.entries[1].comment = "zweiter Eintrag";
    writeBytes(source, version1File(content));
    DocumentOptions options;
    options.format = format;
    const ConversionOutcome whole = runConversion(source, target, options);
    ASSERT_EQ(whole.result, ConversionOutcome::Result::Written);
    const std::string wholeDocument = readBytes(target);
    // Made before the failures are armed: only the conversion's allocations count.
    const FileLocation from(source);
    const FileLocation to(target);
    int failures = 0;
    for (std::int64_t skip = 0;; ++skip) {
        SCOPED_TRACE("failing allocation " + std::to_string(skip));
        writeBytes(target, kOldTarget);
        clearOperatorNewCalls();
        failOperatorNewAfter(skip);
        ConversionOutcome outcome = runConversion(from, to, options);
        const bool failedOne = operatorNewFailed();
        failOperatorNewAfter(-1);
        if (!failedOne) {
            EXPECT_EQ(outcome.result, ConversionOutcome::Result::Written);
            EXPECT_TRUE(readBytes(target) == wholeDocument);
            break;
        }
        ++failures;
        if (outcome.result == ConversionOutcome::Result::Failed) {
            EXPECT_TRUE(readBytes(target) == kOldTarget)
                << "a failed conversion replaced the target";
            EXPECT_TRUE(outcome.errorText == "Out of memory." ||
                        outcome.errorText == "Out of memory while expanding memory stream.")
                << outcome.errorText;
        } else if (outcome.result == ConversionOutcome::Result::Incomplete) {
            ASSERT_FALSE(outcome.messages.empty());
            EXPECT_EQ(outcome.messages[0].first, MessageKind::Recovery);
        } else {
            // A failure the engine absorbs (a smaller buffer, one thread fewer)
            // must still give the whole document.
            EXPECT_EQ(outcome.result, ConversionOutcome::Result::Written);
            const std::string written = readBytes(target);
            EXPECT_TRUE(written == wholeDocument)
                << "written " << written.size() << " bytes, whole " << wholeDocument.size();
        }
    }
    EXPECT_GT(failures, 10);
}

// The timesheet is not among them yet: a failure in its writer ends in a crash
// inside cairo while the unfinished PDF surface is destroyed.
INSTANTIATE_TEST_SUITE_P(Formats, EveryAllocationFails,
                         ::testing::Values("kvx", "xml", "csv", "json", "xlsx", "ods"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
