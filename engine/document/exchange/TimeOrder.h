// The entries of a document in time order, for the programs that read them
// so (hledger, Ledger, Timewarrior, calendars): by start, then by end.
#pragma once

#include "document/EntryGroups.h"
#include "model/Store.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace kvconv {

struct TimedEntry {
    const Entry* entry = nullptr;
    // Whole seconds from the start of day number 0 (1 January of year 1 is
    // day 1): those of the wall clock, or the UTC ones where a zone placed them.
    std::int64_t start = 0;
    std::int64_t end = 0;
    // The entry's place among entries of the same times and texts (0 for
    // the first), for names that must tell such twins apart.
    std::uint32_t twin = 0;
    // Start or end lies in a change of the zone's clocks, or the two lie on
    // either side of one.
    bool overClockChange = false;
};

struct TimeOrder {
    std::vector<TimedEntry> entries;
    // Left out: their end lies before their start, or a time has no date in
    // the years 1 to 9999 (before or after being placed in UTC).
    std::uint64_t endBeforeStart = 0;
    std::uint64_t withoutDate = 0;
};

// Turns an entry's wall-clock seconds into the moments it is ordered and
// written by (UTC), marking a change of clocks; false where a moment falls
// outside the years 1 to 9999.
using TimePlacing = std::function<bool(TimedEntry&)>;

// The groups' entries in time order: by start, then by end, entries of equal
// times in document order, so that the same source always gives the same
// order. Without `place`, the wall clock orders them.
TimeOrder orderByTime(const EntryGroups& groups, const TimePlacing& place = {});

// Numbers the twins among entries of equal times: `sameTexts(a, b)` says
// whether two entries of equal times are alike in everything written, and
// `hashOf` gives equal numbers for such entries.
void numberTwins(TimeOrder& order, const std::function<std::uint64_t(const Entry&)>& hashOf,
                 const std::function<bool(const Entry&, const Entry&)>& sameTexts);

// Seconds of the first moment of year 1 and the first of year 10000, in
// TimedEntry's count.
inline constexpr std::int64_t kFirstSecondOfYear1 = 86400;
inline constexpr std::int64_t kFirstSecondOfYear10000 = std::int64_t(3652060) * 86400;

} // namespace kvconv
