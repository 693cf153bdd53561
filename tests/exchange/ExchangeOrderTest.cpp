// The parts the formats for other programs are made of, each against a small
// table: the overlap sweep, texts on one line, and the wall clock of a zone
// at the changes of its clocks.
#include "document/exchange/ExchangeText.h"
#include "document/exchange/Overlaps.h"
#include "document/exchange/ZoneClock.h"

#include "document/EntryGroups.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace kvconv {
namespace {

// Fills in the times only, as the sweep is tested on nothing else. The pairs must already be in
// order of their start.
std::vector<TimedEntry> timed(const std::vector<std::pair<std::int64_t, std::int64_t>>& times) {
    std::vector<TimedEntry> entries;
    for (const auto& [start, end] : times) {
        TimedEntry entry;
        entry.start = start;
        entry.end = end;
        entries.push_back(entry);
    }
    return entries;
}

// An entry overlaps when it starts before the end of an earlier one, so the sweep has to remember
// the entry that reaches furthest, not just the previous one. In the fifth case 45 lies behind the
// end of 30 to 40 but inside 20 to 50, which makes two overlaps; the first begins at index 2,
// inside index 1.
TEST(Overlaps, AreFoundInOneSweepWithTheEntryTheyBeginIn) {
    struct Case {
        std::vector<std::pair<std::int64_t, std::int64_t>> times; // by start
        std::uint64_t count;
        std::size_t first;
        std::size_t earlier;
    };
    const std::vector<Case> cases = {
        {{}, 0, 0, 0},
        {{{0, 10}, {10, 20}, {20, 20}, {20, 30}}, 0, 0, 0}, // touching is no overlap
        {{{0, 10}, {5, 8}}, 1, 1, 0},
        // Inside a long one, after a short one that ended: still the long one's.
        {{{0, 100}, {10, 20}, {30, 40}}, 2, 1, 0},
        {{{0, 10}, {20, 50}, {30, 40}, {45, 60}}, 2, 2, 1},
        {{{5, 5}, {5, 5}}, 0, 0, 0}, // two instants at once do not overlap
        {{{5, 9}, {5, 9}}, 1, 1, 0}, // twins do
    };
    for (const Case& test : cases) {
        const OverlapFinding found = findOverlaps(timed(test.times));
        EXPECT_EQ(found.count, test.count);
        // Without an overlap the two indexes mean nothing, and the zeros in the table only fill
        // the row.
        if (test.count > 0) {
            EXPECT_EQ(found.first, test.first);
            EXPECT_EQ(found.earlier, test.earlier);
        }
    }
}

// Enough entries for the time order to be made in parts on several threads
// and merged: the same order as one sort of them all, every entry kept or counted.
TEST(TimeOrder, InPartsIsTheOrderOfOneSort) {
    Store store;
    // A fixed seed gives the same entries on each run, so a failure can be repeated.
    std::uint64_t state = 12345;
    const auto next = [&state] {
        // The product wraps modulo 2^64, which is defined for unsigned numbers. The low bits of
        // such a generator repeat after short periods, so only the upper 31 are used.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 33;
    };
    constexpr std::size_t kEntries = 300000;
    std::uint64_t backwards = 0;
    std::uint64_t undated = 0;
    for (std::size_t index = 0; index < kEntries; ++index) {
        Entry entry;
        // Few distinct minutes, so that many entries share their times.
        entry.startTime = 38000 + static_cast<double>(next() % 20000) / 1440;
        entry.endTime = entry.startTime + static_cast<double>(next() % 240) / 1440;
        entry.project = static_cast<std::int32_t>(next() % 4);
        // Remainders 7 and 8 each occur 300 times in 300000, which leaves 299400 entries to be
        // ordered. The undated entry keeps its later end, so it cannot also count as ending before
        // its start.
        if (index % 1000 == 7) {
            entry.endTime = entry.startTime - 0.5;
            ++backwards;
        } else if (index % 1000 == 8) {
            entry.startTime = -700000; // before year 1
            ++undated;
        }
        store.addEntry(entry);
    }
    store.addProject({"Eins"});
    store.addProject({"Zwei"});
    store.addProject({"Drei"});
    DocumentOptions options;
    options.format = findDocumentFormat("timeclock");
    const EntryGroups groups(store, options);
    const TimeOrder order = orderByTime(groups);
    EXPECT_EQ(order.endBeforeStart, backwards);
    EXPECT_EQ(order.withoutDate, undated);
    ASSERT_EQ(order.entries.size() + backwards + undated, kEntries);
    // Sorts a copy of the result, not the store's entries, so this comparison alone would miss a
    // lost or doubled entry; the sum above and the search for duplicates below cover that.
    std::vector<TimedEntry> expected = order.entries;
    std::sort(expected.begin(), expected.end(),
              [](const TimedEntry& left, const TimedEntry& right) {
                  if (left.start != right.start)
                      return left.start < right.start;
                  if (left.end != right.end)
                      return left.end < right.end;
                  // Entries with equal times are told apart by their address. That leaves exactly
                  // one valid order, which matters because std::sort does not keep equal elements
                  // in place.
                  return left.entry < right.entry;
              });
    // Collects the outcome in one flag, so that a wrong order reports one failure and not
    // thousands.
    bool same = true;
    for (std::size_t index = 0; index < expected.size() && same; ++index)
        same = expected[index].entry == order.entries[index].entry;
    EXPECT_TRUE(same);
    // Every entry once.
    std::vector<const Entry*> entries;
    for (const TimedEntry& timed : order.entries)
        entries.push_back(timed.entry);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(std::adjacent_find(entries.begin(), entries.end()), entries.end());
}

TEST(OneLineText, PutsEveryRunOfWhiteSpaceAsOneSpaceAndCountsWhatChanged) {
    ByteTranslation translation;
    replaceControlCharacters(translation);
    // The two lists pair up by position: ";" becomes "," and the backslash becomes "/".
    const OneLineText text(translation, ";\\", ",/");
    struct Case {
        std::string in;
        std::string out;
        std::uint64_t adapted;
        std::uint64_t replaced;
    };
    // adapted counts bytes of the input: two spaces in a run count as 2, a line break of two bytes
    // and a tab as 3, and a lone space as 0. Translating 0xFC or 0x80 to UTF-8 counts as neither;
    // only the zero byte, which becomes U+FFFD, counts as replaced. Its string needs the explicit
    // length 9, or it would end at the zero.
    const std::vector<Case> cases = {
        {"a b", "a b", 0, 0},
        {"a  b", "a b", 2, 0},
        {"a\r\nb\tc", "a b c", 3, 0},
        {"  vorn und hinten \n", "vorn und hinten", 4, 0},
        {"x;y\\z", "x,y/z", 2, 0},
        {std::string("Null\0Ende", 9),
         "Null\xEF\xBF\xBD"
         "Ende",
         0, 1},
        {"M\xFC"
         "ller \x80",
         "M\xC3\xBC"
         "ller \xE2\x82\xAC",
         0, 0},
        {" \t ", "", 3, 0},
    };
    for (const Case& test : cases) {
        std::string out;
        ExchangeTally tally;
        const bool wrote = text.append(out, test.in, tally);
        EXPECT_EQ(out, test.out) << test.in;
        // The return value tells whether any text was appended; input of white space alone gives
        // false, though its bytes are still counted.
        EXPECT_EQ(wrote, !test.out.empty()) << test.in;
        EXPECT_EQ(tally.adapted, test.adapted) << test.in;
        EXPECT_EQ(tally.replaced, test.replaced) << test.in;
    }
}

// Seconds of a wall-clock time in TimedEntry's count (1 January of year 1 is day 1).
std::int64_t wallSecond(int year, unsigned month, unsigned day, int hour, int minute) {
    // Days from 1 January of year 1 by the proleptic Gregorian calendar.
    const int shifted = month <= 2 ? year - 1 : year;
    // Plain division is enough because years start at 1, so shifted is never negative. An era is
    // 400 years, or 146097 days.
    const int era = shifted / 400;
    const int yearOfEra = shifted - era * 400;
    // Counting from March puts the leap day at the end of the year. For 27 October the month index
    // is 7, (153 * 7 + 2) / 5 is 214, and 26 more days give 240.
    const int dayOfYear =
        static_cast<int>((153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1);
    const std::int64_t daysFrom1970 = static_cast<std::int64_t>(era) * 146097 +
                                      std::int64_t{yearOfEra} * 365 + yearOfEra / 4 -
                                      yearOfEra / 100 + dayOfYear - 719468;
    // Moves the count so that 1 January of year 1 is day 1: its days from 1970 are 306 - 719468 =
    // -719162, and adding 719163 gives 1.
    return (daysFrom1970 + 719163) * 86400 + std::int64_t{hour} * 3600 + std::int64_t{minute} * 60;
}

// A stamp such as 20240331T005900Z fills all 16 characters and leaves no room for a terminator, so
// the length comes from the returned end pointer.
std::string utcText(std::int64_t second) {
    char text[16];
    return {text, static_cast<std::size_t>(putUtcStamp(text, second) - text)};
}

TEST(ZoneClock, TakesTheFirstOccurrenceAndTheOffsetBeforeAGap) {
    const ZoneClock berlin("Europe/Berlin");
    EXPECT_EQ(berlin.name(), "Europe/Berlin");
    EXPECT_FALSE(berlin.isSystemZone());
    struct Case {
        int month, day, hour, minute;
        const char* utc;
        bool atChange;
    };
    // UTC does not always rise with the wall clock: 2:30 in the gap gives 01:30, but 3:00 gives
    // 01:00. A span from inside the gap to just past it can therefore end before it starts.
    const std::vector<Case> cases = {
        {3, 31, 1, 59, "20240331T005900Z", false},
        {3, 31, 2, 0, "20240331T010000Z", true}, // the gap: +01:00, the offset before it
        {3, 31, 2, 30, "20240331T013000Z", true},
        {3, 31, 3, 0, "20240331T010000Z", false},
        {10, 27, 1, 59, "20241026T235900Z", false},
        {10, 27, 2, 0, "20241027T000000Z", true}, // twice: the first occurrence, +02:00
        {10, 27, 2, 59, "20241027T005900Z", true},
        {10, 27, 3, 0, "20241027T020000Z", false},
        {1, 1, 0, 0, "20231231T230000Z", false},
    };
    for (const Case& test : cases) {
        const ZoneClock::Moment moment =
            berlin.toUtc(wallSecond(2024, static_cast<unsigned>(test.month),
                                    static_cast<unsigned>(test.day), test.hour, test.minute));
        EXPECT_EQ(utcText(moment.utcSecond), test.utc) << test.month << "-" << test.day;
        EXPECT_EQ(moment.atChange, test.atChange) << test.month << "-" << test.day;
    }
    EXPECT_EQ(utcText(wallSecond(1, 1, 1, 0, 0)), "00010101T000000Z");
    // The helper takes no seconds, so 59 are added to reach the last second that a four-digit year
    // can show.
    EXPECT_EQ(utcText(wallSecond(9999, 12, 31, 23, 59) + 59), "99991231T235959Z");
}

TEST(ZoneClock, RefusesANameTheDatabaseDoesNotHave) {
    EXPECT_TRUE(isKnownTimeZone("Europe/Berlin"));
    EXPECT_TRUE(isKnownTimeZone("UTC"));
    // A name must match exactly: an empty one, a path out of the database and a trailing space are
    // all unknown.
    for (const char* name : {"", "Europe/Nirgendwo", "../../etc/passwd", "Europe/Berlin "})
        EXPECT_FALSE(isKnownTimeZone(name)) << name;
    EXPECT_THROW(ZoneClock("Mars/Olympus"), std::exception);
}

} // namespace
} // namespace kvconv
