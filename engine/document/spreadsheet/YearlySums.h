// The sums of the sheets "Jahre": each project's entries, seconds and hours
// per year, in document order, added up from the monthly sums (which are
// summed from the same seconds as the entries' rows) before the sheets are
// written, as those are.
#pragma once

#include "document/spreadsheet/MonthlySums.h"

#include <cstdint>
#include <vector>

namespace kvconv {

// One year of one project.
struct YearRow {
    std::int32_t project = 0;
    std::int32_t year = 0; // -1 for entries without a date
    bool unlisted = false; // of no listed project
    std::uint64_t entries = 0;
    std::int64_t seconds = 0;
};

// The years of the months, each project's year once, in the months' order.
// Throws std::bad_alloc where they would not fit in the memory left.
std::vector<YearRow> sumYears(const std::vector<MonthRow>& months);

} // namespace kvconv
