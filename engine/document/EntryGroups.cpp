#include "document/EntryGroups.h"

#include "base/ConversionError.h"
#include "system/AllocationFailure.h"
#include "system/LargePages.h"
#include "system/MemoryBudget.h"
#include "system/Parallel.h"
#include "time/Timestamp.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>

namespace kvconv {

namespace {

// Below this the memory figures are not worth reading (a few system calls).
constexpr std::uint64_t kPlannedAlways = std::uint64_t(1) << 20;

// Dates as digits: a longer year is the later one.
bool isEarlier(std::string_view left, std::string_view right) {
    return left.size() != right.size() ? left.size() < right.size() : left < right;
}

} // namespace

EntryFilter::EntryFilter(const DocumentOptions& options, std::size_t projectCount)
    : m_from(options.fromDate), m_to(options.toDate), m_byProject(!options.projects.empty()) {
    if (m_byProject) {
        // Any 32-bit number may be selected: the listed ones by index, the
        // rest (negative, or beyond the list) by search.
        // Only up to the highest listed one selected: the projects may number in the billions.
        std::size_t highestListed = 0;
        for (const std::int32_t project : options.projects)
            if (project >= 0 && static_cast<std::size_t>(project) <= projectCount)
                highestListed = std::max(highestListed, static_cast<std::size_t>(project));
        m_listed.assign(highestListed + 1, false);
        for (const std::int32_t project : options.projects) {
            if (project >= 0 && static_cast<std::size_t>(project) <= projectCount)
                m_listed[static_cast<std::size_t>(project)] = true;
            else
                m_unlisted.push_back(project);
        }
        std::sort(m_unlisted.begin(), m_unlisted.end());
    }
    m_active = !m_from.empty() || !m_to.empty() || m_byProject;
}

bool EntryFilter::selects(std::int32_t project) const {
    if (project >= 0 && static_cast<std::size_t>(project) < m_listed.size())
        return m_listed[static_cast<std::size_t>(project)];
    return std::binary_search(m_unlisted.begin(), m_unlisted.end(), project);
}

bool EntryFilter::passes(const Entry& entry) const {
    if (m_byProject && !selects(entry.project))
        return false;
    if (m_from.empty() && m_to.empty())
        return true;
    char text[kMaxTimestampLength];
    const std::string_view date(text, formatTimestampTo(entry.startTime, text) - 6);
    return (m_from.empty() || !isEarlier(date, m_from)) && (m_to.empty() || !isEarlier(m_to, date));
}

EntryGroups::EntryGroups(const Store& store, const DocumentOptions& options)
    : m_projectCount(store.projectCount()) {
    const EntryFilter filter(options, m_projectCount);
    const bool standard = options.format->isStandard;
    const std::vector<Entry>& entries = store.entries;
    // One counting pass replaces a scan of all entries per project. Large
    // stores are counted and placed in parts, one per processor; each part's
    // entries follow those of the parts before it in every group.
    // Measured: with one thread a conversion of a million entries takes 11 to 14 % longer.
    constexpr std::size_t kEntriesPerPart = std::size_t(1) << 16;
    std::size_t parts = threadsFor(entries.size(), kEntriesPerPart);
    const auto partBegin = [&](std::size_t part) { return entries.size() * part / parts; };
    // Whether the entry goes into the document; what does not is counted.
    struct PartCounts {
        std::uint64_t unlisted = 0;
        std::uint64_t filtered = 0;
        std::uint64_t withoutDate = 0;
    };
    const auto isWritten = [&](const Entry& entry, PartCounts& counts) {
        const bool timesHaveText =
            isTimestampFormattable(entry.startTime) && isTimestampFormattable(entry.endTime);
        if (!standard && !isListed(entry)) {
            // The .kvx document never writes these times, so a bad one does
            // not stop it; only entries the filters let through are told.
            if (timesHaveText && filter.active() && !filter.passes(entry))
                ++counts.filtered;
            else
                ++counts.unlisted;
            return false;
        }
        // Checked before anything is written, so that a bad time leaves every file alone.
        if (!timesHaveText)
            throw ConversionError(kTextInvalidFloat);
        if (filter.active() && !filter.passes(entry)) {
            ++counts.filtered;
            return false;
        }
        if (standard)
            counts.withoutDate += (hasCalendarDate(entry.startTime) ? 0 : 1) +
                                  (hasCalendarDate(entry.endTime) ? 0 : 1);
        return true;
    };
    // Counting per project number costs memory by the highest number; where
    // numbers far outnumber entries, sorting the entries costs less.
    constexpr std::size_t kCountedProjectsAlways = std::size_t(1) << 16;
    if (m_projectCount > kCountedProjectsAlways && m_projectCount > entries.size()) {
        PartCounts counts;
        groupSparsely(entries, [&](const Entry& entry) { return isWritten(entry, counts); });
        m_ofNoListedProject = counts.unlisted;
        m_filteredOut = counts.filtered;
        m_timesWithoutDate = counts.withoutDate;
        return;
    }
    // Each part counts every group: with many projects that is most of the
    // memory, so there are no more parts than the memory left has room for,
    // and with too little room for one the conversion ends with "Out of memory.".
    const std::uint64_t perPart = (std::uint64_t(m_projectCount) + 2) * sizeof(std::size_t);
    const std::uint64_t shared = (std::uint64_t(m_projectCount) + 3) * sizeof(std::size_t) +
                                 // NOLINTNEXTLINE(bugprone-sizeof-expression): a list of pointers
                                 std::uint64_t(entries.size()) * sizeof(const Entry*);
    MemoryReservation reserved;
    std::optional<MemoryPlanning> planning;
    if (parts * perPart + shared > kPlannedAlways) {
        planning.emplace();
        const std::uint64_t room = availableMemoryBytes();
        if (room < perPart + shared)
            throw std::bad_alloc();
        parts = static_cast<std::size_t>(std::min<std::uint64_t>(parts, (room - shared) / perPart));
        reserved = MemoryReservation(parts * perPart + shared);
    }
    allocationPoint();
    std::vector<std::vector<std::size_t>> next(parts, std::vector<std::size_t>(m_projectCount + 2));
    std::vector<PartCounts> partCounts(parts);
    parallelFor(parts, [&](std::size_t part) {
        std::vector<std::size_t>& count = next[part];
        for (std::size_t index = partBegin(part); index < partBegin(part + 1); ++index) {
            const Entry& entry = entries[index];
            if (isWritten(entry, partCounts[part]))
                ++count[groupOf(entry)];
        }
    });
    for (const PartCounts& counts : partCounts) {
        m_ofNoListedProject += counts.unlisted;
        m_filteredOut += counts.filtered;
        m_timesWithoutDate += counts.withoutDate;
    }
    // Each part's count becomes the place where its next entry of the group goes.
    allocationPoint();
    m_groupStart.assign(m_projectCount + 3, 0);
    std::size_t placed = 0;
    for (std::size_t group = 0; group <= unlistedGroup(); ++group) {
        m_groupStart[group] = placed;
        for (std::vector<std::size_t>& count : next) {
            const std::size_t inPart = count[group];
            count[group] = placed;
            placed += inPart;
        }
    }
    m_groupStart[unlistedGroup() + 1] = placed;
    allocationPoint();
    m_ordered.reset(new const Entry*[placed]);
    // The array holds pointers, so its bytes are pointers' sizes.
    adviseLargePages(m_ordered.get(),
                     placed * sizeof(const Entry*)); // NOLINT(bugprone-sizeof-expression)
    backPagesNow(m_ordered.get(),
                 placed * sizeof(const Entry*)); // NOLINT(bugprone-sizeof-expression)
    planning.reset();
    // From here the system's figures hold what was planned: the place list is
    // filled on every page below.
    parallelFor(parts, [&](std::size_t part) {
        std::vector<std::size_t>& place = next[part];
        PartCounts ignored;
        for (std::size_t index = partBegin(part); index < partBegin(part + 1); ++index) {
            const Entry& entry = entries[index];
            if (isWritten(entry, ignored))
                m_ordered[place[groupOf(entry)]++] = &entry;
        }
    });
    reserved.release();
}

void EntryGroups::groupSparsely(const std::vector<Entry>& entries,
                                const std::function<bool(const Entry&)>& isWritten) {
    m_sparse = true;
    // (group, place in the store) of every entry written: sorted, that is document order.
    std::vector<std::pair<std::size_t, std::size_t>> written;
    allocationPoint();
    written.reserve(entries.size());
    for (std::size_t index = 0; index < entries.size(); ++index)
        if (isWritten(entries[index]))
            written.emplace_back(groupOf(entries[index]), index);
    std::sort(written.begin(), written.end());
    allocationPoint();
    m_ordered.reset(new const Entry*[written.size()]);
    for (std::size_t place = 0; place < written.size(); ++place) {
        m_ordered[place] = &entries[written[place].second];
        if (place == 0 || written[place].first != written[place - 1].first) {
            m_groupProjects.push_back(written[place].first);
            m_groupStart.push_back(place);
        }
    }
    m_groupStart.push_back(written.size());
}

} // namespace kvconv
