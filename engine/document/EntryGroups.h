// The entries of a store in document order, grouped by project, with the
// options' filters applied.
#pragma once

#include "kvconv/DocumentFormats.h"
#include "model/Store.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kvconv {

// Which entries the options let through; with no filter given, every one.
class EntryFilter {
public:
    EntryFilter(const DocumentOptions& options, std::size_t projectCount);

    bool active() const { return m_active; }
    // For an entry whose times have a text, of any project number.
    bool passes(const Entry& entry) const;

private:
    bool selects(std::int32_t project) const;

    std::string m_from;
    std::string m_to;
    bool m_byProject = false;
    std::vector<bool> m_listed;           // by listed project number, 0 to the count
    std::vector<std::int32_t> m_unlisted; // selected numbers beyond those, sorted
    bool m_active = false;
};

// The entries in document order, in groups: those of project 0, then those
// of project 1, 2 and so on, each group in store order, and last the group of
// the entries whose project number names no listed project (negative or
// past the list), in store order. That last group stays empty for a format
// that is not standard (the .kvx document): it leaves those entries out.
// Every time that is written is checked on the way: one that has no text
// raises "Invalid floating point operation" before anything is written.
class EntryGroups {
public:
    EntryGroups(const Store& store, const DocumentOptions& options);

    // The listed projects; groups are numbered 0 to unlistedGroup().
    std::size_t projects() const { return m_projectCount; }
    std::size_t unlistedGroup() const { return m_projectCount + 1; }
    std::size_t groupBegin(std::size_t group) const { return m_groupStart[slot(group)]; }
    std::size_t groupEnd(std::size_t group) const { return m_groupStart[slot(group + 1)]; }
    // The first group from `group` on that may hold entries (unlistedGroup()
    // + 1 for none): the groups between are empty.
    std::size_t nextGroup(std::size_t group) const {
        if (!m_sparse)
            return group;
        const std::size_t at = slot(group);
        return at < m_groupProjects.size() ? m_groupProjects[at] : unlistedGroup() + 1;
    }
    std::size_t size() const { return m_groupStart.back(); }
    const Entry& entry(std::size_t index) const { return *m_ordered[index]; }

    std::uint64_t filteredOut() const { return m_filteredOut; }
    std::uint64_t ofNoListedProject() const { return m_ofNoListedProject; }
    // Standard formats only: times of the entries written that have no date
    // in the years 1 to 9999.
    std::uint64_t timesWithoutDate() const { return m_timesWithoutDate; }

private:
    bool isListed(const Entry& entry) const {
        return entry.project >= 0 && static_cast<std::size_t>(entry.project) <= m_projectCount;
    }
    std::size_t groupOf(const Entry& entry) const {
        return isListed(entry) ? static_cast<std::size_t>(entry.project) : unlistedGroup();
    }

    // Where a group lies in m_groupStart: at its number, or with sparse
    // groups at the first non-empty group from that number on.
    std::size_t slot(std::size_t group) const {
        if (!m_sparse)
            return group;
        return static_cast<std::size_t>(
            std::lower_bound(m_groupProjects.begin(), m_groupProjects.end(), group) -
            m_groupProjects.begin());
    }
    void groupSparsely(const std::vector<Entry>& entries,
                       const std::function<bool(const Entry&)>& isWritten);

    std::size_t m_projectCount;
    // Far more project numbers than entries (generated captions up to a
    // high number): only the non-empty groups are kept, so that memory
    // follows the entries rather than the highest project number.
    bool m_sparse = false;
    std::vector<std::size_t> m_groupProjects; // sparse: the non-empty groups, ascending
    std::vector<std::size_t> m_groupStart;    // where each group begins (see slot), and the end
    std::unique_ptr<const Entry*[]> m_ordered;
    std::uint64_t m_filteredOut = 0;
    std::uint64_t m_ofNoListedProject = 0;
    std::uint64_t m_timesWithoutDate = 0;
};

// What every document of the groups counts before its own texts: the entries
// written, and those the selection, the project list or their times left out.
inline DocumentCounts groupCounts(const EntryGroups& groups) {
    DocumentCounts counts;
    counts.entriesWritten = groups.size();
    counts.entriesFilteredOut = groups.filteredOut();
    counts.entriesOfNoListedProject = groups.ofNoListedProject();
    counts.timesWithoutDate = groups.timesWithoutDate();
    return counts;
}

} // namespace kvconv
