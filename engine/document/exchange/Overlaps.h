// Entries that begin before an earlier one ends, found in time order by one
// sweep that keeps the latest end seen. A self-contained scan, so that a
// check of the records elsewhere can take its place by one call.
#pragma once

#include "document/exchange/TimeOrder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvconv {

struct OverlapFinding {
    std::uint64_t count = 0;
    // The first entry that overlaps, and the earlier one it begins in.
    std::size_t first = 0;
    std::size_t earlier = 0;
};

// `entries` in time order (by start); an entry that begins at another's end
// does not overlap it.
inline OverlapFinding findOverlaps(const std::vector<TimedEntry>& entries) {
    OverlapFinding finding;
    std::size_t latest = 0; // the entry with the latest end so far
    for (std::size_t index = 1; index < entries.size(); ++index) {
        if (entries[index].start < entries[latest].end) {
            if (finding.count++ == 0) {
                finding.first = index;
                finding.earlier = latest;
            }
        }
        if (entries[index].end > entries[latest].end)
            latest = index;
    }
    return finding;
}

} // namespace kvconv
