// The sheets of a spreadsheet, xlsx or ods alike: the entries' rows on
// "Einträge", continued on "Einträge 2" and so on past the rows one sheet
// holds, then the monthly sums on "Summen", continued on "Summen 2" and so on,
// then the yearly sums on "Jahre" with their total.
#pragma once

#include "document/Columns.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kvconv {

// Rows of a sheet below its header row, as spreadsheets hold them.
inline constexpr std::size_t kRowsPerSheet = 1048575;

// The rows of a sheet below its header: kRowsPerSheet, or fewer in a test
// (EngineTuning), since lists past a million rows would make every test of
// the sheets slow.
std::size_t rowsPerSheet();

// The sheets a list of `rows` rows takes: at least one, for its header.
inline std::size_t sheetsFor(std::size_t rows) {
    const std::size_t perSheet = rowsPerSheet();
    return rows == 0 ? 1 : (rows + perSheet - 1) / perSheet;
}

// The rows of the list's sheet `sheet` (counted from 0) below its header.
inline std::size_t rowsOfSheet(std::size_t rows, std::size_t sheet) {
    const std::size_t perSheet = rowsPerSheet();
    const std::size_t first = sheet * perSheet;
    return rows - first < perSheet ? rows - first : perSheet;
}

// "Einträge", "Einträge 2", ... for sheet 0, 1, ...
std::string entriesSheetName(std::size_t sheet);
// "Summen", "Summen 2", ... for sheet 0, 1, ... of the sums.
std::string sumsSheetName(std::size_t sheet);
// "Jahre", "Jahre 2", ... for sheet 0, 1, ... of the yearly sums.
std::string yearsSheetName(std::size_t sheet);
// "Prüfung", "Prüfung 2", ... for sheet 0, 1, ... of the check's findings.
std::string findingsSheetName(std::size_t sheet);

// A column as a sheet's head shows it.
struct ColumnHead {
    std::string_view header;
    bool wide = false;
};

template <typename Columns> std::vector<ColumnHead> headsOf(const Columns& columns) {
    std::vector<ColumnHead> heads;
    for (const auto& column : columns)
        heads.push_back({column.header, column.wide});
    return heads;
}

// The columns of the entries' sheets, of the monthly sums' and of the yearly sums'.
inline constexpr std::array<FieldColumn<EntryField>, 8> kEntriesColumns = {{
    {"Projektnummer", EntryField::ProjectNumber},
    {"Projekt", EntryField::Caption},
    {"Datum", EntryField::Date},
    {"Beginn", EntryField::Start},
    {"Ende", EntryField::End},
    {"Dauer", EntryField::Duration},
    {"Stunden", EntryField::Hours},
    {"Kommentar", EntryField::Comment, true},
}};
inline constexpr std::array<FieldColumn<MonthField>, 6> kSumsColumns = {{
    {"Projektnummer", MonthField::ProjectNumber},
    {"Projekt", MonthField::Caption},
    {"Monat", MonthField::Month},
    {"Eintr\xC3\xA4ge", MonthField::Entries},
    {"Dauer", MonthField::Duration},
    {"Stunden", MonthField::Hours},
}};
inline constexpr std::array<FieldColumn<YearField>, 6> kYearsColumns = {{
    {"Projektnummer", YearField::ProjectNumber},
    {"Projekt", YearField::Caption},
    {"Jahr", YearField::Year},
    {"Eintr\xC3\xA4ge", YearField::Entries},
    {"Dauer", YearField::Duration},
    {"Stunden", YearField::Hours},
}};

} // namespace kvconv
