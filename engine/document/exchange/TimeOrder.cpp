#include "document/exchange/TimeOrder.h"

#include "document/StandardText.h"
#include "system/AllocationFailure.h"
#include "system/Parallel.h"

#include <algorithm>
#include <tuple>

namespace kvconv {

namespace {

// A function object rather than a function, so that the sort may inline it.
constexpr auto kIsEarlier = [](const TimedEntry& left, const TimedEntry& right) {
    // The store's order breaks ties: its entries lie in one array in source order.
    return std::tie(left.start, left.end) < std::tie(right.start, right.end) ||
           (left.start == right.start && left.end == right.end &&
            std::less<const Entry*>()(left.entry, right.entry));
};

} // namespace

TimeOrder orderByTime(const EntryGroups& groups, const TimePlacing& place) {
    // Timed, placed and sorted in parts, one per processor, then merged.
    // Measured: on one thread a million entries took 14 to 30 % longer.
    constexpr std::size_t kEntriesPerPart = std::size_t(1) << 16;
    const std::size_t count = groups.size();
    const std::size_t parts = threadsFor(count, kEntriesPerPart);
    const auto partBegin = [&](std::size_t part) { return count * part / parts; };
    TimeOrder order;
    allocationPoint();
    std::vector<TimedEntry> timedEntries(count);
    struct PartCounts {
        std::size_t kept = 0;
        std::uint64_t endBeforeStart = 0;
        std::uint64_t withoutDate = 0;
    };
    std::vector<PartCounts> partCounts(parts);
    parallelFor(parts, [&](std::size_t part) {
        PartCounts& counts = partCounts[part];
        TimedEntry* kept = timedEntries.data() + partBegin(part);
        for (std::size_t index = partBegin(part); index < partBegin(part + 1); ++index) {
            // The groups' entries lie scattered over the store: fetched ahead.
            // Measured: without it a million entries took 6 to 23 % longer (9 to 19 % more
            // processor time).
            constexpr std::size_t kEntriesAhead = 16;
            if (index + kEntriesAhead < count)
                __builtin_prefetch(&groups.entry(index + kEntriesAhead));
            const Entry& entry = groups.entry(index);
            const ShownTime start = showTime(entry.startTime);
            const ShownTime end = showTime(entry.endTime);
            if (!start.hasDate || !end.hasDate) {
                ++counts.withoutDate;
                continue;
            }
            TimedEntry timed;
            timed.entry = &entry;
            timed.start = start.second;
            timed.end = end.second;
            if (place && !place(timed)) {
                ++counts.withoutDate;
                continue;
            }
            // Told apart after placing: a start in the spring gap takes the
            // offset before it and may come after an end just past the gap.
            if (timed.end < timed.start) {
                ++counts.endBeforeStart;
                continue;
            }
            kept[counts.kept++] = timed;
        }
        std::sort(kept, kept + counts.kept, kIsEarlier);
    });
    // Each part's sorted entries, moved together and merged two by two.
    std::vector<std::size_t> runStart;
    std::size_t placed = 0;
    for (std::size_t part = 0; part < parts; ++part) {
        const PartCounts& counts = partCounts[part];
        std::copy_n(timedEntries.begin() + static_cast<std::ptrdiff_t>(partBegin(part)),
                    counts.kept, timedEntries.begin() + static_cast<std::ptrdiff_t>(placed));
        runStart.push_back(placed);
        placed += counts.kept;
        order.endBeforeStart += counts.endBeforeStart;
        order.withoutDate += counts.withoutDate;
    }
    runStart.push_back(placed);
    timedEntries.resize(placed);
    while (runStart.size() > 2) {
        std::vector<std::size_t> merged;
        const std::size_t pairs = (runStart.size() - 1) / 2;
        parallelFor(pairs, [&](std::size_t pair) {
            const auto at = [&](std::size_t run) {
                return timedEntries.begin() + static_cast<std::ptrdiff_t>(runStart[run]);
            };
            std::inplace_merge(at(2 * pair), at(2 * pair + 1), at(2 * pair + 2), kIsEarlier);
        });
        for (std::size_t run = 0; run + 1 < runStart.size(); run += 2)
            merged.push_back(runStart[run]);
        merged.push_back(runStart.back());
        runStart = std::move(merged);
    }
    order.entries = std::move(timedEntries);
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
