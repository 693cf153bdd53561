// The sheets of a workbook, whatever its file format: the entries' rows on
// "Einträge", continued on "Einträge 2" and so on past the rows one sheet
// holds, then the monthly sums on "Summen".
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kvconv {

// Rows of a sheet below its header row.
inline constexpr std::size_t kRowsPerSheet = 1048575;

// The sheets a list of `rows` rows takes: at least one, for its header.
inline std::size_t sheetsFor(std::size_t rows) {
    return rows == 0 ? 1 : (rows + kRowsPerSheet - 1) / kRowsPerSheet;
}

// The rows of the list's sheet `sheet` (counted from 0) below its header.
inline std::size_t rowsOfSheet(std::size_t rows, std::size_t sheet) {
    const std::size_t first = sheet * kRowsPerSheet;
    return rows - first < kRowsPerSheet ? rows - first : kRowsPerSheet;
}

// "Einträge", "Einträge 2", ... for sheet 0, 1, ...
std::string entriesSheetName(std::size_t sheet);

inline constexpr const char* kSumsSheetName = "Summen";

// The columns of the entries' sheets and of the sums, as their header rows name them.
inline constexpr std::array<std::string_view, 8> kEntryColumns = {
    "Projektnummer", "Projekt", "Datum", "Beginn", "Ende", "Dauer", "Stunden", "Kommentar"};
inline constexpr std::array<std::string_view, 6> kSumsColumns = {
    "Projektnummer", "Projekt", "Monat", "Eintr\xC3\xA4ge", "Dauer", "Stunden"};

} // namespace kvconv
