#include "document/spreadsheet/YearlySums.h"

#include "system/MemoryBudget.h"

#include <new>

namespace kvconv {

namespace {

std::int32_t yearOf(const MonthRow& month) { return month.month < 0 ? -1 : month.month / 12; }

} // namespace

std::vector<YearRow> sumYears(const std::vector<MonthRow>& months) {
    // The months stand in document order, a project's months in a run and
    // by month within it: each year of a project is one run of them.
    const auto beginsYear = [&](std::size_t at) {
        return at == 0 || months[at].project != months[at - 1].project ||
               months[at].unlisted != months[at - 1].unlisted ||
               yearOf(months[at]) != yearOf(months[at - 1]);
    };
    std::size_t count = 0;
    for (std::size_t at = 0; at < months.size(); ++at)
        count += beginsYear(at) ? 1 : 0;
    if (!fitsInAvailableMemory(count * sizeof(YearRow)))
        throw std::bad_alloc();
    std::vector<YearRow> years;
    years.reserve(count);
    for (std::size_t at = 0; at < months.size(); ++at) {
        const MonthRow& month = months[at];
        if (beginsYear(at))
            years.push_back({month.project, yearOf(month), month.unlisted, 0, 0});
        years.back().entries += month.entries;
        years.back().seconds += month.seconds;
    }
    return years;
}

} // namespace kvconv
