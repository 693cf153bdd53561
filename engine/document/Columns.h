// The columns of the tables the standard formats write, the CSV's rows and
// the spreadsheets' sheets (xlsx and ods): each column's header and what its cells hold, in the
// order the columns stand. A format's header row and its cells are both made
// from its list, so a column is named in one place.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kvconv {

struct BillingRules;

// What a cell of an entry's row holds.
enum class EntryField : std::uint8_t {
    ProjectNumber,
    Caption,          // the project's caption, empty for one of no listed project
    IsDefaultProject, // 1 for the default project, else 0
    Date,             // the start's day
    Start,
    End,
    Duration,
    Hours,
    Comment,
    // Added by billing rules (Billing.h): the start and end rounded as the
    // timesheet shows them, the duration between them, and its amount.
    BilledStart,
    BilledEnd,
    BilledDuration,
    BilledHours,
    Amount,
};

// What a cell of a project's month on the sheet of sums holds.
enum class MonthField : std::uint8_t {
    ProjectNumber,
    Caption,
    Month,
    Entries,
    Duration,
    Hours,
};

// What a cell of a project's year on the sheet of yearly sums holds.
enum class YearField : std::uint8_t {
    ProjectNumber,
    Caption,
    Year,
    Entries,
    Duration,
    Hours,
};

// A column of a table that shows one field of its rows (the timesheet's page
// has columns of its own, TimesheetLayout.h's Column).
template <typename Field> struct FieldColumn {
    std::string_view header;
    Field field;
    bool wide = false; // a text column given more room where a format has widths
};

// The columns billing rules add after an entry's own in the CSV and on the
// entries' sheets: the rounded start, end, duration and hours where they
// round, the amount where they name a rate; none without rules, so that
// those documents stay as they are (Billing.cpp).
std::vector<FieldColumn<EntryField>> billedEntryColumns(const BillingRules& rules);

// Whether an entry's cell depends on its project alone (and can be made once
// for all entries of the project).
constexpr bool isProjectField(EntryField field) {
    return field == EntryField::ProjectNumber || field == EntryField::Caption ||
           field == EntryField::IsDefaultProject;
}

} // namespace kvconv
