// What a timesheet says, before any font: the entries in timesheets (project,
// month, start), each timesheet's rows with their texts and sums, and the
// billing rules' rounding and amounts.
#include "document/timesheet/TimesheetRows.h"
#include "check/RecordCheck.h"
#include "document/Billing.h"
#include "document/EntryGroups.h"
#include "model/Store.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kvconv::timesheet {
namespace {

using Rounding = BillingRules::Rounding;

// Date numbers count days from 30 December 1899; 1 March 2004 was a Monday.
constexpr double kFirstOfMarch2004 = 38047;

// The day is an offset from 1 March 2004 and may leave the month: -1 is 29 February, since 2004 is
// a leap year, and 31 is 1 April. Dividing by 86400.0 keeps the time as a fraction of a day, so
// at(0, 9, 0) is 38047.375.
double at(int day, int hour, int minute, int second = 0) {
    return kFirstOfMarch2004 + day + (hour * 3600 + minute * 60 + second) / 86400.0;
}

// Project numbers count from 1 in the order of store.projects, so the default puts an entry under
// the first listed project. 0 stands for no project.
Entry entry(double start, double end, std::int32_t project = 1, std::string_view comment = "") {
    Entry made;
    made.startTime = start;
    made.endTime = end;
    made.project = project;
    made.comment = comment;
    return made;
}

DocumentOptions pdfOptions() {
    DocumentOptions options;
    options.format = findDocumentFormat("pdf");
    return options;
}

// A row as a table line: its kind and its cells, joined by '|'.
std::string rowText(const Row& row) {
    // Indexed by the numeric value of Row::Kind, so the names must stay in the order of that enum.
    // A kind added there needs a name here, or the lookup reads past the array.
    const char* const kinds[] = {"entry", "week", "carried", "total"};
    std::string text = kinds[static_cast<int>(row.kind)];
    // The mark of a finding is tested on its own (MarksTheEntriesOfFindings).
    for (int column = 0; column < Activity; ++column) {
        if (column == Mark)
            continue;
        // The bar goes before each cell, even an empty one, so a column keeps its place: in
        // "week|Summe KW 10||||8:29:30|" the sum is the fifth cell and the empty amount the sixth.
        text += '|';
        text += row.cells[column];
    }
    // The comment is a member of the row and not one of the cells joined above. Other kinds of row
    // therefore end with their amount cell.
    if (row.kind == Row::Kind::Entry) {
        text += '|';
        text += row.comment;
    }
    return text;
}

// With the defaults this gives the first timesheet of the first listed project, with unrounded
// times and empty amounts. The sheet is looked up with at(), so a group with too few timesheets
// throws instead of reading past the end.
std::vector<std::string> rowsOf(const Store& store, const BillingRules& rules = {},
                                std::size_t group = 1, std::size_t sheet = 0) {
    const EntryGroups groups(store, pdfOptions());
    const GroupSheets sheets(groups, group);
    std::vector<std::string> rows;
    forEachRow(sheets.sheets().at(sheet), rules,
               [&](const Row& row) { rows.push_back(rowText(row)); });
    return rows;
}

TEST(TimesheetSheets, OnePerProjectAndMonthInOrderOfStartAndUndatedLast) {
    Store store;
    store.projects = {{"Eins"}, {"Zwei"}};
    // Typed out of order on purpose. The two entries of day 1 share their start and must keep the
    // order they were typed in. A start of -693594.5 has no date, although that entry's end has
    // one. Projects 9 and -1 are not among the two listed.
    store.entries = {
        entry(at(31, 9, 0), at(31, 10, 0), 1, "April"),
        entry(at(2, 9, 0), at(2, 10, 0), 1, "zweiter"),
        entry(-693594.5, at(0, 10, 0), 1, "ohne Datum"),
        entry(at(1, 9, 0), at(1, 10, 0), 1, "erster"),
        entry(at(1, 9, 0), at(1, 10, 0), 1, "erster, gleich spaeter getippt"),
        entry(at(3, 9, 0), at(3, 10, 0), 9, "neun"),
        entry(at(3, 9, 0), at(3, 10, 0), -1, "minus eins"),
        entry(at(-1, 9, 0), at(-1, 10, 0), 9, "neun im Februar"),
    };
    const EntryGroups groups(store, pdfOptions());
    struct Expected {
        std::int64_t project;
        bool listed;
        std::string month;
        // These views are read after the GroupSheets they were collected from is gone, so they
        // have to refer to text that outlives it.
        std::vector<std::string_view> comments;
    };
    std::vector<Expected> got;
    // Every unlisted project number shares one group, whose index comes from groups. GroupSheets
    // then splits that group by number and month, which is why it yields three timesheets below.
    for (const std::size_t group : {std::size_t(1), groups.unlistedGroup()}) {
        const GroupSheets sheets(groups, group);
        for (const Sheet& sheet : sheets.sheets()) {
            Expected each{sheet.project, sheet.listed, monthText(sheet), {}};
            // A timesheet is a half-open range of SheetEntry, each pointing to its entry; end
            // itself must not be read.
            for (const SheetEntry* in = sheet.begin; in != sheet.end; ++in)
                each.comments.push_back(in->entry->comment);
            got.push_back(each);
        }
    }
    // Within a group the project number comes first, ascending, then the month: -1 stands before
    // 9, and February before March for project 9.
    const std::vector<Expected> expected = {
        {1, true, "M\xC3\xA4rz 2004", {"erster", "erster, gleich spaeter getippt", "zweiter"}},
        {1, true, "April 2004", {"April"}},
        {1, true, "ohne Datum", {"ohne Datum"}},
        {-1, false, "M\xC3\xA4rz 2004", {"minus eins"}},
        {9, false, "Februar 2004", {"neun im Februar"}},
        {9, false, "M\xC3\xA4rz 2004", {"neun"}},
    };
    // Has to stop the test on a mismatch, because the loop below indexes both lists by the size of
    // one.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t index = 0; index < got.size(); ++index) {
        EXPECT_EQ(got[index].project, expected[index].project) << index;
        EXPECT_EQ(got[index].listed, expected[index].listed) << index;
        EXPECT_EQ(got[index].month, expected[index].month) << index;
        EXPECT_EQ(got[index].comments, expected[index].comments) << index;
    }
}

TEST(TimesheetRows, EntriesWeekSumsAndTheTotal) {
    Store store;
    store.projects = {{"Eins"}};
    store.entries = {
        entry(at(0, 9, 0), at(0, 12, 30), 1, "Montag"),
        entry(at(0, 13, 0, 30), at(0, 14, 0), 1, "mit Sekunden"),
        entry(at(6, 22, 0), at(7, 2, 0), 1, "Sonntagnacht"),  // over midnight
        entry(at(8, 20, 0), at(10, 6, 0), 1, "zwei Naechte"), // two days later
        entry(at(9, 1, 0), at(8, 23, 0), 1, "rueckwaerts"),   // backwards over midnight
        entry(at(29, 8, 0), 2958466.5, 1, "Ende nach dem Jahr 9999"),
    };
    // An entry counts whole in the week of its start: Sunday night's 4:00 stays in week 10, giving
    // 3:30 + 0:59:30 + 4:00 = 8:29:30. The backwards entry subtracts, so week 11 has 34:00 - 2:00
    // = 32:00. An end without a date leaves end and duration empty and adds nothing, yet its week
    // still gets a sum of 0:00. Seconds are shown only where they are not zero.
    const std::vector<std::string> expected = {
        "entry|01.03.2004|Mo|09:00|12:30|3:30||Montag",
        "entry|01.03.2004|Mo|13:00:30|14:00|0:59:30||mit Sekunden",
        "entry|07.03.2004|So|22:00|02:00 (+1)|4:00||Sonntagnacht",
        "week|Summe KW 10||||8:29:30|",
        "entry|09.03.2004|Di|20:00|06:00 (+2)|34:00||zwei Naechte",
        "entry|10.03.2004|Mi|01:00|23:00 (-1)|-2:00||rueckwaerts",
        "week|Summe KW 11||||32:00|",
        "entry|30.03.2004|Di|08:00||||Ende nach dem Jahr 9999",
        "week|Summe KW 14||||0:00|",
        "total|Summe M\xC3\xA4rz 2004: 40:29:30 h (40,49 h)|||||",
    };
    EXPECT_EQ(rowsOf(store), expected);
}

// The entries a finding concerns carry the mark, both of an overlap across
// projects and of a duplicate; the total explains each kind marked in its
// timesheet, and a timesheet without marks has no explanation.
TEST(TimesheetRows, MarksTheEntriesOfFindings) {
    Store store;
    store.projects = {{"Eins"}, {"Zwei"}, {"Drei"}};
    // A and B overlap from 11:00 to 12:00 in different projects, so the finding reaches into two
    // timesheets. The two C entries agree in start, end, project and comment.
    store.entries = {
        entry(at(0, 9, 0), at(0, 12, 0), 1, "A"),
        entry(at(0, 11, 0), at(0, 13, 0), 2, "B, ueberschneidet A"),
        entry(at(1, 9, 0), at(1, 10, 0), 1, "C"),
        entry(at(1, 9, 0), at(1, 10, 0), 1, "C"),
        entry(at(2, 8, 0), at(2, 9, 0), 1, "sauber"),
        entry(at(3, 8, 0), at(3, 9, 0), 3, "sauber"),
    };
    const RecordCheck check = checkRecords(store, {}, kEarliestPlausibleSecond * 4);
    const EntryMarks marks(store, &check);
    const EntryGroups groups(store, pdfOptions());
    // Gives each entry as its mark followed by its comment, then the part of the total's text that
    // starts at legendFrom. Without marks legendFrom must equal the length of that text: substr
    // then gives the empty string, while a larger value would throw.
    const auto marked = [&](std::size_t group) {
        const GroupSheets sheets(groups, group);
        std::vector<std::string> rows;
        forEachRow(
            sheets.sheets().at(0), {},
            [&](const Row& row) {
                if (row.kind == Row::Kind::Entry)
                    rows.push_back(row.cells[Mark] + std::string(row.comment));
                if (row.kind == Row::Kind::Total)
                    rows.push_back(row.cells[0].substr(row.legendFrom));
            },
            &marks);
        return rows;
    };
    EXPECT_EQ(marked(1), (std::vector<std::string>{
                             "!A", "!C", "!C", "sauber",
                             "\n! doppelt: gleicher Beginn, gleiches Ende, Projekt und Kommentar "
                             "wie ein anderer Eintrag\n! \xC3\xBC"
                             "berschneidet sich mit einem anderen Eintrag"}));
    // B's timesheet explains only the overlap, as the duplicate lies in the other project. The
    // literal is split after \xBC because the following "be" would otherwise be read as more
    // hexadecimal digits.
    EXPECT_EQ(marked(2), (std::vector<std::string>{"!B, ueberschneidet A",
                                                   "\n! \xC3\xBC"
                                                   "berschneidet sich mit einem anderen Eintrag"}));
    EXPECT_EQ(marked(3), (std::vector<std::string>{"sauber", ""}));
}

TEST(TimesheetRows, BilledTimesAddUpAndCarryTheirAmounts) {
    Store store;
    store.projects = {{"Eins"}};
    store.entries = {
        entry(at(0, 9, 7, 12), at(0, 11, 52), 1, "a"),
        entry(at(0, 23, 50), at(0, 23, 58), 1, "b"), // rounded up to midnight
        entry(at(8, 8, 0), at(8, 8, 1), 1, "c"),
    };
    // The start and the end are rounded, and the duration is what lies between them. Entry b runs
    // from 23:50 to 23:58, is billed from 23:45 to midnight, and so its 8 minutes become 0:15. At
    // 80 euros an hour that is 20,00. Sums add these billed durations: 3:00 + 0:15 + 0:15 = 3:30,
    // or 280,00.
    BillingRules rules;
    rules.roundingMinutes = 15;
    rules.rounding = Rounding::BeginDownEndUp;
    rules.rateCents = 8000;
    const std::vector<std::string> expected = {
        "entry|01.03.2004|Mo|09:00|12:00|3:00|240,00|a",
        "entry|01.03.2004|Mo|23:45|00:00 (+1)|0:15|20,00|b",
        "week|Summe KW 10||||3:15|260,00",
        "entry|09.03.2004|Di|08:00|08:15|0:15|20,00|c",
        "week|Summe KW 11||||0:15|20,00",
        "total|Summe M\xC3\xA4rz 2004: 3:30 h (3,50 h), Betrag 280,00 \xE2\x82\xAC|||||",
    };
    EXPECT_EQ(rowsOf(store, rules), expected);
}

TEST(TimesheetRows, AStartRoundedUpToMidnightSaysItsDay) {
    Store store;
    store.projects = {{"Eins"}};
    // Rounded up to 15 minutes, 23:50 becomes midnight and 0:20 becomes 0:30, both on the next
    // day. The row keeps the date and weekday of the recorded start, so both times need their
    // (+1).
    store.entries = {entry(at(0, 23, 50), at(1, 0, 20), 1, "spät")};
    BillingRules rules;
    rules.roundingMinutes = 15;
    rules.rounding = Rounding::Up;
    const std::vector<std::string> rows = rowsOf(store, rules);
    // Guards the call of front() below, which is undefined on an empty vector.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), "entry|01.03.2004|Mo|00:00 (+1)|00:30 (+1)|0:30||spät");
}

TEST(TimesheetRows, HeadTextsOfProjectsAndPeriods) {
    Store store;
    // The caption is stored with one byte per umlaut and comes out as UTF-8 in the texts expected
    // below. The second project has an empty caption.
    store.projects = {{"B\xE4"
                       "ckerei M\xFC"
                       "ller GmbH"},
                      {""}};
    store.entries = {entry(at(0, 9, 0), at(0, 10, 0), 1), entry(at(0, 9, 0), at(0, 10, 0), 2),
                     entry(at(0, 9, 0), at(0, 10, 0), 0), entry(at(0, 9, 0), at(0, 10, 0), 7)};
    const EntryGroups groups(store, pdfOptions());
    struct Case {
        std::size_t group;
        std::string caption, number, outline;
    };
    // An empty caption leaves only the number in the outline, without a dash. Project 0 has a
    // group and a caption of its own, whereas number 7 falls into the unlisted group and has its
    // note in parentheses.
    const Case cases[] = {
        {1,
         "B\xC3\xA4"
         "ckerei M\xC3\xBC"
         "ller GmbH",
         "Nr. 1",
         "1 \xE2\x80\x93 B\xC3\xA4"
         "ckerei M\xC3\xBC"
         "ller GmbH"},
        {2, "", "Nr. 2", "2"},
        {0, "ohne Projekt", "Nr. 0", "0 \xE2\x80\x93 ohne Projekt"},
        {groups.unlistedGroup(), "nicht in der Projektliste der Quelle", "Nr. 7",
         "7 (nicht in der Projektliste der Quelle)"},
    };
    for (const Case& each : cases) {
        const GroupSheets sheets(groups, each.group);
        const Sheet& sheet = sheets.sheets().at(0);
        std::uint64_t replaced = 0;
        EXPECT_EQ(projectCaptionText(store, sheet, replaced), each.caption);
        EXPECT_EQ(projectNumberText(sheet), each.number);
        EXPECT_EQ(projectOutlineText(store, sheet), each.outline);
        // The period is the whole calendar month, not the span of the entries: a single hour on 1
        // March already gives the range up to 31 March.
        EXPECT_EQ(periodText(sheet), "01.03.2004 bis 31.03.2004");
    }
}

TEST(TimesheetRows, DurationsAndDecimalHours) {
    // Hours run on past 24 instead of turning into days, so 360061 seconds are 100:01:01. A
    // negative duration has one sign in front of the whole text.
    const std::pair<std::int64_t, std::string> durations[] = {
        {0, "0:00"}, {59, "0:00:59"}, {3600, "1:00"}, {-5400, "-1:30"}, {360000 + 61, "100:01:01"}};
    for (const auto& [seconds, text] : durations)
        EXPECT_EQ(durationText(seconds), text) << seconds;
    // A hundredth of an hour is 36 seconds, so 18 seconds are exactly half of one and round away
    // from zero, while 17 round to nothing. A negative value that rounds to zero loses its sign.
    const std::pair<std::int64_t, std::string> hours[] = {
        {0, "0,00"}, {17, "0,00"}, {18, "0,01"}, {5400, "1,50"}, {-18, "-0,01"}, {-17, "0,00"}};
    for (const auto& [seconds, text] : hours)
        EXPECT_EQ(decimalHoursText(seconds), text) << seconds;
}

// --- The billing rules ---

constexpr std::int64_t kDay = 86400;

TEST(Billing, EachModeRoundsStartAndEndOnTheGridOfTheirDay) {
    struct Case {
        Rounding mode;
        int minutes;
        std::int64_t second; // of the day
        bool isEnd;
        std::int64_t expected;
    };
    // Rounding needs both a mode and a number of minutes; without either the time stays as it is.
    // With a grid of 7 minutes, 23:58 is minute 1438, between the grid points 1435 and 1442. Down
    // gives 23:55, but up stops at minute 1440, because the next day starts a new grid.
    const Case cases[] = {
        {Rounding::None, 15, 9 * 3600 + 7 * 60, false, 9 * 3600 + 7 * 60},
        {Rounding::BeginDownEndUp, 0, 9 * 3600 + 7 * 60, false, 9 * 3600 + 7 * 60},
        {Rounding::BeginDownEndUp, 15, 9 * 3600 + 7 * 60, false, std::int64_t{9} * 3600},
        {Rounding::BeginDownEndUp, 15, 9 * 3600 + 7 * 60, true, 9 * 3600 + 15 * 60},
        {Rounding::BeginDownEndUp, 15, std::int64_t{9} * 3600, true,
         std::int64_t{9} * 3600}, // on the grid: unchanged
        {Rounding::Nearest, 15, 9 * 3600 + 7 * 60 + 29, false, std::int64_t{9} * 3600},
        {Rounding::Nearest, 15, 9 * 3600 + 7 * 60 + 30, true, 9 * 3600 + 15 * 60}, // a half up
        {Rounding::Down, 15, 9 * 3600 + 14 * 60 + 59, true, std::int64_t{9} * 3600},
        {Rounding::Up, 15, 9 * 3600 + 1, false, 9 * 3600 + 15 * 60},
        {Rounding::Up, 15, 23 * 3600 + 50 * 60, true, kDay}, // to the next midnight
        {Rounding::Up, 7, 23 * 3600 + 58 * 60, true, kDay},  // 7 does not divide a day
        {Rounding::Down, 7, 23 * 3600 + 58 * 60, true, 23 * 3600 + 55 * 60},
        {Rounding::Down, 7, 7 * 60 + 1, false, std::int64_t{7} * 60}, // the grid begins at midnight
    };
    for (const Case& each : cases) {
        BillingRules rules;
        rules.rounding = each.mode;
        rules.roundingMinutes = each.minutes;
        // A late day shows that the grid starts afresh at each midnight. The minutes in 731000
        // days are no multiple of 7, so a grid counted from second 0 would fail the 7-minute
        // cases.
        const std::int64_t day = 731000 * kDay;
        EXPECT_EQ(billedSecond(rules, day + each.second, each.isEnd), day + each.expected)
            << static_cast<int>(each.mode) << " " << each.minutes << " " << each.second;
    }
}

TEST(Billing, AmountsInCentsAndEuros) {
    BillingRules rules;
    // An amount is the rate times the seconds divided by 3600, rounded to a whole cent: 8000 *
    // 2700 / 3600 = 6000 for 45 minutes.
    rules.rateCents = 8000;
    EXPECT_EQ(billedCents(rules, 3600), 8000);
    EXPECT_EQ(billedCents(rules, std::int64_t{45} * 60), 6000);
    EXPECT_EQ(billedCents(rules, 1), 2); // 2,22 cents
    EXPECT_EQ(billedCents(rules, -1), -2);
    rules.rateCents = 9000;
    EXPECT_EQ(billedCents(rules, 20), 50); // 50 cents exactly
    EXPECT_EQ(billedCents(rules, 2), 5);   // 5 cents exactly
    rules.rateCents = 1;
    EXPECT_EQ(billedCents(rules, 1800), 1); // a half cent rounds away from zero
    EXPECT_EQ(billedCents(rules, -1800), -1);
    // A negative rate means that there is none, so the amount is 0 and not -1.
    rules.rateCents = -1;
    EXPECT_EQ(billedCents(rules, 3600), 0);
    // The result would be 100 times 2^60, beyond 64 bits, and the product before the division is
    // larger still. Amounts stop at the limits of the type instead of wrapping to the other sign.
    rules.rateCents = std::int64_t(1) << 60;
    EXPECT_EQ(billedCents(rules, std::int64_t{3600} * 100),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(billedCents(rules, std::int64_t{-3600} * 100),
              std::numeric_limits<std::int64_t>::min());

    // Cents always take two digits and thousands are separated by dots. The smallest 64-bit value
    // is included because its positive counterpart does not fit the type, so simply negating it
    // would overflow.
    const std::pair<std::int64_t, std::string> euros[] = {
        {0, "0,00"},
        {5, "0,05"},
        {8000, "80,00"},
        {123456, "1.234,56"},
        {-123456, "-1.234,56"},
        {100000000, "1.000.000,00"},
        {std::numeric_limits<std::int64_t>::min(), "-92.233.720.368.547.758,08"}};
    for (const auto& [cents, text] : euros)
        EXPECT_EQ(euroText(cents), text) << cents;
}

TEST(Billing, TheHeadSaysHowItRounded) {
    const auto text = [](int minutes, Rounding mode, std::int64_t rate) {
        BillingRules rules;
        rules.roundingMinutes = minutes;
        rules.rounding = mode;
        rules.rateCents = rate;
        return billingText(rules);
    };
    // Without rounding and without a rate there is nothing to say. Minutes alone, as in the next
    // case, do not count as rounding.
    EXPECT_EQ(text(0, Rounding::None, -1), "");
    EXPECT_EQ(text(15, Rounding::None, -1), "");
    EXPECT_EQ(text(15, Rounding::BeginDownEndUp, -1),
              "Beginn auf volle 15 Minuten abgerundet, Ende aufgerundet, je Eintrag");
    // A grid of one minute drops the number: "volle Minuten", not "volle 1 Minuten".
    EXPECT_EQ(text(1, Rounding::Up, -1),
              "Beginn und Ende auf volle Minuten aufgerundet, je Eintrag");
    EXPECT_EQ(text(6, Rounding::Nearest, 8050),
              "Beginn und Ende auf volle 6 Minuten gerundet (zum n\xC3\xA4"
              "chstgelegenen Wert), je Eintrag; Stundensatz 80,50 \xE2\x82\xAC");
    // A mode with 0 minutes does not round and is left out. A rate of 0 is still a rate and is
    // stated; only a negative one is omitted.
    EXPECT_EQ(text(0, Rounding::Down, 0), "Stundensatz 0,00 \xE2\x82\xAC");
}

} // namespace
} // namespace kvconv::timesheet
