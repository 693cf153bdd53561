#include "document/exchange/TimeOrder.h"

#include "document/StandardText.h"
#include "system/AllocationFailure.h"

#include <algorithm>
#include <tuple>

namespace kvconv {

TimeOrder orderByTime(const EntryGroups& groups, const TimePlacing& place) {
    TimeOrder order;
    allocationPoint();
    order.entries.reserve(groups.size());
    for (std::size_t index = 0; index < groups.size(); ++index) {
        const Entry& entry = groups.entry(index);
        const ShownTime start = showTime(entry.startTime);
        const ShownTime end = showTime(entry.endTime);
        if (!start.hasDate || !end.hasDate) {
            ++order.withoutDate;
            continue;
        }
        TimedEntry timed;
        timed.entry = &entry;
        timed.start = start.second;
        timed.end = end.second;
        if (place && !place(timed)) {
            ++order.withoutDate;
            continue;
        }
        // Told apart after placing: a start in the spring gap takes the
        // offset before it and may come after an end just past the gap.
        if (timed.end < timed.start) {
            ++order.endBeforeStart;
            continue;
        }
        order.entries.push_back(timed);
    }
    // The store's order breaks ties: its entries lie in one array in source order.
    std::sort(order.entries.begin(), order.entries.end(),
              [](const TimedEntry& left, const TimedEntry& right) {
                  return std::tie(left.start, left.end) < std::tie(right.start, right.end) ||
                         (left.start == right.start && left.end == right.end &&
                          std::less<const Entry*>()(left.entry, right.entry));
              });
    return order;
}

void numberTwins(TimeOrder& order, const std::function<std::uint64_t(const Entry&)>& hashOf,
                 const std::function<bool(const Entry&, const Entry&)>& sameTexts) {
    std::vector<TimedEntry>& entries = order.entries;
    std::vector<std::pair<std::uint64_t, std::size_t>>
        run; // (hash, index) of one run of equal times
    for (std::size_t runBegin = 0; runBegin < entries.size();) {
        std::size_t runEnd = runBegin + 1;
        while (runEnd < entries.size() && entries[runEnd].start == entries[runBegin].start &&
               entries[runEnd].end == entries[runBegin].end)
            ++runEnd;
        if (runEnd - runBegin > 1) {
            // Sorted by hash, twins lie side by side, each set in time order.
            run.clear();
            for (std::size_t index = runBegin; index < runEnd; ++index)
                run.emplace_back(hashOf(*entries[index].entry), index);
            std::sort(run.begin(), run.end());
            for (std::size_t at = 0; at < run.size();) {
                std::size_t sameHash = at + 1;
                while (sameHash < run.size() && run[sameHash].first == run[at].first)
                    ++sameHash;
                // Texts of one hash that differ (a collision) count apart:
                // each set has its first entry and the twins counted so far.
                std::vector<std::pair<std::size_t, std::uint32_t>> sets;
                for (std::size_t one = at; one < sameHash; ++one) {
                    const Entry& entry = *entries[run[one].second].entry;
                    bool found = false;
                    for (auto& [first, twins] : sets)
                        if (sameTexts(*entries[first].entry, entry)) {
                            entries[run[one].second].twin = ++twins;
                            found = true;
                            break;
                        }
                    if (!found)
                        sets.emplace_back(run[one].second, 0);
                }
                at = sameHash;
            }
        }
        runBegin = runEnd;
    }
}

} // namespace kvconv
