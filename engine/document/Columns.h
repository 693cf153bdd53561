// The columns of the tables the standard formats write, the CSV's rows and
// the spreadsheets' sheets (xlsx and ods): each column's header and what its cells hold, in the
// order the columns stand. A format's header row and its cells are both made
// from its list, so a column is named in one place.
#pragma once

#include <cstdint>
#include <string_view>

namespace kvconv {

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

// Whether an entry's cell depends on its project alone (and can be made once
// for all entries of the project).
constexpr bool isProjectField(EntryField field) {
    return field == EntryField::ProjectNumber || field == EntryField::Caption ||
           field == EntryField::IsDefaultProject;
}

} // namespace kvconv
