// The sums of the sheet "Summen": each project's entries, seconds and hours
// per month. Each thread adds the entries it writes to sums of its own; they
// are merged into rows in document order once every entry is written.
#pragma once

#include "StandardText.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kvconv {

// One month of one project, in document order: the listed projects by
// number, then those of no listed project.
struct MonthKey {
    bool unlisted = false;
    std::int64_t project = 0;
    std::int64_t month = 0; // year x 12 + month - 1; -1 for entries without a date
    bool operator==(const MonthKey&) const = default;
    bool operator<(const MonthKey& other) const {
        if (unlisted != other.unlisted)
            return !unlisted;
        return project != other.project ? project < other.project : month < other.month;
    }
};

struct MonthKeyHash {
    std::size_t operator()(const MonthKey& key) const {
        const auto mixed = static_cast<std::uint64_t>(key.project) * 0x9E3779B97F4A7C15ULL ^
                           static_cast<std::uint64_t>(key.month) * 0xC2B2AE3D27D4EB4FULL ^
                           (key.unlisted ? 1U : 0U);
        return static_cast<std::size_t>(mixed ^ (mixed >> 29));
    }
};

struct MonthSum {
    std::uint64_t entries = 0;
    std::int64_t seconds = 0;
    std::int64_t firstDay = 0; // date number of the month's first day, for a month with a date
};

using MonthSums = std::unordered_map<MonthKey, MonthSum, MonthKeyHash>;
using MonthRows = std::vector<std::pair<MonthKey, MonthSum>>;

// Adds an entry of `project` (`unlisted`: of no listed project) that starts
// at `start` and lasts `seconds` (0 for one without a duration).
void addToMonth(MonthSums& sums, bool unlisted, std::int64_t project, const ShownTime& start,
                std::int64_t seconds);

// The rows of every thread's sums, in document order, each month once; each
// thread's sums are let go as soon as they are taken over.
MonthRows mergeMonthSums(std::vector<MonthSums*> perThread);

} // namespace kvconv
