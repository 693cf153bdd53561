#include "check/RecordCheck.h"

#include "time/Timestamp.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <vector>

#if defined(_WIN32)
#include "system/WidePath.h"

#include <sys/stat.h>
#include <sys/types.h>
#else
#include <sys/stat.h>
#endif

namespace kvconv {

namespace {

constexpr WallSecond kSecondsPerDay = 86400;
constexpr WallSecond kSecondsPerHour = 3600;
constexpr WallSecond kSecondsPerMinute = 60;
// The working-time law's limits: no more than 10 hours a day; a break of 30
// minutes above 6 hours of work and of 45 above 9; only breaks of at least 15
// minutes count; 11 hours of rest before the next day's work.
constexpr WallSecond kLongestWorkday = 10 * kSecondsPerHour;
constexpr WallSecond kWorkBeforeShortBreak = 6 * kSecondsPerHour;
constexpr WallSecond kWorkBeforeLongBreak = 9 * kSecondsPerHour;
constexpr WallSecond kShortBreak = 30 * kSecondsPerMinute;
constexpr WallSecond kLongBreak = 45 * kSecondsPerMinute;
constexpr WallSecond kShortestBreak = 15 * kSecondsPerMinute;
constexpr WallSecond kShortestRest = 11 * kSecondsPerHour;
// 31 December 1899, day 1, was a Sunday.
constexpr std::int64_t kSundayRemainder = 1;

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// 30 December 1899 counted from 1 January 1970.
constexpr std::int64_t kDayOfValueZeroSinceUnixEpoch = -25569;

WallSecond wallSecondOf(std::time_t moment) {
    std::tm local{};
#if defined(_WIN32)
    if (localtime_s(&local, &moment) != 0)
        return std::numeric_limits<WallSecond>::max();
#else
    if (localtime_r(&moment, &local) == nullptr)
        return std::numeric_limits<WallSecond>::max();
#endif
    const std::int64_t days =
        daysFromCivil(std::int64_t(local.tm_year) + 1900, static_cast<unsigned>(local.tm_mon + 1),
                      static_cast<unsigned>(local.tm_mday)) -
        kDayOfValueZeroSinceUnixEpoch;
    return days * kSecondsPerDay + local.tm_hour * kSecondsPerHour +
           local.tm_min * kSecondsPerMinute + local.tm_sec;
}

// The second a time's text shows (its milliseconds dropped), for a value of
// 1990 or later; false for any other value.
bool plausibleSecond(double value, WallSecond latest, WallSecond& second) {
    std::uint64_t milliseconds = 0;
    if (!(value >= 0.0) || !countMilliseconds(value, milliseconds))
        return false;
    second = static_cast<WallSecond>(milliseconds / 1000);
    return second >= kEarliestPlausibleSecond && second <= latest;
}

std::int64_t dayOf(WallSecond second) { return second / kSecondsPerDay; }

// Findings of one kind each, joined in the order of the kinds at the end.
class Findings {
public:
    // Every finding is counted, the first kKeptFindings of a kind kept: a
    // person reads no more, and a source of a million faults costs no more memory.
    void add(const Finding& finding) {
        const auto kind = static_cast<std::size_t>(finding.kind);
        ++m_counts[kind];
        if (m_byKind[kind].size() < kKeptFindings)
            m_byKind[kind].push_back(finding);
    }

    void moveInto(RecordCheck& check) {
        std::size_t total = 0;
        for (const std::vector<Finding>& kind : m_byKind)
            total += kind.size();
        check.findings.reserve(total);
        for (std::size_t kind = 0; kind < kFindingKindCount; ++kind) {
            check.counts[kind] = m_counts[kind];
            check.findings.insert(check.findings.end(), m_byKind[kind].begin(),
                                  m_byKind[kind].end());
            std::vector<Finding>().swap(m_byKind[kind]);
        }
    }

private:
    std::array<std::vector<Finding>, kFindingKindCount> m_byKind;
    std::array<std::uint64_t, kFindingKindCount> m_counts{};
};

// The working-time rules, fed with the blocks of work (overlapping entries
// merged, so that time worked twice counts once) in order of time.
class WorkingDays {
public:
    explicit WorkingDays(Findings& findings) : m_findings(findings) {}

    void addBlock(WallSecond start, WallSecond end, std::uint64_t firstEntry,
                  std::uint64_t lastEntry) {
        // The rest before a day's work: from the end of work begun on an earlier day (a
        // night's work too, which ends on this one) to the first work begun on this day.
        if (m_hasBlock && dayOf(start) > dayOf(m_blockStart) && start - m_blockEnd < kShortestRest)
            m_findings.add({FindingKind::ShortRest, firstEntry, m_blockLastEntry, dayOf(start),
                            start - m_blockEnd, 0});
        m_hasBlock = true;
        m_blockStart = start;
        m_blockEnd = end;
        m_blockLastEntry = lastEntry;
        // Work over midnight counts on each day for its part.
        for (std::int64_t day = dayOf(start); day <= dayOf(end - 1); ++day)
            addPiece(day, std::max(start, day * kSecondsPerDay),
                     std::min(end, (day + 1) * kSecondsPerDay), firstEntry);
    }

    void finish() {
        if (m_hasDay)
            finishDay();
        m_hasDay = false;
    }

private:
    void addPiece(std::int64_t day, WallSecond start, WallSecond end, std::uint64_t entry) {
        if (!m_hasDay || day != m_day) {
            finish();
            m_hasDay = true;
            m_day = day;
            m_work = 0;
            m_breaks = 0;
            m_firstEntry = entry;
        } else if (start - m_pieceEnd >= kShortestBreak) {
            m_breaks += start - m_pieceEnd;
        }
        m_work += end - start;
        m_pieceEnd = end;
    }

    void finishDay() {
        if (m_work > kLongestWorkday)
            m_findings.add({FindingKind::LongWorkday, m_firstEntry, kNoEntry, m_day, m_work, 0});
        const WallSecond breakNeeded = m_work > kWorkBeforeLongBreak    ? kLongBreak
                                       : m_work > kWorkBeforeShortBreak ? kShortBreak
                                                                        : 0;
        if (m_breaks < breakNeeded)
            m_findings.add(
                {FindingKind::ShortBreak, m_firstEntry, kNoEntry, m_day, m_work, m_breaks});
        if (m_day % 7 == kSundayRemainder)
            m_findings.add({FindingKind::SundayWork, m_firstEntry, kNoEntry, m_day, m_work, 0});
    }

    Findings& m_findings;
    bool m_hasBlock = false;
    WallSecond m_blockStart = 0;
    WallSecond m_blockEnd = 0;
    std::uint64_t m_blockLastEntry = kNoEntry;
    bool m_hasDay = false;
    std::int64_t m_day = 0;
    WallSecond m_work = 0;
    WallSecond m_breaks = 0;
    WallSecond m_pieceEnd = 0;
    std::uint64_t m_firstEntry = kNoEntry;
};

bool sameRecord(const Entry& one, const Entry& other) {
    return one.startTime == other.startTime && one.endTime == other.endTime &&
           one.project == other.project && one.comment == other.comment;
}

// An entry in the sort: its start and end as seconds from 1 January 1990 and
// its place, so that sorting and sweeping read 12 bytes an entry and not the
// entries scattered through memory. Measured: a kvx conversion of a million
// entries on two processors takes 10 % less than with places of 4 bytes sorted
// by their entries.
struct TimedPlace {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t place;
};

// The last second a TimedPlace holds (in 2126): no entry after it is plausible.
constexpr WallSecond kLastTimedSecond =
    kEarliestPlausibleSecond + WallSecond(std::numeric_limits<std::uint32_t>::max());

// Overlaps, duplicates and the working time, over the entries of a plausible
// time that do not end before they begin, in order of their start.
void checkInOrderOfTime(const Store& store, std::vector<TimedPlace>& order,
                        const CheckOptions& options, Findings& findings) {
    const std::vector<Entry>& entries = store.entries;
    // By the seconds, then by the whole record, so that equal records lie next to each other.
    const auto earlier = [&entries](const TimedPlace& one, const TimedPlace& other) {
        if (one.start != other.start)
            return one.start < other.start;
        if (one.end != other.end)
            return one.end < other.end;
        const Entry& a = entries[one.place];
        const Entry& b = entries[other.place];
        if (a.startTime != b.startTime)
            return a.startTime < b.startTime;
        if (a.endTime != b.endTime)
            return a.endTime < b.endTime;
        if (a.project != b.project)
            return a.project < b.project;
        if (a.comment != b.comment)
            return a.comment < b.comment;
        return one.place < other.place;
    };
    std::sort(order.begin(), order.end(), earlier);

    WorkingDays days(findings);
    WallSecond latestEnd = std::numeric_limits<WallSecond>::min();
    std::uint64_t latestEnding = kNoEntry;
    bool hasBlock = false;
    WallSecond blockStart = 0;
    WallSecond blockEnd = 0;
    std::uint64_t blockFirst = kNoEntry;
    std::uint64_t blockLast = kNoEntry;
    std::uint64_t firstOfSame = kNoEntry;
    for (std::size_t place = 0; place < order.size(); ++place) {
        const TimedPlace& timed = order[place];
        const std::uint32_t index = timed.place;
        // Equal records lie next to each other; the first in the source is the original.
        if (place > 0 && order[place - 1].start == timed.start &&
            order[place - 1].end == timed.end &&
            sameRecord(entries[order[place - 1].place], entries[index])) {
            findings.add({FindingKind::Duplicate, index, firstOfSame, 0, 0, 0});
            continue;
        }
        firstOfSame = index;
        const WallSecond start = kEarliestPlausibleSecond + timed.start;
        const WallSecond end = kEarliestPlausibleSecond + timed.end;
        // An entry of no duration is no time worked and overlaps nothing.
        if (end <= start)
            continue;
        if (start < latestEnd)
            findings.add({FindingKind::Overlap, index, latestEnding, 0, 0, 0});
        if (end > latestEnd) {
            latestEnd = end;
            latestEnding = index;
        }
        if (!options.workingTime)
            continue;
        if (hasBlock && start <= blockEnd) {
            if (end > blockEnd) {
                blockEnd = end;
                blockLast = index;
            }
            continue;
        }
        if (hasBlock)
            days.addBlock(blockStart, blockEnd, blockFirst, blockLast);
        hasBlock = true;
        blockStart = start;
        blockEnd = end;
        blockFirst = index;
        blockLast = index;
    }
    if (hasBlock)
        days.addBlock(blockStart, blockEnd, blockFirst, blockLast);
    days.finish();
}

} // namespace

WallSecond latestPlausibleSecond(const FileLocation& source) {
    std::time_t changed = std::time(nullptr);
    if (!source.isStandardStream) {
#if defined(_WIN32)
        struct _stat64 status {};
        const std::wstring path = widePath(source.path);
        if (!path.empty() && _wstat64(path.c_str(), &status) == 0 &&
            (status.st_mode & _S_IFREG) != 0)
            changed = static_cast<std::time_t>(status.st_mtime);
#else
        struct stat status {};
        if (stat(source.path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            changed = status.st_mtime;
#endif
    }
    return wallSecondOf(changed);
}

RecordCheck checkRecords(const Store& store, const CheckOptions& options, WallSecond latest) {
    RecordCheck check;
    check.performed = true;
    check.entries = store.entries.size();
    Findings findings;
    const std::vector<Entry>& entries = store.entries;
    // As the documents count them: numbers past the file's list name projects of generated
    // captions; only those below 0 name none.
    const auto listed = static_cast<std::uint64_t>(store.projectCount());
    // Hours as given, in whole seconds; a limit too large for any entry finds none.
    const double longestSeconds = options.longestHours * static_cast<double>(kSecondsPerHour);
    const WallSecond longest = longestSeconds < 9.0e15 ? static_cast<WallSecond>(longestSeconds)
                                                       : std::numeric_limits<WallSecond>::max();
    latest = std::min(latest, kLastTimedSecond);
    // The sort works on places of 4 bytes; sources of more entries than that
    // counts (more than any signed file holds) get the checks of single entries only.
    const bool inOrderOfTime = entries.size() <= std::numeric_limits<std::uint32_t>::max();
    std::vector<TimedPlace> order;
    if (inOrderOfTime)
        order.reserve(entries.size());
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const Entry& entry = entries[index];
        if (entry.project < 0 || static_cast<std::uint64_t>(entry.project) > listed)
            findings.add({FindingKind::UnlistedProject, index, kNoEntry, 0, 0, 0});
        WallSecond start = 0;
        WallSecond end = 0;
        if (!plausibleSecond(entry.startTime, latest, start) ||
            !plausibleSecond(entry.endTime, latest, end)) {
            findings.add({FindingKind::ImplausibleDate, index, kNoEntry, 0, 0, 0});
            continue;
        }
        const WallSecond duration = end - start;
        if (duration < 0) {
            findings.add({FindingKind::EndBeforeStart, index, kNoEntry, 0, duration, 0});
            continue;
        }
        if (duration == 0)
            findings.add({FindingKind::NoDuration, index, kNoEntry, 0, 0, 0});
        else if (duration > longest)
            findings.add({FindingKind::TooLong, index, kNoEntry, 0, duration, 0});
        if (inOrderOfTime)
            order.push_back({static_cast<std::uint32_t>(start - kEarliestPlausibleSecond),
                             static_cast<std::uint32_t>(end - kEarliestPlausibleSecond),
                             static_cast<std::uint32_t>(index)});
    }
    checkInOrderOfTime(store, order, options, findings);
    findings.moveInto(check);
    if (options.describe)
        describeFindings(store, options, check);
    return check;
}

} // namespace kvconv
