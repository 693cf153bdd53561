// Sizes that a corrupt or hostile file may claim, through kvconv-cli end to
// end: each ends in its outcome at once instead of reserving what it claims.
#include "ChildProcess.h"
#include "SourceBuilder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace kvconv::testing {
namespace {

using namespace kvconv::testsupport;

// Outside the sanitizer build the converter runs with its address space capped,
// so that a regression that reserves what a file claims fails here (the engine
// also plans with the cap) instead of exhausting the machine. The sanitizers
// reserve huge address ranges of their own, so they run without it.
constexpr std::uint64_t kAddressSpaceCap = KVCONV_CLI_SANITIZED ? 0 : std::uint64_t(1) << 30;

const std::string kHead = "<kvx version=\"1.0\">\r\n<data>\r\n";
const std::string kTail = "</data>\r\n</kvx>";
const std::string kOldTarget = "das vorige Ziel";

std::size_t occurrences(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

std::string entryCountMax() {
    Version1Content content;
    content.entries = {{38000.375, 38000.5, 0, "eins", {}, {}},
                       {38001.3125, 38001.5, 0, "", {}, {}}};
    content.entryCount = 0xFFFFFFFFu;
    return version1File(content);
}

// 40 bytes: header, one entry whose comment length claims 2^31 - 1 bytes, and two of them.
std::string commentClaimingTwoGiB() {
    std::string bytes = signedHeader();
    appendUInt32(bytes, 1);
    bytes += entryFixedBytes({38000.375, 38000.5, 0, "", {}, {}});
    appendInt32(bytes, 0x7FFFFFFF);
    bytes += "AB";
    return bytes;
}

std::string projectNumber(std::int32_t number) {
    Version1Content content;
    content.entries = {{38000.375, 38000.5, number, "", {}, {}}};
    return version1File(content);
}

std::string tenThousandEntriesUpToProjectOneMillion() {
    Version1Content content;
    for (std::int32_t index = 0; index < 10000; ++index)
        content.entries.push_back({38000.375 + index,
                                   38000.5 + index,
                                   index == 9999 ? 1000000 : index * 100 + 1,
                                   "",
                                   {},
                                   {}});
    return version1File(content);
}

struct HostileCase {
    const char* name;
    std::string bytes;
    int exitCode;
    std::string out;
    std::string err;
    // Checks the written document; empty when nothing may be written.
    std::function<void(const std::string& document)> check;
};

void PrintTo(const HostileCase& testCase, std::ostream* out) { *out << testCase.name; }

class HostileSize : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileSize, EndsInItsOutcome) {
    const HostileCase& testCase = GetParam();
    TempDir scratch;
    const std::string source = scratch.file("in.kvf");
    const std::string target = scratch.file("out.kvx");
    writeBytes(source, testCase.bytes);
    // Changed long after its last entry (2031), so that every date is plausible to the check.
    std::filesystem::last_write_time(source, std::filesystem::file_time_type::clock::now() +
                                                 std::chrono::hours(24 * 366 * 60));
    writeBytes(target, kOldTarget);
    const auto namesBefore = scratch.names();

    const ChildResult result = runChild(KVCONV_CLI_PATH, {source, target}, kAddressSpaceCap);
    EXPECT_EQ(result.exitCode, testCase.exitCode);
    EXPECT_EQ(result.out, testCase.out.empty()
                              ? std::string()
                              : "Konvertierung fertig: " + testCase.out +
                                    " als Kalvor-XML-Dokument nach " + target + " geschrieben.\n");
    EXPECT_EQ(result.err, testCase.err);
    EXPECT_EQ(scratch.names(), namesBefore);
    if (testCase.check)
        testCase.check(readBytes(target));
    else
        EXPECT_EQ(readBytes(target), kOldTarget);
}

// The count of entries the line of the written document gives.
const std::string kTwo = "2 Eintr\xC3\xA4ge";

INSTANTIATE_TEST_SUITE_P(
    Sources, HostileSize,
    ::testing::Values(
        // The count is taken as it stands, but the reading ends with the data,
        // which is said: what was read is a part of what was announced.
        HostileCase{"EntryCountMaxWithTwoEntries", entryCountMax(), 3, kTwo,
                    "Die Quelle endet vorzeitig: 2 von 4 294 967 295 Eintr\xC3\xA4gen gelesen.\n",
                    [](const std::string& document) {
                        EXPECT_EQ(document, kHead +
                                                "<item starttime=\"20040114090000\" "
                                                "endtime=\"20040114120000\">\r\n"
                                                "<comment><![CDATA[eins]]></comment>\r\n</item>\r\n"
                                                "<item starttime=\"20040115073000\" "
                                                "endtime=\"20040115120000\">\r\n"
                                                "<comment/>\r\n</item>\r\n" +
                                                kTail);
                    }},
        // Data that ends inside the comment: the entry stays, without its comment.
        HostileCase{"CommentClaimingTwoGiBIn40Bytes", commentClaimingTwoGiB(), 3, "1 Eintrag",
                    "Die Quelle endet vorzeitig: 1 von 1 Eintrag gelesen, der letzte ohne "
                    "seinen Kommentar.\n",
                    [](const std::string& document) {
                        EXPECT_EQ(document, kHead +
                                                "<item starttime=\"20040114090000\" "
                                                "endtime=\"20040114120000\">\r\n"
                                                "<comment/>\r\n</item>\r\n" +
                                                kTail);
                    }},
        // 2^31 generated captions cannot fit: refused before any is made.
        HostileCase{"ProjectNumberMax", projectNumber(0x7FFFFFFF), 2, "", "Out of memory.\n",
                    nullptr},
        HostileCase{"TenThousandEntriesUpToProjectOneMillion",
                    tenThousandEntriesUpToProjectOneMillion(), 0, "10 000 Eintr\xC3\xA4ge", "",
                    [](const std::string& document) {
                        EXPECT_TRUE(document.starts_with(kHead));
                        EXPECT_TRUE(document.ends_with("</project>\r\n" + kTail));
                        EXPECT_EQ(occurrences(document, "<project caption=\"Project "), 1000000u);
                        EXPECT_EQ(occurrences(document, "<item starttime="), 10000u);
                        EXPECT_NE(document.find("<project caption=\"Project 1000000\">\r\n<item "
                                                "starttime=\"20310531090000\""),
                                  std::string::npos);
                    }}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

} // namespace
} // namespace kvconv::testing
