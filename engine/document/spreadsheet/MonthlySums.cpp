#include "document/spreadsheet/MonthlySums.h"

#include "document/spreadsheet/XlsxSheetXml.h"
#include "system/AllocationFailure.h"
#include "system/MemoryBudget.h"
#include "system/Parallel.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace kvconv {

namespace {

// The memory the lists of all threads may take together: each thread
// looking at the memory left on its own would see the same room as the
// others and take it too.
class SharedRoom {
public:
    explicit SharedRoom(std::uint64_t room) : m_room(room) {}

    // Throws std::bad_alloc where `bytes` more would pass the room.
    void take(std::uint64_t bytes) {
        allocationPoint();
        if (m_taken.fetch_add(bytes, std::memory_order_relaxed) + bytes > m_room)
            throw std::bad_alloc();
    }

    // Before a list grows to twice its size.
    void takeToGrow(const std::vector<MonthRow>& rows) {
        if (rows.size() == rows.capacity())
            take(std::max<std::size_t>(rows.capacity(), 1) * 2 * sizeof(MonthRow));
    }

private:
    const std::uint64_t m_room;
    std::atomic<std::uint64_t> m_taken{0};
};

// Sorts the rows into document order and adds up those of the same month.
void mergeSameMonths(std::vector<MonthRow>& rows) {
    std::sort(rows.begin(), rows.end(),
              [](const MonthRow& one, const MonthRow& other) { return one.before(other); });
    std::size_t kept = 0;
    for (std::size_t at = 0; at < rows.size(); ++at) {
        if (kept > 0 && rows[kept - 1].sameMonth(rows[at])) {
            rows[kept - 1].entries += rows[at].entries;
            rows[kept - 1].seconds += rows[at].seconds;
        } else {
            rows[kept++] = rows[at];
        }
    }
    rows.resize(kept);
}

} // namespace

std::vector<MonthRow> sumMonths(const EntryGroups& groups) {
    constexpr std::size_t kEntriesPerPart = 65536;
    const std::size_t entries = groups.size();
    const std::size_t parts = std::max<std::size_t>(1, threadsFor(entries, kEntriesPerPart));
    std::vector<std::vector<MonthRow>> partRows(parts);
    SharedRoom room(availableMemoryBytes());
    parallelFor(parts, [&](std::size_t part) {
        std::vector<MonthRow>& rows = partRows[part];
        for (std::size_t index = entries * part / parts; index < entries * (part + 1) / parts;
             ++index) {
            const Entry& entry = groups.entry(index);
            const ShownTime start = showTime(entry.startTime);
            const ShownTime end = showTime(entry.endTime);
            std::int64_t seconds = 0;
            if (!shownDuration(start, end, seconds))
                seconds = 0;
            MonthRow row;
            row.project = entry.project;
            row.unlisted =
                entry.project < 0 || static_cast<std::size_t>(entry.project) > groups.projects();
            row.month = start.hasDate ? static_cast<std::int32_t>(monthOf(start)) : -1;
            // An entry follows one of the same month often enough that the
            // list holds most months once.
            if (!rows.empty() && rows.back().sameMonth(row)) {
                ++rows.back().entries;
                rows.back().seconds += seconds;
                continue;
            }
            if (start.hasDate)
                row.firstDay = static_cast<std::int32_t>(firstDayOfMonth(start));
            row.entries = 1;
            row.seconds = seconds;
            room.takeToGrow(rows);
            rows.push_back(row);
        }
        mergeSameMonths(rows);
    });

    std::size_t total = 0;
    for (const std::vector<MonthRow>& rows : partRows)
        total += rows.size();
    room.take(total * sizeof(MonthRow));
    std::vector<MonthRow> months = std::move(partRows[0]);
    months.reserve(total);
    for (std::size_t part = 1; part < parts; ++part) {
        months.insert(months.end(), partRows[part].begin(), partRows[part].end());
        partRows[part] = std::vector<MonthRow>();
    }
    if (parts > 1)
        mergeSameMonths(months);
    return months;
}

} // namespace kvconv
