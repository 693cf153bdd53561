/*
 * Converts wall-clock seconds to UTC by the rules of one time zone and sorts entries by the
 * result. The constructor looks the zone up once and throws if there is none, so toUtc uses the
 * pointer unchecked. orderInUtc passes toUtc to orderByTime as its placing step, which runs on
 * several threads. That step therefore changes only its own entry, and the shared counts are
 * filled afterwards in one pass.
 */
#include "document/exchange/ZoneClock.h"

#include "base/ConversionError.h"
#include "document/StandardText.h"
#include "kvconv/DocumentFormats.h"
#include "texts/ConversionTexts.h"

#include <date/tz.h>

#include <cstdlib>
#include <exception>

namespace kvconv {

namespace {

// 1 January 1970 in the count of days where 1 January of year 1 is day 1.
constexpr std::int64_t kUnixEpochDay = 719163;
constexpr std::int64_t kSecondsPerDay = 86400;

// locate_zone throws for an unknown name; null lets callers fall back or raise their own error.
const date::time_zone* findZone(std::string_view name) {
    try {
        return date::locate_zone(name);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The system's zone: TZ where it names one (":Europe/Berlin" and a path
// into the database as the C library reads it), else /etc/localtime's.
const date::time_zone* systemZone() {
    if (const char* variable = std::getenv("TZ"); variable != nullptr && *variable != '\0') {
        std::string_view name = variable;
        if (name.front() == ':')
            name.remove_prefix(1);
        constexpr std::string_view kDatabase = "/usr/share/zoneinfo/";
        if (name.starts_with(kDatabase))
            name.remove_prefix(kDatabase.size());
        // A value that is no zone name, such as the rule "CET-1CEST", falls through to the current
        // zone.
        if (const date::time_zone* zone = findZone(name))
            return zone;
    }
    try {
        return date::current_zone();
    } catch (const std::exception&) {
        // Null if even this zone is missing: the constructor then throws, and systemTimeZoneName
        // returns an empty name.
        return findZone("Etc/UTC");
    }
}

} // namespace

bool isKnownTimeZone(std::string_view name) { return !name.empty() && findZone(name) != nullptr; }

std::string systemTimeZoneName() {
    const date::time_zone* zone = systemZone();
    return zone != nullptr ? std::string(zone->name()) : std::string();
}

ZoneClock::ZoneClock(std::string_view name) : m_isSystemZone(name.empty()) {
    m_zone = m_isSystemZone ? systemZone() : findZone(name);
    if (m_zone == nullptr)
        throw ConversionError(m_isSystemZone
                                  ? std::string("Die Zeitzonen-Datenbank des Systems fehlt "
                                                "(/usr/share/zoneinfo): das Paket tzdata "
                                                "installieren oder --timezone angeben.")
                                  : std::string(kTextUnknownTimeZone) + std::string(name));
    m_name = m_zone->name();
}

ZoneClock::Moment ZoneClock::toUtc(std::int64_t wallSecond) const {
    const date::local_seconds wall{
        std::chrono::seconds(wallSecond - kUnixEpochDay * kSecondsPerDay)};
    const date::local_info info = m_zone->get_info(wall);
    // `first` is the rule in force before a gap, and the earlier of two
    // rules where the clocks show the time twice.
    Moment moment;
    // In Berlin, 02:30 in the spring gap takes 3600 and becomes 01:30 UTC; 02:30 in the repeated
    // autumn hour takes 7200 and becomes 00:30 UTC.
    moment.offsetSeconds = info.first.offset.count();
    moment.utcSecond = wallSecond - moment.offsetSeconds;
    moment.atChange = info.result != date::local_info::unique;
    return moment;
}

} // namespace kvconv

namespace kvconv {

TimeOrder orderInUtc(const EntryGroups& groups, const ZoneClock& clock, DocumentCounts& counts) {
    TimeOrder order = orderByTime(groups, [&clock](TimedEntry& timed) {
        const ZoneClock::Moment start = clock.toUtc(timed.start);
        const ZoneClock::Moment end = clock.toUtc(timed.end);
        // Differing offsets catch an entry whose ends both lie clear of the change, such as 01:00
        // to 04:00 across the spring gap.
        timed.overClockChange =
            start.atChange || end.atChange || start.offsetSeconds != end.offsetSeconds;
        timed.start = start.utcSecond;
        timed.end = end.utcSecond;
        const auto inYears = [](std::int64_t second) {
            return second >= kFirstSecondOfYear1 && second < kFirstSecondOfYear10000;
        };
        // On false, orderByTime leaves the entry out and counts it in withoutDate.
        return inYears(timed.start) && inYears(timed.end);
    });
    counts.timeZone = clock.name();
    counts.systemTimeZone = clock.isSystemZone();
    for (const TimedEntry& timed : order.entries) {
        if (!timed.overClockChange)
            continue;
        ++counts.entriesOverClockChange;
        // The placing overwrote start and end with UTC, so the wall-clock times are read from the
        // entry again: 01:00 to 04:00 across the gap adds 10800 here and 7200 below.
        counts.wallClockSecondsOverChange +=
            showTime(timed.entry->endTime).second - showTime(timed.entry->startTime).second;
        counts.realSecondsOverChange += timed.end - timed.start;
    }
    return order;
}

} // namespace kvconv
