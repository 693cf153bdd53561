// The sums of the sheets "Summen": each project's entries, seconds and hours
// per month, in document order. They are summed before the sheets are
// written, since the package names every sheet first and the sums may need
// more than one.
#pragma once

#include "document/EntryGroups.h"

#include <cstdint>
#include <vector>

namespace kvconv {

// One month of one project: 32 bytes, as a million of them may be held.
struct MonthRow {
    std::int32_t project = 0;
    std::int32_t month = 0;    // year x 12 + month - 1; -1 for entries without a date
    std::int32_t firstDay = 0; // date number of the month's first day, for a month with a date
    bool unlisted = false;     // of no listed project
    std::uint64_t entries = 0;
    std::int64_t seconds = 0;

    // Document order: the listed projects by number, then those of no listed project.
    bool sameMonth(const MonthRow& other) const {
        return project == other.project && month == other.month && unlisted == other.unlisted;
    }
    bool before(const MonthRow& other) const {
        if (unlisted != other.unlisted)
            return !unlisted;
        return project != other.project ? project < other.project : month < other.month;
    }
};

// The rows of every month that the groups' entries fall in, each month once.
// Throws std::bad_alloc where they would not fit in the memory left.
std::vector<MonthRow> sumMonths(const EntryGroups& groups);

} // namespace kvconv
