// The check of a source's records: what looks wrong in its entries (overlaps,
// duplicates, timers left running, impossible times and, on request, the
// limits of the working-time law), as a value beside a conversion's outcome.
// The check only reports: no entry is changed, and no document depends on it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvconv {

// What a finding is about. Entry kinds name one entry (and, for an overlap
// or a duplicate, the other one); day kinds name a calendar day of work.
enum class FindingKind : std::uint8_t {
    Duplicate,       // same start, end, project and comment as an earlier entry
    Overlap,         // begins before another entry ends (across projects)
    TooLong,         // lasts longer than CheckOptions::longestHours
    EndBeforeStart,  // ends before it begins
    NoDuration,      // ends when it begins
    ImplausibleDate, // before 1990, after the source's last change, or no date at all
    UnlistedProject, // a project number the source does not list
    // With CheckOptions::workingTime only:
    LongWorkday, // more than 10 hours of work on one calendar day
    ShortBreak,  // less break than the day's working time asks for
    ShortRest,   // less than 11 hours between one day's work and the next day's
    SundayWork,  // work on a Sunday
};
inline constexpr std::size_t kFindingKindCount = 11;

inline constexpr std::uint64_t kNoEntry = ~std::uint64_t(0);

struct Finding {
    FindingKind kind = FindingKind::Overlap;
    // The entry concerned, as its place in the source (0 for the first); for a
    // day kind the day's first entry (ShortRest: the first of the later day).
    std::uint64_t entry = kNoEntry;
    // Overlap: the earlier entry it runs into; Duplicate: the earlier entry it
    // repeats; ShortRest: the last entry of the earlier day; kNoEntry otherwise.
    std::uint64_t other = kNoEntry;
    // Day kinds: the day (days since 30 December 1899, as the source counts).
    std::int64_t day = 0;
    // What was measured, in seconds: the duration (TooLong, EndBeforeStart:
    // negative), the day's working time (LongWorkday, ShortBreak, SundayWork),
    // the breaks (ShortBreak: in `measured`), the rest (ShortRest).
    std::int64_t seconds = 0;
    std::int64_t measured = 0;
};

struct CheckOptions {
    // Entries longer than this many hours are reported (a timer left running).
    double longestHours = 12.0;
    // The working-time law's daily limits too (off: freelancers are not employees).
    bool workingTime = false;
    // One German line per finding in RecordCheck::lines, for a report a person reads.
    bool describe = false;
};

// Of each kind the first this many findings are kept (all are counted).
inline constexpr std::size_t kKeptFindings = 10000;

struct RecordCheck {
    bool performed = false; // false when the source was never read
    std::array<std::uint64_t, kFindingKindCount> counts{};
    // Grouped by kind in the order of FindingKind, within a kind as found
    // (source order for single entries, order of time for overlaps,
    // duplicates and days); at most kKeptFindings of a kind.
    std::vector<Finding> findings;
    // With CheckOptions::describe: the line of each finding, in the same order.
    std::vector<std::string> lines;
    // Entries checked: every entry of the source.
    std::uint64_t entries = 0;

    // The findings kept of a kind.
    std::uint64_t kept(FindingKind kind) const {
        return count(kind) < kKeptFindings ? count(kind) : kKeptFindings;
    }
    std::uint64_t count(FindingKind kind) const { return counts[static_cast<std::size_t>(kind)]; }
    bool found() const {
        for (const std::uint64_t count : counts)
            if (count != 0)
                return true;
        return false;
    }
};

// --- The check's texts (UTF-8) ---
// The kind's name as a heading, in German.
const char* findingKindHeading(FindingKind kind);
// One line of what was found of a kind ("5 Eintraege ueberschneiden sich ..." in German), as
// every conversion tells it.
std::string findingCountText(FindingKind kind, std::uint64_t count, const CheckOptions& options);
// The lines of findingCountText of every kind found, in the order of FindingKind.
std::vector<std::string> findingCountLines(const RecordCheck& check, const CheckOptions& options);
// The whole report for a person: per kind found a heading and the findings' lines
// (RecordCheck::lines), then the counts; a single line when nothing was found.
std::string checkReportText(const RecordCheck& check, const CheckOptions& options);
// The window's button that opens the report, and the report's window.
inline const char* const kTextShowCheckReport = "Pr\xC3\xBC"
                                                "fbericht";
inline const char* const kTextCopyCheckReport = "Alles kopieren";
inline const char* const kTextCloseCheckReport = "Schlie\xC3\x9F"
                                                 "en";
// The line that says nothing was found.
inline const char* const kTextNothingFound = "Die Pr\xC3\xBC"
                                             "fung hat nichts gefunden.";
// Below the error of a source whose time is no number ("Invalid floating point operation.").
inline const char* const kTextProbablyNoKalvorFile =
    "Die Quelle ist wahrscheinlich keine Kalvor-Datei oder besch\xC3\xA4"
    "digt: eine ihrer Zeiten "
    "ist keine g\xC3\xBC"
    "ltige Zeitangabe.";
// A source read as legacy records, most of which have no plausible date.
std::string legacyWithoutDatesText(std::uint64_t implausible, std::uint64_t entries);

} // namespace kvconv
