// The check of the records: each kind of finding from a small source, the
// working-time law's limits at their edges, and that nothing written changes.
#include "kvconv/RecordCheck.h"
#include "kvconv/Conversion.h"

#include "SourceBuilder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace kvconv {
namespace {

using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;
using testsupport::SourceEntry;
using testsupport::Version1Content;
using testsupport::version1File;

// Monday 11 March 2024 as the source counts days; Sunday 17 March is day 6 of that week.
constexpr double kMonday = 45362;
// The same day as a whole number, for taking the difference to a finding's day without a double:
// 45292 is 1 January 2024, and 31 + 29 + 10 days later is 11 March.
constexpr std::int64_t kMondayNumber = 45362;

// The value of `day` days after that Monday at hh:mm(:ss).
double at(int day, int hour, int minute, int second = 0) {
    return kMonday + day + (hour * 3600 + minute * 60 + second) / 86400.0;
}

constexpr std::uint64_t kNone = kNoEntry;

// A finding as a test states it: the kind, the entries, and for the day kinds
// the day and the seconds measured.
struct Expected {
    FindingKind kind;
    // Entries are given by their index in the source, from 0; the lines of the report count them
    // from 1.
    std::uint64_t entry;
    // The entry that an overlap or a duplicate refers to, or for a short rest the one that ended
    // before it; the other kinds leave it at kNone.
    std::uint64_t other = kNone;
    // Counted from kMonday, so 6 is that week's Sunday. For a short rest it is the day on which
    // work starts again.
    std::int64_t day = 0;
    // Depends on the kind: the time worked on the day, the rest between two days, or the length of
    // a single entry, which is negative where the end lies before the start.
    std::int64_t seconds = 0;
    // For a short break, the break time that counted, so 20 minutes where gaps of 14 and 20
    // minutes were taken.
    std::int64_t measured = 0;
    // Lets whole vectors be compared, field by field and in order. A table row must therefore list
    // its findings in the order in which the check gives them.
    bool operator==(const Expected&) const = default;
};

// The test library prints a failed comparison through this. The kind appears as its number, and a
// missing other entry as the value of kNoEntry.
std::ostream& operator<<(std::ostream& out, const Expected& found) {
    return out << "{kind " << static_cast<int>(found.kind) << ", entry " << found.entry
               << ", other " << found.other << ", day " << found.day << ", seconds "
               << found.seconds << ", measured " << found.measured << "}";
}

// The kinds that belong to a day and not to a single entry; statedFindings copies day, seconds and
// measured for these only. A new kind of this sort must be added here, or its numbers go
// uncompared.
bool isDayKind(FindingKind kind) {
    return kind == FindingKind::LongWorkday || kind == FindingKind::ShortBreak ||
           kind == FindingKind::ShortRest || kind == FindingKind::SundayWork;
}

// The options stand last and have a default, so a row that needs none simply ends with its
// findings.
struct CheckCase {
    const char* name;
    std::vector<SourceEntry> entries;
    std::vector<Expected> findings;
    CheckOptions options = {};
};

void PrintTo(const CheckCase& testCase, std::ostream* out) { *out << testCase.name; }

// Converts the entries as a signed file (two listed projects) and returns the outcome.
ConversionOutcome checked(const std::vector<SourceEntry>& entries, const CheckOptions& options) {
    Version1Content content;
    content.entries = entries;
    // Two captions make 1 and 2 the listed numbers. The cases with -1 and INT32_MIN rely on these
    // being no projects.
    content.captions = {"Kunde A", "Kunde B"};
    TempDir dir;
    const std::string source = dir.file("zeit.kvf");
    writeBytes(source, version1File(content));
    DocumentOptions documentOptions;
    documentOptions.check = options;
    // The whole way from a file on disk is taken, as for a user's source, but no target is named,
    // so an entry whose time cannot be written still gets its finding.
    return checkSourceRecords(FileLocation(source), documentOptions);
}

// The findings as the test states them: day and seconds only where a day kind has them,
// and the duration of a long or reversed entry.
std::vector<Expected> statedFindings(const RecordCheck& check) {
    std::vector<Expected> found;
    for (const Finding& finding : check.findings) {
        // Starts with day, seconds and measured at 0. For kinds not handled below they stay so,
        // and whatever the check puts there is not compared; a row may leave them out.
        Expected stated{finding.kind, finding.entry, finding.other};
        if (isDayKind(finding.kind)) {
            // Turns the absolute day number into the distance from kMonday: 45368 becomes 6.
            stated.day = finding.day - kMondayNumber;
            stated.seconds = finding.seconds;
            stated.measured = finding.measured;
        } else if (finding.kind == FindingKind::TooLong ||
                   finding.kind == FindingKind::EndBeforeStart) {
            stated.seconds = finding.seconds;
        }
        found.push_back(stated);
    }
    return found;
}

class RecordCheckTable : public ::testing::TestWithParam<CheckCase> {};

// The limits are probed from both sides: 08:00 to 20:00 is just 12 hours and passes, 08:00 to
// 22:02 is found with 50,520 seconds. Day 32874, 1 January 1990, passes as a start, while an entry
// that begins an hour before it is an implausible date. Entries with faulty times are left out of
// the overlaps, and one that repeats an earlier entry in times, project and comment is a duplicate
// and no overlap.
TEST_P(RecordCheckTable, FindsWhatTheEntriesHold) {
    const CheckCase& testCase = GetParam();
    const ConversionOutcome outcome = checked(testCase.entries, testCase.options);
    // Stops here if the source could not be read, since the findings would then say nothing about
    // the entries.
    ASSERT_EQ(outcome.result, ConversionOutcome::Result::Written);
    ASSERT_TRUE(outcome.check.performed);
    EXPECT_EQ(statedFindings(outcome.check), testCase.findings);
    // The counts add up to the findings, kind by kind, and every one has its line.
    std::uint64_t total = 0;
    // Adds up all kinds, so a finding counted under a kind that the row does not list makes the
    // total too large.
    for (const std::uint64_t count : outcome.check.counts)
        total += count;
    EXPECT_EQ(total, testCase.findings.size());
    // Holds because the tables stay far below kKeptFindings; beyond that number the counts go on
    // growing while findings and lines do not.
    EXPECT_EQ(outcome.check.lines.size(), testCase.findings.size());
    EXPECT_EQ(outcome.check.found(), !testCase.findings.empty());
}

// Switches the working-time rules on and sets the longest entry to 12 hours, so that the shifts of
// up to 12 hours in the table are not also found as too long.
const CheckOptions kWorkingTime{12.0, true, false};
// Sets a limit of 8 hours: an entry of just 8 hours passes and one second more is found. The
// working-time rules stay off.
const CheckOptions kLongestEight{8.0, false, false};

// Entries of a day's work without overlaps or faults, so that only the
// working-time rules can find something.
INSTANTIATE_TEST_SUITE_P(
    EntryKinds, RecordCheckTable,
    ::testing::Values(CheckCase{"CleanDayTouchingEntries",
                                {{at(0, 8, 0), at(0, 12, 0), 1, "Planung", {}, {}},
                                 {at(0, 12, 0), at(0, 13, 0), 2, "", {}, {}},
                                 {at(0, 13, 0), at(0, 16, 0), 0, "Review", {}, {}}},
                                {}},
                      CheckCase{"OverlapAcrossProjectsNamesTheEarlier",
                                {{at(0, 9, 0), at(0, 12, 0), 1, "Besprechung", {}, {}},
                                 {at(0, 11, 30), at(0, 13, 0), 2, "Review", {}, {}}},
                                {{FindingKind::Overlap, 1, 0}}},
                      CheckCase{"OverlapFoundOutOfSourceOrder",
                                {{at(0, 11, 30), at(0, 13, 0), 2, "Review", {}, {}},
                                 {at(1, 9, 0), at(1, 10, 0), 0, "", {}, {}},
                                 {at(0, 9, 0), at(0, 12, 0), 1, "Besprechung", {}, {}}},
                                {{FindingKind::Overlap, 0, 2}}},
                      CheckCase{"EntriesInsideALongOneOverlapIt",
                                {{at(0, 9, 0), at(0, 17, 0), 1, "", {}, {}},
                                 {at(0, 10, 0), at(0, 11, 0), 1, "", {}, {}},
                                 {at(0, 12, 0), at(0, 13, 0), 2, "", {}, {}}},
                                {{FindingKind::Overlap, 1, 0}, {FindingKind::Overlap, 2, 0}}},
                      CheckCase{"DuplicateIsNoOverlap",
                                {{at(0, 9, 0), at(0, 12, 0), 1, "Besprechung", {}, {}},
                                 {at(0, 13, 0), at(0, 14, 0), 1, "", {}, {}},
                                 {at(0, 9, 0), at(0, 12, 0), 1, "Besprechung", {}, {}},
                                 {at(0, 9, 0), at(0, 12, 0), 1, "Besprechung", {}, {}}},
                                {{FindingKind::Duplicate, 2, 0}, {FindingKind::Duplicate, 3, 0}}},
                      CheckCase{"SameTimesOtherCommentOrProjectOverlap",
                                {{at(0, 9, 0), at(0, 12, 0), 1, "Besprechung", {}, {}},
                                 {at(0, 9, 0), at(0, 12, 0), 1, "Besprechung!", {}, {}},
                                 {at(0, 9, 0), at(0, 12, 0), 2, "Besprechung", {}, {}}},
                                {{FindingKind::Overlap, 1, 0}, {FindingKind::Overlap, 2, 0}}},
                      CheckCase{"LongerThanTwelveHours",
                                {{at(0, 8, 0), at(0, 20, 0), 1, "genau 12 Stunden", {}, {}},
                                 {at(1, 8, 0), at(1, 22, 2), 1, "Zeitnehmer vergessen", {}, {}},
                                 {at(2, 20, 0), at(4, 8, 0), 0, "", {}, {}}},
                                {{FindingKind::TooLong, 1, kNone, 0, 14 * 3600 + 120},
                                 {FindingKind::TooLong, 2, kNone, 0, std::int64_t{36} * 3600}}},
                      CheckCase{"LongestGivenInHours",
                                {{at(0, 8, 0), at(0, 16, 0), 1, "", {}, {}},
                                 {at(1, 8, 0), at(1, 16, 0, 1), 1, "", {}, {}}},
                                {{FindingKind::TooLong, 1, kNone, 0, 8 * 3600 + 1}},
                                kLongestEight},
                      CheckCase{"EndBeforeStartOverlapsNothing",
                                {{at(0, 9, 0), at(0, 12, 0), 1, "", {}, {}},
                                 {at(0, 11, 0), at(0, 10, 0), 1, "vertauscht", {}, {}}},
                                {{FindingKind::EndBeforeStart, 1, kNone, 0, -3600}}},
                      CheckCase{"NoDurationOverlapsNothing",
                                {{at(0, 9, 0), at(0, 12, 0), 1, "", {}, {}},
                                 {at(0, 10, 0), at(0, 10, 0), 1, "", {}, {}},
                                 // Milliseconds apart, the same second as the documents show it.
                                 {at(0, 13, 0), at(0, 13, 0) + 0.4 / 86400, 2, "", {}, {}}},
                                {{FindingKind::NoDuration, 1}, {FindingKind::NoDuration, 2}}},
                      CheckCase{"ImplausibleDates",
                                {{0.0, 0.0, 0, "", {}, {}},
                                 {32874.0 - 1.0 / 24, 32874.0, 0, "vor 1990", {}, {}},
                                 {32874.0, 32874.0 + 1.0 / 24, 0, "am 1.1.1990", {}, {}},
                                 {std::nan(""), at(0, 9, 0), 1, "", {}, {}},
                                 {at(0, 9, 0), 109575.0, 1, "endet 2200", {}, {}},
                                 {-2.5, -2.25, 0, "", {}, {}}},
                                {{FindingKind::ImplausibleDate, 0},
                                 {FindingKind::ImplausibleDate, 1},
                                 {FindingKind::ImplausibleDate, 3},
                                 {FindingKind::ImplausibleDate, 4},
                                 {FindingKind::ImplausibleDate, 5}}},
                      CheckCase{
                          "UnlistedProjectNumbers",
                          {{at(0, 9, 0), at(0, 10, 0), -1, "", {}, {}},
                           {at(0, 10, 0), at(0, 11, 0), 0, "", {}, {}},
                           // Past the list: the reader gives it a caption, as every document does.
                           {at(0, 11, 0), at(0, 12, 0), 9, "", {}, {}},
                           {at(0, 12, 0), at(0, 13, 0), INT32_MIN, "", {}, {}}},
                          {{FindingKind::UnlistedProject, 0}, {FindingKind::UnlistedProject, 3}}}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

// These keep the expected seconds readable as the times they stand for: 6 * kHour + 56 * kMinute
// is 24,960.
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kMinute = 60;

// Each rule is tried at its limit and just past it. Gaps of 14 and 20 minutes count as 20, since a
// break needs 15 minutes, so 6:56 hours of work lack the 30 minutes due. Overlapping entries are
// joined before they are added up. Work is split at midnight: 22:00 to 02:00 gives Sunday 2 hours,
// and an entry that ends at 0:00 gives it none. Rest is measured between days of work, so the gap
// from 12:00 to 22:00 on one Wednesday is no finding, though it is shorter than 11 hours.
INSTANTIATE_TEST_SUITE_P(
    WorkingTime, RecordCheckTable,
    ::testing::Values(
        CheckCase{"OffByDefault",
                  {{at(0, 6, 0), at(0, 12, 0), 1, "", {}, {}},
                   {at(0, 12, 0), at(0, 18, 0), 1, "", {}, {}},
                   {at(6, 10, 0), at(6, 11, 0), 1, "Sonntag", {}, {}}},
                  {}},
        CheckCase{"ExactlySixHoursNeedNoBreak",
                  {{at(0, 8, 0), at(0, 14, 0), 1, "", {}, {}}},
                  {},
                  kWorkingTime},
        CheckCase{"MoreThanSixHoursNeedHalfAnHour",
                  {{at(0, 8, 0), at(0, 14, 0, 1), 1, "", {}, {}}},
                  {{FindingKind::ShortBreak, 0, kNone, 0, 6 * kHour + 1, 0}},
                  kWorkingTime},
        CheckCase{"ExactlyNineHoursWithHalfAnHour",
                  {{at(0, 7, 0), at(0, 12, 0), 1, "", {}, {}},
                   {at(0, 12, 30), at(0, 16, 30), 1, "", {}, {}}},
                  {},
                  kWorkingTime},
        CheckCase{"MoreThanNineHoursNeedThreeQuarters",
                  {{at(0, 7, 0), at(0, 12, 0), 1, "", {}, {}},
                   {at(0, 12, 30), at(0, 16, 31), 1, "", {}, {}}},
                  {{FindingKind::ShortBreak, 0, kNone, 0, 9 * kHour + kMinute, 30 * kMinute}},
                  kWorkingTime},
        CheckCase{"BreaksOfFourteenMinutesDoNotCount",
                  {{at(0, 8, 0), at(0, 10, 0), 1, "", {}, {}},
                   {at(0, 10, 14), at(0, 12, 0), 1, "", {}, {}},
                   {at(0, 12, 20), at(0, 15, 30), 1, "", {}, {}}},
                  {{FindingKind::ShortBreak, 0, kNone, 0, 6 * kHour + 56 * kMinute, 20 * kMinute}},
                  kWorkingTime},
        CheckCase{"TwoBreaksOfFifteenMinutesCount",
                  {{at(0, 8, 0), at(0, 10, 0), 1, "", {}, {}},
                   {at(0, 10, 15), at(0, 12, 0), 1, "", {}, {}},
                   {at(0, 12, 15), at(0, 15, 30), 1, "", {}, {}}},
                  {},
                  kWorkingTime},
        CheckCase{"ExactlyTenHours",
                  {{at(0, 7, 0), at(0, 12, 0), 1, "", {}, {}},
                   {at(0, 12, 45), at(0, 17, 45), 1, "", {}, {}}},
                  {},
                  kWorkingTime},
        CheckCase{"MoreThanTenHours",
                  {{at(0, 7, 0), at(0, 12, 0), 1, "", {}, {}},
                   {at(0, 12, 45), at(0, 17, 46), 1, "", {}, {}}},
                  {{FindingKind::LongWorkday, 0, kNone, 0, 10 * kHour + kMinute}},
                  kWorkingTime},
        CheckCase{"OverlappingEntriesCountOnce",
                  // 6:30 h from 8:00 to 14:30, not the 13 h of the entries added up.
                  {{at(0, 8, 0), at(0, 12, 0), 1, "", {}, {}},
                   {at(0, 10, 0), at(0, 14, 30), 2, "", {}, {}},
                   {at(0, 10, 0), at(0, 14, 30), 2, "", {}, {}}},
                  {{FindingKind::Duplicate, 2, 1},
                   {FindingKind::Overlap, 1, 0},
                   {FindingKind::ShortBreak, 0, kNone, 0, 6 * kHour + 30 * kMinute, 0}},
                  kWorkingTime},
        CheckCase{"RestOfExactlyElevenHours",
                  {{at(0, 14, 0), at(0, 20, 0), 1, "", {}, {}},
                   {at(1, 7, 0), at(1, 12, 0), 1, "", {}, {}}},
                  {},
                  kWorkingTime},
        CheckCase{"RestShorterThanElevenHours",
                  {{at(0, 14, 0), at(0, 20, 0), 1, "", {}, {}},
                   {at(1, 6, 59), at(1, 12, 0), 1, "", {}, {}}},
                  {{FindingKind::ShortRest, 1, 0, 1, 10 * kHour + 59 * kMinute}},
                  kWorkingTime},
        CheckCase{"WorkOverMidnightCountsOnEachDay",
                  // 10 h on Monday without a break (not 12 h on one day), 2 h on Tuesday and
                  // 4 h after 11 h of rest.
                  {{at(0, 14, 0), at(1, 2, 0), 1, "Nachtschicht", {}, {}},
                   {at(1, 13, 0), at(1, 17, 0), 1, "", {}, {}}},
                  {{FindingKind::ShortBreak, 0, kNone, 0, 10 * kHour, 0}},
                  kWorkingTime},
        CheckCase{"RestAfterWorkOverMidnight",
                  // Work begun on Wednesday ends at 2:00 on Thursday: 7 h of rest until 9:00.
                  {{at(2, 8, 0), at(2, 12, 0), 1, "", {}, {}},
                   {at(2, 22, 0), at(3, 2, 0), 1, "", {}, {}},
                   {at(3, 9, 0), at(3, 12, 0), 1, "", {}, {}}},
                  {{FindingKind::ShortRest, 2, 1, 3, 7 * kHour}},
                  kWorkingTime},
        CheckCase{"SundayWorkAlsoFromSaturdayNight",
                  {{at(5, 22, 0), at(6, 2, 0), 1, "", {}, {}},
                   {at(12, 23, 0), at(13, 0, 0), 1, "endet um Mitternacht", {}, {}}},
                  {{FindingKind::SundayWork, 0, kNone, 6, 2 * kHour}},
                  kWorkingTime}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

// The check reads and reports; the documents are those of the source alone,
// whatever it found.
TEST(RecordCheck, ChangesNothingWritten) {
    Version1Content faulty;
    // Holds a duplicate, an end before its start with an unlisted number, and an entry at day 0,
    // so that several kinds are found at once and the writers still have to write all of it.
    faulty.entries = {{at(0, 9, 0), at(0, 12, 0), 1, "Besprechung", {}, {}},
                      {at(0, 9, 0), at(0, 12, 0), 1, "Besprechung", {}, {}},
                      {at(0, 11, 0), at(0, 10, 0), -1, "", {}, {}},
                      {0.0, 0.0, 0, "", {}, {}}};
    faulty.captions = {"Kunde A"};
    TempDir dir;
    writeBytes(dir.file("zeit.kvf"), version1File(faulty));
    for (const char* format : {"kvx", "xml", "csv", "json"}) {
        SCOPED_TRACE(format);
        DocumentOptions plain;
        plain.format = findDocumentFormat(format);
        DocumentOptions strict = plain;
        // A limit of half an hour makes both entries of three hours too long as well, and the
        // working-time rules are on: this run finds more than the plain one.
        strict.check = {0.5, true, true};
        // Two targets, so that the first document is still there to compare when the second has
        // been written.
        const std::string first = dir.file(std::string("a.") + format);
        const std::string second = dir.file(std::string("b.") + format);
        const ConversionOutcome one = runConversion(dir.file("zeit.kvf"), first, plain);
        const ConversionOutcome other = runConversion(dir.file("zeit.kvf"), second, strict);
        EXPECT_EQ(one.result, ConversionOutcome::Result::Written);
        EXPECT_EQ(other.result, ConversionOutcome::Result::Written);
        // The plain run has findings too, so the check is also performed when no options are set
        // for it.
        EXPECT_TRUE(one.check.found());
        EXPECT_EQ(readBytes(first), readBytes(second));
        // Findings are kept apart from the notices: stricter options must not add any.
        EXPECT_EQ(one.notices, other.notices);
    }
}

// The counts are said in German, one line per kind, with the limit given.
TEST(RecordCheck, CountLinesNameKindAndNumber) {
    CheckOptions options;
    options.longestHours = 8.5;
    // The literals are split behind a hex escape because the escape takes in all hex digits that
    // follow: the b and the e after \xBC would otherwise become part of it. Number and verb change
    // together between one entry and several.
    EXPECT_EQ(findingCountText(FindingKind::Overlap, 5, options),
              "5 Eintr\xC3\xA4ge \xC3\xBC"
              "berschneiden sich mit einem fr\xC3\xBCheren Eintrag.");
    EXPECT_EQ(findingCountText(FindingKind::Overlap, 1, options),
              "1 Eintrag \xC3\xBC"
              "berschneidet sich mit einem fr\xC3\xBCheren Eintrag.");
    // Thousands are set apart by a space and the limit has a decimal comma, so 8.5 is said as 8,5.
    EXPECT_EQ(findingCountText(FindingKind::TooLong, 1234, options),
              "1 234 Eintr\xC3\xA4ge dauern l\xC3\xA4nger als 8,5 Stunden (ein weitergelaufener "
              "Zeitnehmer?).");
    // Here the number counts Sundays and not entries.
    EXPECT_EQ(findingCountText(FindingKind::SundayWork, 1, options), "An 1 Sonntag gearbeitet.");
}

// One line per finding: date, times, project caption, the start of the
// comment, the entry's number, and for an overlap the other entry.
TEST(RecordCheck, LinesDescribeTheEntriesConcerned) {
    // The comments are in the source's single-byte encoding, where \xFC is one character; the
    // lines below are UTF-8 and have it as two bytes.
    std::vector<SourceEntry> entries = {
        {at(0, 9, 0),
         at(0, 12, 0),
         1,
         "Besprechung mit dem Kunden \xFC"
         "ber das Angebot und die Termine",
         {},
         {}},
        {at(0, 11, 30), at(0, 13, 0, 30), 2, "Review\r\nTeil 2", {}, {}},
        {at(1, 22, 0), at(2, 1, 0), 0, "", {}, {}}};
    CheckOptions options;
    // With a limit of 2 hours the first and third entries, 3 hours each, are too long, while the
    // second with 1:30:30 is not. Together with the one overlap this makes the three lines.
    options.longestHours = 2;
    const ConversionOutcome outcome = checked(entries, options);
    ASSERT_EQ(outcome.check.lines.size(), 3u);
    // Seconds appear only where they are not zero, as in 13:00:30. The line break in the comment
    // becomes two spaces. A long comment is cut after 40 characters, counted as characters and not
    // bytes, and gets an ellipsis. Entry 2 is the one at index 1.
    EXPECT_EQ(outcome.check.lines[0],
              "11.03.2024 11:30\xE2\x80\x93"
              "13:00:30  \xE2\x80\x9EKunde B\xE2\x80\x9C  \xE2\x80\x9EReview  Teil 2\xE2\x80\x9C  "
              "(Eintrag 2) \xC3\xBC"
              "berschneidet sich mit 11.03.2024 09:00\xE2\x80\x93"
              "12:00  \xE2\x80\x9EKunde A\xE2\x80\x9C  \xE2\x80\x9E"
              "Besprechung mit dem Kunden \xC3\xBC"
              "ber das Ange\xE2\x80\xA6\xE2\x80\x9C  (Eintrag 1)");
    // The same entry is described as in the overlap, here followed by its duration. The line comes
    // after the overlap though its entry comes first in the source: lines are grouped by kind.
    EXPECT_EQ(outcome.check.lines[1], "11.03.2024 09:00\xE2\x80\x93"
                                      "12:00  \xE2\x80\x9EKunde A\xE2\x80\x9C  \xE2\x80\x9E"
                                      "Besprechung mit dem Kunden \xC3\xBC"
                                      "ber das Ange\xE2\x80\xA6\xE2\x80\x9C  (Eintrag 1): 3:00 h");
    // The end gets a date of its own because it falls on the next day. Without a project the line
    // says so, and an empty comment leaves no empty quotes behind.
    EXPECT_EQ(outcome.check.lines[2], "12.03.2024 22:00\xE2\x80\x93"
                                      "13.03.2024 01:00  ohne Projekt  (Eintrag 3): 3:00 h");
}

// A source read from a file that was last changed before an entry's time:
// the entry lies in the file's future.
TEST(RecordCheck, AnEntryAfterTheFilesLastChangeIsNoPlausibleDate) {
    Version1Content content;
    content.entries = {{at(0, 9, 0), at(0, 10, 0), 0, "", {}, {}}};
    TempDir dir;
    const std::string source = dir.file("zeit.kvf");
    writeBytes(source, version1File(content));
    // The file has just been written, so its last change lies after the entry and the date passes.
    const ConversionOutcome now = checkSourceRecords(FileLocation(source));
    EXPECT_EQ(now.check.count(FindingKind::ImplausibleDate), 0u);
    // Changed in 2020, before the entry of 2024.
    std::filesystem::last_write_time(source, std::filesystem::file_time_type::clock::now() -
                                                 std::chrono::hours(24 * 365 * 7));
    // The bytes are the same as before and only the file's time was moved, so the finding can come
    // from nothing else.
    const ConversionOutcome before = checkSourceRecords(FileLocation(source));
    EXPECT_EQ(before.check.count(FindingKind::ImplausibleDate), 1u);
}

// The file's last change is the latest plausible moment, to the second, in local time.
TEST(RecordCheck, TheLastChangeIsTheLatestPlausibleSecond) {
    const std::time_t changed = 1710756000; // 18 March 2024, 10:00 UTC
    std::tm local{};
#if defined(_WIN32)
    ASSERT_EQ(localtime_s(&local, &changed), 0);
#else
    ASSERT_NE(localtime_r(&changed, &local), nullptr);
#endif
    // Days from 30 December 1899 of the local date, by the days of the months before it.
    constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // tm_year counts from 1900. The day number below starts from 1 January 2024 and holds for that
    // year only.
    ASSERT_EQ(local.tm_year, 124);
    // For 18 March this is 45292 + 59 + 1 + 17 = 45369. The 1 is 29 February, which counts from
    // March on; the day of the month is lowered by 1 because the sum starts at the first of the
    // month.
    const double day = 45292 + kDaysBefore[local.tm_mon] + (local.tm_mon >= 2 ? 1 : 0) +
                       (local.tm_mday - 1); // 45292: 1 January 2024, a leap year
    // Uses the local clock time, since the entries hold local times without a zone. Taken from
    // UTC, the limit would be off by the zone's hours on most machines.
    const double atChange =
        day + (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
    Version1Content content;
    // Both entries start an hour before the change and differ only in their end: one ends in the
    // very second of the change and must pass, the other a second later and must be found.
    content.entries = {
        {atChange - 1.0 / 24, atChange, 0, "bis zur \xC4nderung", {}, {}},
        {atChange - 1.0 / 24, atChange + 1.0 / 86400, 0, "eine Sekunde danach", {}, {}}};
    TempDir dir;
    const std::string source = dir.file("zeit.kvf");
    writeBytes(source, version1File(content));
    // This has to come after the writing, which sets the file's time to the present. The moment is
    // converted to the file system's clock, whose starting point may be another one.
    std::filesystem::last_write_time(
        source, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(changed)));
    const ConversionOutcome outcome = checkSourceRecords(FileLocation(source));
    // Only index 1 is expected, so the limit itself still counts as plausible.
    EXPECT_EQ(statedFindings(outcome.check),
              (std::vector<Expected>{{FindingKind::ImplausibleDate, 1}}));
}

// Zeros and text read as legacy records give dates of 1899 or thousands of
// years ahead: the file is said not to look like a Kalvor file.
TEST(RecordCheck, ALegacyReadingWithoutDatesIsSaidToBeNoKalvorFile) {
    TempDir dir;
    // 560 zero bytes have no signature and are read as two legacy records of 280 bytes. Both have
    // times of 0, which is 30 December 1899, hence 2 of 2 in the notice.
    writeBytes(dir.file("null.kvf"), std::string(560, '\0'));
    const ConversionOutcome zeros = runConversion(dir.file("null.kvf"), dir.file("null.kvx"));
    EXPECT_EQ(zeros.result, ConversionOutcome::Result::Written);
    // The last notice is read next, and back() on an empty vector is undefined; the test has to
    // end here if there is none.
    ASSERT_FALSE(zeros.notices.empty());
    EXPECT_EQ(zeros.notices.back(), "Die Datei sieht nicht wie eine Kalvor-Datei aus: 2 von 2 "
                                    "Eintr\xC3\xA4gen haben kein glaubhaftes Datum.");
    // A legacy file of real records says nothing of the kind.
    writeBytes(dir.file("alt.kvf"),
               testsupport::legacyFile(
                   {{at(0, 9, 0), at(0, 10, 0), "", 0, 0}, {at(1, 9, 0), at(1, 10, 0), "", 0, 0}}));
    // Its two entries have dates in March 2024, so having no signature is not enough for the
    // notice.
    const ConversionOutcome legacy = runConversion(dir.file("alt.kvf"), dir.file("alt.kvx"));
    EXPECT_TRUE(legacy.notices.empty());
    // A signed file of such dates is a Kalvor file with faulty entries: no such notice.
    Version1Content content;
    content.entries = {{0.0, 0.0, 0, "", {}, {}}};
    writeBytes(dir.file("signiert.kvf"), version1File(content));
    const ConversionOutcome signedFile =
        runConversion(dir.file("signiert.kvf"), dir.file("signiert.kvx"));
    EXPECT_TRUE(signedFile.notices.empty());
    // The implausible date is still found and counted; only the doubt about the whole file is left
    // out, because the signature settles what it is.
    EXPECT_EQ(signedFile.check.count(FindingKind::ImplausibleDate), 1u);
}

// A time that is no number ends the conversion with the platform's text and
// a German line that the file is probably no Kalvor file.
TEST(RecordCheck, ATimeThatIsNoNumberIsSaidToComeFromNoKalvorFile) {
    TempDir dir;
    // The first time is not a number. Reading the record is no obstacle; the conversion fails
    // because this time has to be put into the document as text.
    writeBytes(dir.file("nan.kvf"), testsupport::legacyFile({{std::nan(""), 1.0, "x", 0, 0}}));
    const ConversionOutcome outcome = runConversion(dir.file("nan.kvf"), dir.file("nan.kvx"));
    EXPECT_EQ(outcome.result, ConversionOutcome::Result::Failed);
    EXPECT_EQ(outcome.errorText, "Invalid floating point operation.");
    // The help stands in a field of its own, so errorText keeps the platform's wording unchanged.
    EXPECT_EQ(outcome.errorHelp, kTextProbablyNoKalvorFile);
    // Other errors get no such line.
    const ConversionOutcome missing = runConversion(dir.file("fehlt.kvf"), dir.file("x.kvx"));
    EXPECT_EQ(missing.result, ConversionOutcome::Result::Failed);
    EXPECT_EQ(missing.errorHelp, "");
}

// Of a kind with more findings than are kept, all are counted and the report says how many
// more there are.
TEST(RecordCheck, ManyFindingsAreCountedAndTheFirstKept) {
    std::vector<SourceEntry> entries;
    // Five more than are kept, so that both kinds found below go past the limit, by different
    // amounts.
    const std::size_t many = kKeptFindings + 5;
    for (std::size_t index = 0; index < many; ++index)
        entries.push_back({at(0, 9, 0), at(0, 9, 0), 0, "", {}, {}});
    // An entry with a duration that starts with all the others. It is no duplicate of them, and
    // entries without duration overlap nothing, so it adds no finding.
    entries.push_back({at(0, 9, 0), at(0, 10, 0), 0, "", {}, {}});
    const ConversionOutcome outcome = checked(entries, {});
    EXPECT_EQ(outcome.check.count(FindingKind::NoDuration), many);
    // The first of the equal entries is the one the others repeat and is no duplicate itself.
    EXPECT_EQ(outcome.check.count(FindingKind::Duplicate), many - 1);
    // The limit applies to each kind separately: two kinds are full, which makes twice the number
    // kept.
    EXPECT_EQ(outcome.check.findings.size(), 2 * kKeptFindings);
    EXPECT_EQ(outcome.check.lines.size(), 2 * kKeptFindings);
    const std::string report = checkReportText(outcome.check, {});
    // What is left over is counted per kind: kKeptFindings + 5 entries without duration leave 5,
    // and the duplicates, one fewer, leave 4.
    EXPECT_NE(report.find("  \xE2\x80\xA6 und 5 weitere\n"), std::string::npos);
    EXPECT_NE(report.find("  \xE2\x80\xA6 und 4 weitere\n"), std::string::npos);
    // The number is written out, so it fits only while kKeptFindings is 10,000; a change there
    // needs a change to this text.
    EXPECT_TRUE(
        report.ends_with("10 005 Eintr\xC3\xA4ge haben keine Dauer (Ende gleich Beginn).\n"));
}

} // namespace
} // namespace kvconv
