#include "Version1Reader.h"
#include "AllocationHook.h"
#include "SourceBuilder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <new>
#include <string>
#include <tuple>
#include <vector>

namespace kvconv {
namespace {

using namespace kvconv::testsupport;
using testing::TMessages;
using testing::TRecordingNotifier;

// What a test expects of one stored entry.
struct TStored {
    double StartTime;
    std::int32_t Project;
    std::string Comment;
};

// Entries of a fixture: each start time is distinct, so a shifted record shows.
TSourceEntry Entry(double Start, std::int32_t Project, std::string Comment = "") {
    return {Start, Start + 0.25, Project, std::move(Comment), {}, {}};
}

std::string Cut(std::string Bytes, std::size_t DropAtEnd) {
    Bytes.resize(Bytes.size() - DropAtEnd);
    return Bytes;
}

std::string AllByteValues() {
    std::string Bytes;
    for (int Value = 0; Value < 256; ++Value)
        Bytes.push_back(static_cast<char>(Value));
    return Bytes;
}

struct TBodyCase {
    std::string Name;
    std::string Body; // the bytes after the six header bytes
    std::vector<TStored> Entries;
    std::vector<std::string> Captions;
    std::int32_t DefaultProject;
};

void PrintTo(const TBodyCase& Case, std::ostream* Out) { *Out << Case.Name; }

struct TRead {
    TKVStore Store;
    TRecordingNotifier Notifier;
    std::int64_t Position = 0;
    std::int64_t Size = 0;
};

void ReadBody(const std::string& Body, TRead& Result) {
    TMemoryStream Stream;
    Stream.LoadFromBytes(Body);
    ReadVersion1Body(Result.Store, Result.Notifier, Stream);
    Result.Position = Stream.Position();
    Result.Size = Stream.Size();
}

void ExpectEntries(const TKVStore& Store, const std::vector<TStored>& Expected) {
    ASSERT_EQ(Store.ItemList.size(), Expected.size());
    for (std::size_t Index = 0; Index < Expected.size(); ++Index) {
        const TKVListItem& Item = Store.ItemList[Index];
        SCOPED_TRACE("entry " + std::to_string(Index));
        EXPECT_EQ(Item.StartTime, Expected[Index].StartTime);
        EXPECT_EQ(Item.EndTime, Expected[Index].StartTime + 0.25);
        EXPECT_EQ(Item.Project, Expected[Index].Project);
        EXPECT_EQ(Item.Comment, Expected[Index].Comment);
        EXPECT_TRUE(Item.Times.empty());
    }
}

std::vector<std::string> Captions(const TKVStore& Store) {
    std::vector<std::string> Result;
    for (const tprjItem& Project : Store.ProjectList)
        Result.push_back(Project.Caption.str());
    return Result;
}

class ReadVersion1BodyTable : public ::testing::TestWithParam<TBodyCase> {};

TEST_P(ReadVersion1BodyTable, FillsTheStoreWithWhatTheDataHolds) {
    const TBodyCase& Case = GetParam();
    TRead Read;
    ReadBody(Case.Body, Read);
    ExpectEntries(Read.Store, Case.Entries);
    EXPECT_EQ(Captions(Read.Store), Case.Captions);
    EXPECT_EQ(Read.Store.DefaultProject, Case.DefaultProject);
    EXPECT_TRUE(Read.Notifier.Messages.empty());
}

TVersion1Content Content(std::vector<TSourceEntry> Entries, std::vector<std::string> Captions,
                         std::int32_t DefaultProject = 0) {
    TVersion1Content Result;
    Result.Entries = std::move(Entries);
    Result.Captions = std::move(Captions);
    Result.DefaultProject = DefaultProject;
    return Result;
}

std::vector<TBodyCase> BodyCases() {
    std::vector<TBodyCase> Cases;
    Cases.push_back({"HeaderOnly", "", {}, {}, 0});
    Cases.push_back({"TwelveZeroBytes", std::string(12, '\0'), {}, {}, 0});
    Cases.push_back({"Sample",
                     Version1Body(Content({Entry(1, 1, "Angebot"), Entry(2, 0), Entry(3, 2)},
                                          {"Intern", "Kunde", "Urlaub"}, 2)),
                     {{1, 1, "Angebot"}, {2, 0, ""}, {3, 2, ""}},
                     {"Intern", "Kunde", "Urlaub"},
                     2});
    Cases.push_back({"CommentLengthZero",
                     Version1Body(Content({Entry(1, 0), Entry(2, 0, "next")}, {})),
                     {{1, 0, ""}, {2, 0, "next"}},
                     {},
                     0});
    {
        TSourceEntry Negative = Entry(1, 0);
        Negative.CommentLength = -1;
        TSourceEntry Lowest = Entry(2, 0);
        Lowest.CommentLength = INT32_MIN;
        Cases.push_back({"NegativeCommentLengthsReadNoBytes",
                         Version1Body(Content({Negative, Lowest, Entry(3, 0, "c")}, {"P"}, 1)),
                         {{1, 0, ""}, {2, 0, ""}, {3, 0, "c"}},
                         {"P"},
                         1});
    }
    Cases.push_back({"CommentOfEveryByteValue",
                     Version1Body(Content({Entry(1, 0, AllByteValues())}, {})),
                     {{1, 0, AllByteValues()}},
                     {},
                     0});
    {
        const std::string Whole =
            Version1Body(Content({Entry(1, 2, "a"), Entry(2, 4), Entry(3, 9)}, {"X", "Y", "Z"}, 1));
        // count, two entries of 29 and 28 bytes, then 10 bytes of the third
        Cases.push_back({"EndsInsideTheThirdEntry",
                         Whole.substr(0, 4 + 29 + 28 + 10),
                         {{1, 2, "a"}, {2, 4, ""}},
                         {"Project 1", "Project 2", "Project 3", "Project 4"},
                         0});
        Cases.push_back({"EndsInsideCommentLength",
                         Whole.substr(0, 4 + 24 + 2),
                         {{1, 2, ""}},
                         {"Project 1", "Project 2"},
                         0});
    }
    {
        TSourceEntry Long = Entry(1, 3, "0123456789");
        Cases.push_back({"EndsInsideCommentText",
                         Cut(Version1Body(Content({Long}, {"A"})), 8 + 4 + 7),
                         {{1, 3, ""}},
                         {"Project 1", "Project 2", "Project 3"},
                         0});
    }
    Cases.push_back({"CaptionLengthZeroCounts",
                     Version1Body(Content({Entry(1, 2)}, {""})),
                     {{1, 2, ""}},
                     {"", "Project 2"},
                     0});
    {
        std::string Body;
        AppendUInt32(Body, 1);
        Body += EntryRecord(Entry(1, 3));
        AppendUInt32(Body, 2);
        AppendInt32(Body, -1);
        Body += ProjectRecord("B");
        AppendInt32(Body, 1);
        Cases.push_back({"NegativeCaptionLengthAddsNothing",
                         Body,
                         {{1, 3, ""}},
                         {"B", "Project 2", "Project 3"},
                         1});
    }
    {
        std::string Body;
        AppendUInt32(Body, 1);
        Body += EntryRecord(Entry(1, 4));
        AppendUInt32(Body, 2);
        Body += ProjectRecord("A");
        AppendInt32(Body, 5);
        Body += "Ku";
        Cases.push_back({"CutOffCaptionIsNotCounted",
                         Body,
                         {{1, 4, ""}},
                         {"A", "Project 2", "Project 3", "Project 4"},
                         0});
    }
    Cases.push_back({"NoCaptionsForProjectsZeroOrBelow",
                     Version1Body(Content({Entry(1, -5), Entry(2, 0), Entry(3, INT32_MIN)}, {})),
                     {{1, -5, ""}, {2, 0, ""}, {3, INT32_MIN, ""}},
                     {},
                     0});
    Cases.push_back(
        {"GeneratedOnlyAboveTheProjectsRead",
         Version1Body(Content({Entry(1, 0), Entry(2, 2), Entry(3, 6)}, {"a", "b", "c"})),
         {{1, 0, ""}, {2, 2, ""}, {3, 6, ""}},
         {"a", "b", "c", "Project 4", "Project 5", "Project 6"},
         0});
    Cases.push_back({"NegativeDefaultStored", Version1Body(Content({}, {"a"}, -7)), {}, {"a"}, -7});
    Cases.push_back(
        {"DefaultBeyondTheListStored", Version1Body(Content({}, {"a"}, 99)), {}, {"a"}, 99});
    Cases.push_back(
        {"CutOffDefaultLeftAtZero", Cut(Version1Body(Content({}, {"a"}, 1)), 1), {}, {"a"}, 0});
    Cases.push_back({"BytesAfterTheDefaultIgnored",
                     Version1Body(Content({Entry(1, 1)}, {"a"}, 1)) + "trailing bytes",
                     {{1, 1, ""}},
                     {"a"},
                     1});
    {
        TVersion1Content Huge = Content({Entry(1, 0, "x"), Entry(2, 1)}, {});
        Huge.EntryCount = 0xFFFFFFFFu;
        std::string Body = Version1Body(Huge);
        Body.resize(Body.size() - 8); // no project count, no default
        Cases.push_back(
            {"EntryCountAboveTwoToThe31", Body, {{1, 0, "x"}, {2, 1, ""}}, {"Project 1"}, 0});
    }
    {
        // A count larger than the records present takes the default field as
        // the next record's caption length (0 here), and no default is left.
        TVersion1Content Lying = Content({}, {"A"}, 0);
        Lying.ProjectCount = 2;
        Cases.push_back({"ProjectCountTrustedOverTheData", Version1Body(Lying), {}, {"A", ""}, 0});
    }
    {
        // 6 header + 4 count + 24 fixed + 4 length + 2 bytes = a 40-byte file.
        TSourceEntry Claim = Entry(1, 1, "ab");
        Claim.CommentLength = INT32_MAX;
        std::string Body;
        AppendUInt32(Body, 1);
        Body += EntryRecord(Claim);
        Cases.push_back({"CommentClaimingMoreThanTheData", Body, {{1, 1, ""}}, {"Project 1"}, 0});
    }
    {
        std::string Body;
        AppendUInt32(Body, 0);
        AppendUInt32(Body, 3);
        Body += ProjectRecord("A");
        AppendInt32(Body, INT32_MAX);
        Body += "Kunde";
        Cases.push_back({"CaptionClaimingMoreThanTheData", Body, {}, {"A"}, 0});
    }
    return Cases;
}

INSTANTIATE_TEST_SUITE_P(Bodies, ReadVersion1BodyTable, ::testing::ValuesIn(BodyCases()),
                         [](const auto& Info) { return Info.param.Name; });

TEST(ReadVersion1Body, CarriesTheFixedBytesUnchanged) {
    TSourceEntry Source{38000.125, -2.5, 77, "", {0xDE, 0xAD, 0x00, 0xEF}, {}};
    TRead Read;
    ReadBody(Version1Body(Content({Source}, {})), Read);
    ASSERT_EQ(Read.Store.ItemList.size(), 1u);
    const TKVListItem& Item = Read.Store.ItemList[0];
    EXPECT_EQ(Item.StartTime, 38000.125);
    EXPECT_EQ(Item.EndTime, -2.5);
    EXPECT_EQ(Item.Project, 77);
    EXPECT_EQ(Item.Extra, Source.Extra);
    EXPECT_EQ(Item.Reserved, (std::array<std::uint8_t, 8>{}));
}

TEST(ReadVersion1Body, ALengthClaimingMoreThanTheDataConsumesTheRest) {
    // The 40-byte file that claims a 2 GiB comment: no reservation, nothing left to read.
    TSourceEntry Claim = Entry(1, 0, "ab");
    Claim.CommentLength = INT32_MAX;
    std::string Body;
    AppendUInt32(Body, 1);
    Body += EntryRecord(Claim);
    ASSERT_EQ(SignedHeader().size() + Body.size(), 40u);
    TRead Read;
    ReadBody(Body, Read);
    EXPECT_EQ(Read.Position, Read.Size);
    ASSERT_EQ(Read.Store.ItemList.size(), 1u);
    EXPECT_EQ(Read.Store.ItemList[0].Comment, "");
}

// Switches every injected failure off again, whatever the test did.
struct TInjectionGuard {
    TInjectionGuard() { ClearAllocationPointCounter(); }
    ~TInjectionGuard() {
        FailAllocationAfter(-1);
        OverrideAvailableMemoryBytes(0);
    }
};

TEST(ReadVersion1Body, FailedEntryMemoryKeepsWhatWasReadAndReportsOnce) {
    const std::string Body = Version1Body(
        Content({Entry(1, 2), Entry(2, 7, "Besprechung"), Entry(3, 1, "nie gelesen")}, {"A"}, 1));
    TMemoryStream Stream;
    Stream.LoadFromBytes(Body);
    TKVStore Store;
    TRecordingNotifier Notifier;
    {
        TInjectionGuard Guard;
        // Texts share the loaded bytes; memory is asked for as the lists grow,
        // the second time for the second entry's place.
        FailAllocationAfter(1);
        ReadVersion1Body(Store, Notifier, Stream);
        EXPECT_GE(AllocationPointsPassed(), 1);
    }
    EXPECT_EQ(Notifier.Messages,
              (TMessages{{TMessageKind::Recovery, "Fehler beim \xC3\x96"
                                                  "ffnen. Datei wurde bis zur fehlerhaften Stelle "
                                                  "gelesen."}}));
    ExpectEntries(Store, {{1, 2, ""}});
    // No project record was read; the failing entry's number 7 still gets its caption.
    EXPECT_EQ(Captions(Store),
              (std::vector<std::string>{"Project 1", "Project 2", "Project 3", "Project 4",
                                        "Project 5", "Project 6", "Project 7"}));
    EXPECT_EQ(Store.DefaultProject, 0);
}

TEST(ReadVersion1Body, FailedCaptionMemoryKeepsTheCaptionsBefore) {
    const std::string Body =
        Version1Body(Content({Entry(1, 5), Entry(2, 0)}, {"Intern", "Kunde", "Urlaub"}, 2));
    TMemoryStream Stream;
    Stream.LoadFromBytes(Body);
    TKVStore Store;
    TRecordingNotifier Notifier;
    {
        TInjectionGuard Guard;
        // Two places for the entries, then "Intern" is kept and "Kunde" fails.
        FailAllocationAfter(3);
        ReadVersion1Body(Store, Notifier, Stream);
    }
    ASSERT_EQ(Notifier.Messages.size(), 1u);
    EXPECT_EQ(Notifier.Messages[0].first, TMessageKind::Recovery);
    ExpectEntries(Store, {{1, 5, ""}, {2, 0, ""}});
    EXPECT_EQ(Captions(Store), (std::vector<std::string>{"Intern", "Project 2", "Project 3",
                                                         "Project 4", "Project 5"}));
    EXPECT_EQ(Store.DefaultProject, 0);
}

TEST(ReadVersion1Body, CaptionsThatCannotFitEndTheLoadWithOutOfMemory) {
    TRead Read;
    TInjectionGuard Guard;
    OverrideAvailableMemoryBytes(64u << 20);
    EXPECT_THROW(ReadBody(Version1Body(Content({Entry(1, INT32_MAX)}, {"A"})), Read),
                 std::bad_alloc);
    // Generating is outside the reader's own failure guard: no recovery message.
    EXPECT_TRUE(Read.Notifier.Messages.empty());
}

TEST(ReadVersion1Body, AMillionMissingCaptionsAreGenerated) {
    TRead Read;
    {
        TInjectionGuard Guard;
        OverrideAvailableMemoryBytes(std::uint64_t(1) << 30);
        ReadBody(Version1Body(Content({Entry(1, 1000000), Entry(2, 3)}, {"Eins"})), Read);
    }
    const TprjList& Projects = Read.Store.ProjectList;
    ASSERT_EQ(Projects.size(), 1000000u);
    EXPECT_EQ(Projects[0].Caption, "Eins");
    EXPECT_EQ(Projects[1].Caption, "Project 2");
    EXPECT_EQ(Projects[9999].Caption, "Project 10000");
    EXPECT_EQ(Projects[999999].Caption, "Project 1000000");
    EXPECT_TRUE(Read.Notifier.Messages.empty());
}

} // namespace
} // namespace kvconv
