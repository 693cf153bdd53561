// What a timesheet says, before anything is laid out: the entries of a
// group in timesheets (one per project and calendar month of their start,
// in order of start), each timesheet's rows (an entry's cells, a sum after
// each calendar week, the month's total) and the head's texts. Plain data
// and text, no fonts: the layout (TimesheetLayout.h) and the page
// (TimesheetFormat.cpp) take it from here.
#pragma once

#include "document/EntryGroups.h"
#include "document/StandardText.h"
#include "kvconv/DocumentFormats.h"
#include "kvconv/RecordCheck.h"
#include "model/Store.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvconv::timesheet {

// The table's columns, left to right; the activity takes what is left. The
// amount's column shows only where a rate is given, the mark's only in a
// document with entries the check of the records found something in.
enum Column { Date, Day, Begin, End, Duration, Amount, Mark, Activity, ColumnCount };

inline constexpr std::int64_t kNoDate = std::numeric_limits<std::int64_t>::max();

// One entry of a timesheet, with what orders it: the project's number, the
// month of its start, its start and its place in document order.
struct SheetEntry {
    std::int64_t project = 0;
    std::int64_t month = 0; // year x 12 + month - 1; kNoDate for a start without a date
    std::int64_t second = 0;
    std::size_t order = 0;
    const Entry* entry = nullptr;

    bool operator<(const SheetEntry& other) const {
        if (project != other.project)
            return project < other.project;
        if (month != other.month)
            return month < other.month;
        return second != other.second ? second < other.second : order < other.order;
    }
};

// One timesheet: a project's entries of one month (or of no date).
struct Sheet {
    std::int64_t project = 0;
    bool listed = true; // a listed project, or project 0
    std::int64_t month = kNoDate;
    const SheetEntry* begin = nullptr;
    const SheetEntry* end = nullptr;

    bool hasDate() const { return month != kNoDate; }
    int year() const { return static_cast<int>(month / 12); }
    int monthOfYear() const { return static_cast<int>(month % 12 + 1); }
    std::size_t entries() const { return static_cast<std::size_t>(end - begin); }
};

// A group's entries in timesheets: by project number (the group of unlisted
// numbers holds many), month and start.
class GroupSheets {
public:
    GroupSheets(const EntryGroups& groups, std::size_t group);
    GroupSheets(const GroupSheets&) = delete;
    GroupSheets& operator=(const GroupSheets&) = delete;

    const std::vector<Sheet>& sheets() const { return m_sheets; }

private:
    std::vector<SheetEntry> m_entries;
    std::vector<Sheet> m_sheets;
};

// A row of the table.
struct Row {
    enum class Kind { Entry, WeekSum, Carried, Total } kind = Kind::Entry;
    // An entry's date, weekday, start, end, duration and amount; a week's
    // sum and the sum carried over their caption in the first and their
    // duration and amount in theirs; the total its sentence in the first.
    std::string cells[Activity];
    std::string_view comment; // an entry's, as the store holds it
    std::int64_t seconds = 0; // an entry's billed duration (0 without one), a sum's
    std::int64_t cents = 0;   // the same at the rate (0 without one)
    // An entry's: whether it has a duration; its cells then say so.
    bool hasDuration = false;
    // The last entry and its week's sum stay on the page of the total.
    bool keptWithTotal = false;
    // The total's: where in its text the explanation of the marks begins
    // (its size: none).
    std::size_t legendFrom = 0;
};

// The entries of a store that a finding of the check concerns (for an
// overlap and a duplicate both entries), each with the kinds found in it.
class EntryMarks {
public:
    EntryMarks(const Store& store, const RecordCheck* findings);
    bool empty() const { return m_marks.empty(); }
    // The kinds of the entry's findings, one bit a FindingKind; 0 for none.
    std::uint32_t kindsOf(const Entry& entry) const;

private:
    const Entry* m_first = nullptr;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_marks; // by entry, ascending
};

// Calls onRow for each row of the sheet's table, in order; times billed by
// `rules`, the entries `marks` names marked ("!"), and below the total one
// line per kind of finding marked in the sheet. The same Row is reused from
// call to call.
void forEachRow(const Sheet& sheet, const BillingRules& rules,
                const std::function<void(const Row&)>& onRow, const EntryMarks* marks = nullptr,
                const CheckOptions* check = nullptr);

// The head's texts. The month ("März 2004", "ohne Datum").
std::string monthText(const Sheet& sheet);
// The period ("01.03.2004 bis 31.03.2004").
std::string periodText(const Sheet& sheet);
// The project's caption as the head shows it first (its characters
// translated by the page's translation; those replaced are added to
// `replaced`), and its number, shown small beside it.
std::string projectCaptionText(const Store& store, const Sheet& sheet, std::uint64_t& replaced);
std::string projectNumberText(const Sheet& sheet);
// The project as the outline names it: "3 – Caption".
std::string projectOutlineText(const Store& store, const Sheet& sheet);
// "Summe März 2004: 162:30 h (162,50 h)", with the amount where a rate is given.
std::string totalText(const Sheet& sheet, std::int64_t seconds, const BillingRules& rules);
// The row that opens each further page of a timesheet: the sum of the
// durations on the pages before ("Übertrag"), and its amount.
Row carriedRow(std::int64_t seconds, const BillingRules& rules);

// "h:mm", or "h:mm:ss" where the seconds are no whole minutes.
std::string durationText(std::int64_t seconds);
// Decimal hours with two places and a decimal comma ("162,50"), halves away from zero.
std::string decimalHoursText(std::int64_t seconds);

// A store text as a page shows it (Windows-1252 bytes to UTF-8): besides
// the control characters the other formats replace, DEL and the five bytes
// Windows-1252 leaves undefined, which no font draws, become U+FFFD.
const ByteTranslation& pageText();
// A text given as UTF-8 (the name, the source's file name) as pango and cairo
// can take it (see SafeText.h).
std::string pageUtf8(std::string_view text);

} // namespace kvconv::timesheet
