// The wall clock of a time zone, by the rules of the system's tz database
// (read by the date library's tz part, as GCC 12's <chrono> has no zones):
// which UTC moment a wall-clock time of the source is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace date {
class time_zone;
}

namespace kvconv {

class ZoneClock {
public:
    // The zone of that IANA name ("Europe/Berlin"); empty: the system's (the
    // one TZ names, else the one /etc/localtime links to). Raises
    // ConversionError for a name the database does not have.
    explicit ZoneClock(std::string_view name);

    const std::string& name() const { return m_name; }
    bool isSystemZone() const { return m_isSystemZone; }

    struct Moment {
        std::int64_t utcSecond = 0;
        std::int64_t offsetSeconds = 0; // the wall clock's lead on UTC
        bool atChange = false;          // in a gap or an hour the clocks show twice
    };
    // The UTC moment of a wall-clock second (both counted from the start of
    // day number 0, 1 January of year 1 being day 1), as RFC 5545 wants it
    // whatever other libraries pick: a time the clocks show twice is its
    // first occurrence, and a time in a gap takes the offset before the gap.
    Moment toUtc(std::int64_t wallSecond) const;

private:
    const date::time_zone* m_zone = nullptr;
    std::string m_name;
    bool m_isSystemZone = false;
};

} // namespace kvconv

#include "document/EntryGroups.h"
#include "document/exchange/TimeOrder.h"

namespace kvconv {

// The groups' entries placed in UTC by `clock` and in the order of those
// moments; the counts get the zone's name and the entries that touch a change
// of its clocks, with their wall-clock and their real seconds.
TimeOrder orderInUtc(const EntryGroups& groups, const ZoneClock& clock, DocumentCounts& counts);

} // namespace kvconv
