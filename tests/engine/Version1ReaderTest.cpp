/*
 * Checks how readVersion1Body turns the body of a version 1 file into a Store, from whole data
 * through bodies cut off at chosen places to counts and lengths that do not fit the bytes.
 * bodyCases builds each body, then bends a count or length or cuts bytes away; readBody runs the
 * reader on it, and the table test compares entries, captions and default project. Expected
 * captions include the generated ones, which run up to the highest project number read. The tests
 * after the table look at the fixed bytes, the stream position and what is kept when an allocation
 * fails.
 */
#include "source/Version1Reader.h"

#include "SourceBuilder.h"
#include "StreamOf.h"
#include "TestFiles.h"
#include "system/AllocationFailure.h"
#include "system/MemoryBudget.h"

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
using testing::InjectionGuard;
using testing::Messages;

// What a test expects of one stored entry.
struct Stored {
    double startTime;
    std::int32_t project;
    std::string comment;
};

// Entries of a fixture: each start time is distinct, so a shifted record shows.
SourceEntry entry(double start, std::int32_t project, std::string comment = "") {
    // A quarter is exact in binary, so the end time of a small whole start can be compared without
    // a tolerance; expectEntries adds the same 0.25, and the two must change together.
    return {start, start + 0.25, project, std::move(comment), {}, {}};
}

// Needs dropAtEnd to be at most the size: the subtraction is unsigned, and a larger value would
// wrap and make resize throw.
std::string cut(std::string bytes, std::size_t dropAtEnd) {
    bytes.resize(bytes.size() - dropAtEnd);
    return bytes;
}

// The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
// end.
std::string allByteValues() {
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters and digits. The captions are all that the store should answer with, generated ones
// included.
struct BodyCase {
    std::string name;
    std::string body; // the bytes after the six header bytes
    std::vector<Stored> entries;
    std::vector<std::string> captions;
    std::int32_t defaultProject;
};

// GoogleTest finds this by argument lookup and prints the case name on a failure, not the raw
// bytes of the struct.
void PrintTo(const BodyCase& testCase, std::ostream* out) { *out << testCase.name; }

// Filled through a reference by readBody. The position and size are copied out because the stream
// itself is gone when readBody returns.
struct Read {
    Store store;
    SourceReading reading;
    std::int64_t position = 0;
    std::int64_t size = 0;
};

// The stream is gone before the store is looked at: the texts live on in the
// bytes that the store keeps.
void readBody(const std::string& body, Read& result) {
    MemoryStream stream = streamOf(body);
    result.reading = readVersion1Body(result.store, stream);
    result.position = stream.position();
    result.size = stream.size();
}

// A failed ASSERT leaves only this helper, not the calling test, but it does keep the loop from
// indexing past a store with too few entries.
void expectEntries(const Store& store, const std::vector<Stored>& expected) {
    ASSERT_EQ(store.entries.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        const Entry& entry = store.entries[index];
        SCOPED_TRACE("entry " + std::to_string(index));
        EXPECT_EQ(entry.startTime, expected[index].startTime);
        EXPECT_EQ(entry.endTime, expected[index].startTime + 0.25);
        EXPECT_EQ(entry.project, expected[index].project);
        EXPECT_EQ(entry.comment, expected[index].comment);
    }
}

// Project numbers start at 1, so the caption of number n lands at index n - 1. Each result is
// copied into a string of its own. This builds the whole list, so it is only fit for small project
// counts; the test with INT32_MAX asks for single numbers instead.
std::vector<std::string> captions(const Store& store) {
    std::vector<std::string> result;
    CaptionRoom room;
    for (std::size_t number = 1; number <= store.projectCount(); ++number)
        result.emplace_back(store.projectCaption(number, room));
    return result;
}

class ReadVersion1BodyTable : public ::testing::TestWithParam<BodyCase> {};

// Data that ends early or lies about its lengths still counts as a normal read here: recovered
// stays false for each row, while the tests with failing memory expect it to be true.
TEST_P(ReadVersion1BodyTable, FillsTheStoreWithWhatTheDataHolds) {
    const BodyCase& testCase = GetParam();
    Read read;
    readBody(testCase.body, read);
    expectEntries(read.store, testCase.entries);
    EXPECT_EQ(captions(read.store), testCase.captions);
    EXPECT_EQ(read.store.defaultProject, testCase.defaultProject);
    EXPECT_FALSE(read.reading.recovered);
}

// Makes content whose counts agree with its lists; cases that need a false count set entryCount or
// projectCount on the result afterwards.
Version1Content content(std::vector<SourceEntry> entries, std::vector<std::string> captions,
                        std::int32_t defaultProject = 0) {
    Version1Content result;
    result.entries = std::move(entries);
    result.captions = std::move(captions);
    result.defaultProject = defaultProject;
    return result;
}

std::vector<BodyCase> bodyCases() {
    std::vector<BodyCase> cases;
    cases.push_back({"HeaderOnly", "", {}, {}, 0});
    // Twelve bytes are exactly the three fields of an empty body: entry count, project count and
    // default project, four bytes each.
    cases.push_back({"TwelveZeroBytes", std::string(12, '\0'), {}, {}, 0});
    cases.push_back({"Sample",
                     version1Body(content({entry(1, 1, "Angebot"), entry(2, 0), entry(3, 2)},
                                          {"Intern", "Kunde", "Urlaub"}, 2)),
                     {{1, 1, "Angebot"}, {2, 0, ""}, {3, 2, ""}},
                     {"Intern", "Kunde", "Urlaub"},
                     2});
    // The second entry shows that after a length of zero the next record starts right behind the
    // length field.
    cases.push_back({"CommentLengthZero",
                     version1Body(content({entry(1, 0), entry(2, 0, "next")}, {})),
                     {{1, 0, ""}, {2, 0, "next"}},
                     {},
                     0});
    {
        // The third entry, the caption and the default come out right only if both negative
        // lengths move the stream by nothing. INT32_MIN is the value that has no positive
        // counterpart, so negating it would overflow.
        SourceEntry negative = entry(1, 0);
        negative.commentLength = -1;
        SourceEntry lowest = entry(2, 0);
        lowest.commentLength = INT32_MIN;
        cases.push_back({"NegativeCommentLengthsReadNoBytes",
                         version1Body(content({negative, lowest, entry(3, 0, "c")}, {"P"}, 1)),
                         {{1, 0, ""}, {2, 0, ""}, {3, 0, "c"}},
                         {"P"},
                         1});
    }
    // Covers the zero byte and the bytes above 127: the store keeps the text as it was read,
    // neither ending at the zero nor translating anything.
    cases.push_back({"CommentOfEveryByteValue",
                     version1Body(content({entry(1, 0, allByteValues())}, {})),
                     {{1, 0, allByteValues()}},
                     {},
                     0});
    {
        // An entry whose fixed bytes are incomplete is dropped whole, and its project 9 does not
        // count either: captions are generated up to 4, the number of the last complete entry.
        const std::string whole =
            version1Body(content({entry(1, 2, "a"), entry(2, 4), entry(3, 9)}, {"X", "Y", "Z"}, 1));
        // count, two entries of 29 and 28 bytes, then 10 bytes of the third
        cases.push_back({"EndsInsideTheThirdEntry",
                         whole.substr(0, 4 + 29 + 28 + 10),
                         {{1, 2, "a"}, {2, 4, ""}},
                         {"Project 1", "Project 2", "Project 3", "Project 4"},
                         0});
        // All 24 fixed bytes are there but only two of the four length bytes, so the entry stays
        // and has an empty comment.
        cases.push_back({"EndsInsideCommentLength",
                         whole.substr(0, 4 + 24 + 2),
                         {{1, 2, ""}},
                         {"Project 1", "Project 2"},
                         0});
    }
    {
        // The 19 bytes cut are the 13 behind the entry (project count 4, caption record 5, default
        // 4) and six of the text's ten. The remaining "0123" is not kept as a shortened comment;
        // the comment is empty.
        SourceEntry longText = entry(1, 3, "0123456789");
        cases.push_back({"EndsInsideCommentText",
                         cut(version1Body(content({longText}, {"A"})), 8 + 4 + 7),
                         {{1, 3, ""}},
                         {"Project 1", "Project 2", "Project 3"},
                         0});
    }
    // An empty caption still takes number 1, so it is not replaced by a generated "Project 1".
    cases.push_back({"CaptionLengthZeroCounts",
                     version1Body(content({entry(1, 2)}, {""})),
                     {{1, 2, ""}},
                     {"", "Project 2"},
                     0});
    {
        // Two records are announced, but the one of length -1 takes no number, so "B" becomes
        // project 1. The default behind them is still read.
        std::string body;
        appendUInt32(body, 1);
        body += entryRecord(entry(1, 3));
        appendUInt32(body, 2);
        appendInt32(body, -1);
        body += projectRecord("B");
        appendInt32(body, 1);
        cases.push_back({"NegativeCaptionLengthAddsNothing",
                         body,
                         {{1, 3, ""}},
                         {"B", "Project 2", "Project 3"},
                         1});
    }
    {
        // Five bytes are claimed and two are present, so "Ku" is dropped and number 2 gets a
        // generated caption. The default is out of reach and stays 0.
        std::string body;
        appendUInt32(body, 1);
        body += entryRecord(entry(1, 4));
        appendUInt32(body, 2);
        body += projectRecord("A");
        appendInt32(body, 5);
        body += "Ku";
        cases.push_back({"CutOffCaptionIsNotCounted",
                         body,
                         {{1, 4, ""}},
                         {"A", "Project 2", "Project 3", "Project 4"},
                         0});
    }
    // Negative numbers must not reach an unsigned count, where -5 would become a huge number of
    // captions.
    cases.push_back({"NoCaptionsForProjectsZeroOrBelow",
                     version1Body(content({entry(1, -5), entry(2, 0), entry(3, INT32_MIN)}, {})),
                     {{1, -5, ""}, {2, 0, ""}, {3, INT32_MIN, ""}},
                     {},
                     0});
    cases.push_back(
        {"GeneratedOnlyAboveTheProjectsRead",
         version1Body(content({entry(1, 0), entry(2, 2), entry(3, 6)}, {"a", "b", "c"})),
         {{1, 0, ""}, {2, 2, ""}, {3, 6, ""}},
         {"a", "b", "c", "Project 4", "Project 5", "Project 6"},
         0});
    // The default project is stored as read, without a check against the caption list; this row
    // and the next pin that down on both sides.
    cases.push_back({"NegativeDefaultStored", version1Body(content({}, {"a"}, -7)), {}, {"a"}, -7});
    cases.push_back(
        {"DefaultBeyondTheListStored", version1Body(content({}, {"a"}, 99)), {}, {"a"}, 99});
    // Three of the default's four bytes are left, and no number is made from them.
    cases.push_back(
        {"CutOffDefaultLeftAtZero", cut(version1Body(content({}, {"a"}, 1)), 1), {}, {"a"}, 0});
    cases.push_back({"BytesAfterTheDefaultIgnored",
                     version1Body(content({entry(1, 1)}, {"a"}, 1)) + "trailing bytes",
                     {{1, 1, ""}},
                     {"a"},
                     1});
    {
        // Read as a signed number this count would be -1 and no entry would be loaded. Reading
        // ends with the data, not with the count.
        Version1Content huge = content({entry(1, 0, "x"), entry(2, 1)}, {});
        huge.entryCount = 0xFFFFFFFFu;
        std::string body = version1Body(huge);
        body.resize(body.size() - 8); // no project count, no default
        cases.push_back(
            {"EntryCountAboveTwoToThe31", body, {{1, 0, "x"}, {2, 1, ""}}, {"Project 1"}, 0});
    }
    {
        // A count larger than the records present takes the default field as
        // the next record's caption length (0 here), and no default is left.
        Version1Content lying = content({}, {"A"}, 0);
        lying.projectCount = 2;
        cases.push_back({"ProjectCountTrustedOverTheData", version1Body(lying), {}, {"A", ""}, 0});
    }
    {
        // 6 header + 4 count + 24 fixed + 4 length + 2 bytes = a 40-byte file.
        SourceEntry claim = entry(1, 1, "ab");
        claim.commentLength = INT32_MAX;
        std::string body;
        appendUInt32(body, 1);
        body += entryRecord(claim);
        cases.push_back({"CommentClaimingMoreThanTheData", body, {{1, 1, ""}}, {"Project 1"}, 0});
    }
    {
        // Three projects are announced and one is kept. The announced count adds no generated
        // captions; only project numbers of entries do, and there are none.
        std::string body;
        appendUInt32(body, 0);
        appendUInt32(body, 3);
        body += projectRecord("A");
        appendInt32(body, INT32_MAX);
        body += "Kunde";
        cases.push_back({"CaptionClaimingMoreThanTheData", body, {}, {"A"}, 0});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Bodies, ReadVersion1BodyTable, ::testing::ValuesIn(bodyCases()),
                         [](const auto& info) { return info.param.name; });

// The end lies before the start and the extra bytes hold a zero, so any sorting, clamping or text
// handling of these fields would show.
TEST(ReadVersion1Body, CarriesTheFixedBytesUnchanged) {
    SourceEntry source{38000.125, -2.5, 77, "", {0xDE, 0xAD, 0x00, 0xEF}, {}};
    Read read;
    readBody(version1Body(content({source}, {})), read);
    ASSERT_EQ(read.store.entries.size(), 1u);
    const Entry& entry = read.store.entries[0];
    EXPECT_EQ(entry.startTime, 38000.125);
    EXPECT_EQ(entry.endTime, -2.5);
    EXPECT_EQ(entry.project, 77);
    EXPECT_EQ(entry.extra, source.extra);
}

TEST(ReadVersion1Body, ALengthClaimingMoreThanTheDataConsumesTheRest) {
    // The 40-byte file that claims a 2 GiB comment: no reservation, nothing left to read.
    SourceEntry claim = entry(1, 0, "ab");
    claim.commentLength = INT32_MAX;
    std::string body;
    appendUInt32(body, 1);
    body += entryRecord(claim);
    // Guards the arithmetic behind the test: if the header or the record layout changes, this
    // fails before the results mislead.
    ASSERT_EQ(signedHeader().size() + body.size(), 40u);
    Read read;
    readBody(body, read);
    EXPECT_EQ(read.position, read.size);
    ASSERT_EQ(read.store.entries.size(), 1u);
    EXPECT_EQ(read.store.entries[0].comment, "");
}

TEST(ReadVersion1Body, FailedEntryMemoryKeepsWhatWasReadAndReportsOnce) {
    const std::string body = version1Body(
        content({entry(1, 2), entry(2, 7, "Besprechung"), entry(3, 1, "nie gelesen")}, {"A"}, 1));
    // Built before the failure is armed, so the stream's own memory does not use up the allocation
    // allowed below.
    MemoryStream stream = streamOf(body);
    Store store;
    SourceReading reading;
    {
        InjectionGuard guard;
        // Texts share the loaded bytes; memory is asked for as the lists grow,
        // the second time for the second entry's place.
        failAllocationAfter(1);
        reading = readVersion1Body(store, stream);
        const SourceCounts& counts = reading.counts;
        EXPECT_GE(allocationPointsPassed(), 1);
        // The memory, not the data, ended it, after one of three entries.
        EXPECT_TRUE(counts.memoryRanOut);
        EXPECT_FALSE(counts.complete());
        // None tells that the data did not run out in any part; memoryRanOut alone gives the
        // reason for stopping.
        EXPECT_EQ(counts.endedIn, SourceCounts::EndedIn::None);
        EXPECT_EQ(counts.entriesRead, 1u);
        EXPECT_EQ(counts.entriesAnnounced, 3u);
    }
    EXPECT_TRUE(reading.recovered);
    EXPECT_FALSE(reading.refusal);
    expectEntries(store, {{1, 2, ""}});
    // No project record was read; the failing entry's number 7 still gets its caption.
    EXPECT_EQ(captions(store),
              (std::vector<std::string>{"Project 1", "Project 2", "Project 3", "Project 4",
                                        "Project 5", "Project 6", "Project 7"}));
    EXPECT_EQ(store.defaultProject, 0);
}

// Numbers 2 and 3 had captions in the data, but these were not read, so generated ones stand in up
// to 5, the highest number among the entries. The default of 2 lies behind the captions and stays
// 0.
TEST(ReadVersion1Body, FailedCaptionMemoryKeepsTheCaptionsBefore) {
    const std::string body =
        version1Body(content({entry(1, 5), entry(2, 0)}, {"Intern", "Kunde", "Urlaub"}, 2));
    MemoryStream stream = streamOf(body);
    Store store;
    SourceReading reading;
    {
        InjectionGuard guard;
        // Two places for the entries, then "Intern" is kept and "Kunde" fails.
        failAllocationAfter(3);
        reading = readVersion1Body(store, stream);
        const SourceCounts& counts = reading.counts;
        EXPECT_TRUE(counts.memoryRanOut);
        EXPECT_EQ(counts.entriesRead, 2u);
        EXPECT_EQ(counts.entriesAnnounced, 2u);
        EXPECT_EQ(counts.projectsRead, 1u);
        EXPECT_EQ(counts.projectsAnnounced, 3u);
    }
    EXPECT_TRUE(reading.recovered);
    expectEntries(store, {{1, 5, ""}, {2, 0, ""}});
    EXPECT_EQ(captions(store), (std::vector<std::string>{"Intern", "Project 2", "Project 3",
                                                         "Project 4", "Project 5"}));
    EXPECT_EQ(store.defaultProject, 0);
}

// Generated captions are counted, not kept: a number up to 2^31 - 1 loads in
// a memory that could never hold a caption for each.
TEST(ReadVersion1Body, MissingCaptionsUpToAnyNumberAreGeneratedWithoutBeingKept) {
    // The larger value also checks that counting up to the highest number does not overflow at the
    // edge of a signed 32-bit integer.
    for (const std::int32_t highest : {1000000, INT32_MAX}) {
        Read read;
        {
            InjectionGuard guard;
            // Four MiB, set before the body is read.
            tuneEngine(&EngineTuning::availableMemoryBytes, 4u << 20);
            readBody(version1Body(content({entry(1, highest), entry(2, 3)}, {"Eins"})), read);
        }
        const Store& store = read.store;
        ASSERT_EQ(store.projectCount(), static_cast<std::size_t>(highest));
        // Only "Eins" is held; projectCount is the larger number that includes the generated
        // captions.
        EXPECT_EQ(store.projects.size(), 1u);
        CaptionRoom room;
        EXPECT_EQ(store.projectCaption(1, room), "Eins");
        EXPECT_EQ(store.projectCaption(2, room), "Project 2");
        EXPECT_EQ(store.projectCaption(10000, room), "Project 10000");
        EXPECT_EQ(store.projectCaption(std::size_t(highest), room),
                  "Project " + std::to_string(highest));
        EXPECT_FALSE(read.reading.recovered);
    }
}

} // namespace
} // namespace kvconv
