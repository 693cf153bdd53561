// Sizes that a corrupt or hostile file may claim, through kvconv-cli end to
// end: each ends in its outcome at once instead of reserving what it claims.
#include "ChildProcess.h"
#include "SourceBuilder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace kvconv::testing {
namespace {

using namespace kvconv::testsupport;

// Outside the sanitizer build the converter runs with its address space capped,
// so that a regression that reserves what a file claims fails here (the engine
// also plans with the cap) instead of exhausting the machine. The sanitizers
// reserve huge address ranges of their own, so they run without it.
constexpr std::uint64_t KAddressSpaceCap = KVCONV_CLI_SANITIZED ? 0 : std::uint64_t(1) << 30;

const std::string KHead = "<kvx version=\"1.0\">\r\n<data>\r\n";
const std::string KTail = "</data>\r\n</kvx>";
const std::string KOldTarget = "das vorige Ziel";

std::size_t Occurrences(const std::string& Text, const std::string& Piece) {
    std::size_t Count = 0;
    for (auto At = Text.find(Piece); At != std::string::npos; At = Text.find(Piece, At + 1))
        ++Count;
    return Count;
}

std::string EntryCountMax() {
    TVersion1Content Content;
    Content.Entries = {{38000.375, 38000.5, 0, "eins", {}, {}},
                       {38001.3125, 38001.5, 0, "", {}, {}}};
    Content.EntryCount = 0xFFFFFFFFu;
    return Version1File(Content);
}

// 40 bytes: header, one entry whose comment length claims 2^31 - 1 bytes, and two of them.
std::string CommentClaimingTwoGiB() {
    std::string Bytes = SignedHeader();
    AppendUInt32(Bytes, 1);
    Bytes += EntryFixedBytes({38000.375, 38000.5, 0, "", {}, {}});
    AppendInt32(Bytes, 0x7FFFFFFF);
    Bytes += "AB";
    return Bytes;
}

std::string ProjectNumber(std::int32_t Number) {
    TVersion1Content Content;
    Content.Entries = {{38000.375, 38000.5, Number, "", {}, {}}};
    return Version1File(Content);
}

std::string TenThousandEntriesUpToProjectOneMillion() {
    TVersion1Content Content;
    for (std::int32_t Index = 0; Index < 10000; ++Index)
        Content.Entries.push_back({38000.375 + Index,
                                   38000.5 + Index,
                                   Index == 9999 ? 1000000 : Index * 100 + 1,
                                   "",
                                   {},
                                   {}});
    return Version1File(Content);
}

struct THostileCase {
    const char* Name;
    std::string Bytes;
    int ExitCode;
    std::string Out;
    std::string Err;
    // Checks the written document; empty when nothing may be written.
    std::function<void(const std::string& Document)> Check;
};

void PrintTo(const THostileCase& Case, std::ostream* Out) { *Out << Case.Name; }

class HostileSize : public ::testing::TestWithParam<THostileCase> {};

TEST_P(HostileSize, EndsInItsOutcome) {
    const THostileCase& Case = GetParam();
    TTempDir Scratch;
    const std::string Source = Scratch.File("in.kvf");
    const std::string Target = Scratch.File("out.kvx");
    WriteBytes(Source, Case.Bytes);
    WriteBytes(Target, KOldTarget);
    const auto NamesBefore = Scratch.Names();

    const TChildResult Result = RunChild(KVCONV_CLI_PATH, {Source, Target}, KAddressSpaceCap);
    EXPECT_EQ(Result.ExitCode, Case.ExitCode);
    EXPECT_EQ(Result.Out, Case.Out);
    EXPECT_EQ(Result.Err, Case.Err);
    EXPECT_EQ(Scratch.Names(), NamesBefore);
    if (Case.Check)
        Case.Check(ReadBytes(Target));
    else
        EXPECT_EQ(ReadBytes(Target), KOldTarget);
}

const std::string KDone = "Konvertierung fertig\n";

INSTANTIATE_TEST_SUITE_P(
    Sources, HostileSize,
    ::testing::Values(
        // The count is taken as it stands, but the reading ends with the data.
        THostileCase{"EntryCountMaxWithTwoEntries", EntryCountMax(), 0, KDone, "",
                     [](const std::string& Document) {
                         EXPECT_EQ(Document,
                                   KHead +
                                       "<item starttime=\"20040114090000\" "
                                       "endtime=\"20040114120000\">\r\n"
                                       "<comment><![CDATA[eins]]></comment>\r\n</item>\r\n"
                                       "<item starttime=\"20040115073000\" "
                                       "endtime=\"20040115120000\">\r\n"
                                       "<comment/>\r\n</item>\r\n" +
                                       KTail);
                     }},
        // Data that ends inside the comment: the entry stays, without its comment.
        THostileCase{"CommentClaimingTwoGiBIn40Bytes", CommentClaimingTwoGiB(), 0, KDone, "",
                     [](const std::string& Document) {
                         EXPECT_EQ(Document, KHead +
                                                 "<item starttime=\"20040114090000\" "
                                                 "endtime=\"20040114120000\">\r\n"
                                                 "<comment/>\r\n</item>\r\n" +
                                                 KTail);
                     }},
        // 2^31 generated captions cannot fit: refused before any is made.
        THostileCase{"ProjectNumberMax", ProjectNumber(0x7FFFFFFF), 2, "", "Out of memory.\n",
                     nullptr},
        THostileCase{"TenThousandEntriesUpToProjectOneMillion",
                     TenThousandEntriesUpToProjectOneMillion(), 0, KDone, "",
                     [](const std::string& Document) {
                         EXPECT_TRUE(Document.starts_with(KHead));
                         EXPECT_TRUE(Document.ends_with("</project>\r\n" + KTail));
                         EXPECT_EQ(Occurrences(Document, "<project caption=\"Project "), 1000000u);
                         EXPECT_EQ(Occurrences(Document, "<item starttime="), 10000u);
                         EXPECT_NE(Document.find("<project caption=\"Project 1000000\">\r\n<item "
                                                 "starttime=\"20310531090000\""),
                                   std::string::npos);
                     }}),
    [](const ::testing::TestParamInfo<THostileCase>& Info) { return Info.param.Name; });

} // namespace
} // namespace kvconv::testing
