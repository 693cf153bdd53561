// The entries of a store in document order, grouped by project, with the
// options' filters applied.
#pragma once

#include "DocumentFormat.h"
#include "Store.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

// The entries in document order: those of project 0, then those of project
// 1, 2 and so on, each group in store order. Entries of no listed project
// are left out. Every time that is written is checked on the way: one that
// has no text raises "Invalid floating point operation" before anything is
// written.
class EntryGroups {
public:
    EntryGroups(const Store& store, const DocumentOptions& options);

    std::size_t projects() const { return m_projectCount; }
    std::size_t groupBegin(std::size_t project) const { return m_groupStart[slot(project)]; }
    std::size_t groupEnd(std::size_t project) const { return m_groupStart[slot(project + 1)]; }
    // The first project from `project` on whose group may hold entries
    // (projects() + 1 for none): the projects between have empty groups.
    std::size_t nextGroup(std::size_t project) const {
        if (!m_sparse)
            return project;
        const std::size_t at = slot(project);
        return at < m_groupProjects.size() ? static_cast<std::size_t>(m_groupProjects[at])
                                           : m_projectCount + 1;
    }
    std::size_t size() const { return m_groupStart.back(); }
    const Entry& entry(std::size_t index) const { return *m_ordered[index]; }

    std::uint64_t filteredOut() const { return m_filteredOut; }
    std::uint64_t ofNoListedProject() const { return m_ofNoListedProject; }

private:
    bool isListed(const Entry& entry) const {
        return entry.project >= 0 && static_cast<std::size_t>(entry.project) <= m_projectCount;
    }

    // Where a project's group lies in m_groupStart: at its number, or with
    // sparse groups at the first non-empty group from that number on.
    std::size_t slot(std::size_t project) const {
        if (!m_sparse)
            return project;
        return static_cast<std::size_t>(
            std::lower_bound(m_groupProjects.begin(), m_groupProjects.end(), project,
                             [](std::int32_t listed, std::size_t wanted) {
                                 return static_cast<std::size_t>(listed) < wanted;
                             }) -
            m_groupProjects.begin());
    }
    void groupSparsely(const std::vector<Entry>& entries, const EntryFilter& filter);

    std::size_t m_projectCount;
    // Far more project numbers than entries (generated captions up to a
    // high number): only the non-empty groups are kept, so that memory
    // follows the entries rather than the highest project number.
    bool m_sparse = false;
    std::vector<std::int32_t> m_groupProjects; // sparse: the non-empty groups' projects, ascending
    std::vector<std::size_t> m_groupStart;     // where each group begins (see slot), and the end
    std::unique_ptr<const Entry*[]> m_ordered;
    std::uint64_t m_filteredOut = 0;
    std::uint64_t m_ofNoListedProject = 0;
};

} // namespace kvconv
