// What a source holds, project by project, before anything is converted: for
// the listing people choose projects and months from, and for the check that
// a selection names projects the source has.
#pragma once

#include "kvconv/ConversionProgress.h"
#include "kvconv/DocumentFormats.h"
#include "kvconv/FileError.h"
#include "kvconv/FileLocation.h"
#include "kvconv/Refusal.h"
#include "kvconv/SourceCounts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kvconv {

// A calendar month; 0 as year for none.
struct CalendarMonth {
    int year = 0;
    int month = 0; // 1 to 12

    bool valid() const { return year > 0; }
    auto operator<=>(const CalendarMonth&) const = default;
};

// One month of a project's entries, by the day each entry starts.
struct MonthOverview {
    CalendarMonth month;
    std::uint64_t entries = 0;
    std::int64_t seconds = 0;
};

struct ProjectOverview {
    // The number the entries carry: 0 for none, 1 to the count for a listed
    // (or generated) project, any other for a number no project has.
    std::int32_t number = 0;
    // True for 0 and the source's projects; false for a number no project has.
    bool listed = true;
    // UTF-8, decoded from the source's bytes as the standard documents decode
    // them (control characters as U+FFFD); empty for project 0 and for a
    // number no project has.
    std::string caption;
    std::uint64_t entries = 0;
    // "YYYYMMDD" of the first and the last day an entry starts on, among
    // those with a date in the years 1 to 9999; empty when there is none.
    std::string firstDay;
    std::string lastDay;
    // The sum of the entries' durations as every document computes them (from
    // start and end as their texts show them, whole seconds); entries without
    // a date add nothing.
    std::int64_t seconds = 0;
    // Entries whose start has no date in the years 1 to 9999.
    std::uint64_t entriesWithoutDate = 0;
    // The months that have entries, in order.
    std::vector<MonthOverview> months;
};

struct SourceOverview {
    enum class Result {
        Read,       // the whole source was read
        Incomplete, // read as far as it goes (the counts say how far)
        Refused,    // refused as a conversion refuses it
        Failed,     // an error ended the reading
    };
    Result result = Result::Read;
    Refusal refusal;
    std::string errorText; // the error box's text, when it failed
    FileError fileError;
    SourceCounts source;
    // In the order of the documents: project 0 when it has entries, every
    // listed project (a generated one only when it has entries), then the
    // numbers no project has, ascending.
    std::vector<ProjectOverview> projects;
    // Every number from 1 to this one names a project (a generated one past
    // the listed ones), with entries or not.
    std::uint64_t projectCount = 0;

    bool read() const { return result == Result::Read || result == Result::Incomplete; }
    // The first and the last month of all entries with a date; invalid for none.
    CalendarMonth firstMonth() const;
    CalendarMonth lastMonth() const;
};

// Reads the source with the reader a conversion uses; a refusal and an error
// end in the value, never in an exception. `control` lets the caller follow
// the reading and stop it (then Failed, with no text).
SourceOverview readSourceOverview(const FileLocation& source,
                                  const ConversionControl& control = {});

// The projects a selection names by caption and number, checked against the
// source: the numbers, in order without repeats; or a refusal (reason
// ProjectNotInSource) naming the first value that names no project of the
// overview, or a caption that several projects have. A caption is matched as
// given, or, where none is, without regard to the letter case of A to Z.
struct ProjectChoice {
    std::vector<std::int32_t> numbers;
    Refusal refusal;
};
ProjectChoice chooseProjects(const SourceOverview& overview,
                             const std::vector<std::int32_t>& numbers,
                             const std::vector<std::string>& captions);

// The first and the last day of a month as the options take them ("YYYYMMDD").
std::string firstDayOf(CalendarMonth month);
std::string lastDayOf(CalendarMonth month);

} // namespace kvconv
