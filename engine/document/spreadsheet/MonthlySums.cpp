#include "MonthlySums.h"

#include "AllocationFailure.h"
#include "SheetXml.h"

#include <algorithm>

namespace kvconv {

void addToMonth(MonthSums& sums, bool unlisted, std::int64_t project, const ShownTime& start,
                std::int64_t seconds) {
    const MonthKey key{unlisted, project, start.hasDate ? monthOf(start) : -1};
    MonthSum& sum = sums[key];
    if (start.hasDate)
        sum.firstDay = firstDayOfMonth(start);
    ++sum.entries;
    sum.seconds += seconds;
}

MonthRows mergeMonthSums(std::vector<MonthSums*> perThread) {
    MonthRows months;
    for (MonthSums* sums : perThread) {
        allocationPoint();
        months.insert(months.end(), sums->begin(), sums->end());
        *sums = MonthSums();
    }
    std::sort(months.begin(), months.end(),
              [](const auto& one, const auto& other) { return one.first < other.first; });
    std::size_t kept = 0;
    for (std::size_t at = 0; at < months.size(); ++at) {
        if (kept > 0 && months[kept - 1].first == months[at].first) {
            months[kept - 1].second.entries += months[at].second.entries;
            months[kept - 1].second.seconds += months[at].second.seconds;
        } else {
            months[kept++] = months[at];
        }
    }
    months.resize(kept);
    return months;
}

} // namespace kvconv
