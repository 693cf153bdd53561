// A workbook sheet as XML: its head with the header row and its tail, its
// rows of number cells with their display formats and text cells, and the
// date numbers of a spreadsheet.
#pragma once

#include "document/StandardText.h"
#include "document/spreadsheet/CellText.h"
#include "document/spreadsheet/Sheets.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvconv {

inline constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
inline constexpr std::string_view kMainSpace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view kRelationSpace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

inline constexpr std::int64_t kSecondsPerDay = 86400;
// Day number of 30 December 1899, the day a spreadsheet's date numbers count from.
inline constexpr std::int64_t kDayOfDateZero = 693594;
// Spreadsheets count 1900 as a leap year: their date numbers agree with the
// calendar only from 1 March 1900 on, number 61.
inline constexpr std::int64_t kFirstTrueDateNumber = 61;

// Cell formats, by their place in the styles part.
enum Style { Plain = 0, Header = 1, Date = 2, DateTime = 3, Duration = 4, Hours = 5, Month = 6 };

// A row's cells; cells left empty are not written.
class RowWriter {
public:
    RowWriter(std::string& out, std::size_t row) : m_out(out) {
        const auto end = std::to_chars(m_row, m_row + sizeof m_row, row).ptr;
        m_rowLength = static_cast<std::size_t>(end - m_row);
        m_out += "<row r=\"";
        m_out.append(m_row, m_rowLength);
        m_out += "\">";
    }
    // Closes the row; not left to a destructor, which must not throw.
    void finish() { m_out += "</row>"; }
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    void integer(char column, std::int64_t value, Style style = Plain) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        number(column, std::string_view(digits, static_cast<std::size_t>(end - digits)), style);
    }

    void real(char column, double value, Style style) {
        // The shortest text that reads back as the same number.
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        number(column, std::string_view(digits, static_cast<std::size_t>(end - digits)), style);
    }

    // `text` in the store's bytes; nothing for an empty one.
    void storeText(char column, std::string_view text, TextCounts& counts) {
        if (text.empty())
            return;
        open(column, Plain);
        m_out += " t=\"inlineStr\">";
        appendCellText(m_out, text, counts);
        m_out += "</c>";
    }

    // One of the program's own texts, UTF-8 without markup.
    void ownText(char column, std::string_view text, Style style = Plain) {
        open(column, style);
        m_out += " t=\"inlineStr\"><is><t>";
        m_out += text;
        m_out += "</t></is></c>";
    }

private:
    void open(char column, Style style) {
        // Every cell names its place: a reader may count on from the cell
        // before (the format allows it), but exceljs and Gnumeric do not.
        m_out += "<c r=\"";
        m_out += column;
        m_out.append(m_row, m_rowLength);
        m_out += '"';
        if (style != Plain) {
            m_out += " s=\"";
            m_out += static_cast<char>('0' + style);
            m_out += '"';
        }
    }

    void number(char column, std::string_view digits, Style style) {
        open(column, style);
        m_out += "><v>";
        m_out += digits;
        m_out += "</v></c>";
    }

    std::string& m_out;
    char m_row[24];
    std::size_t m_rowLength = 0;
};

// The date number of the time's day.
inline std::int64_t dayOf(const ShownTime& time) {
    return time.second / kSecondsPerDay - kDayOfDateZero;
}

// The number `length` digits of the time's text from `at` give.
inline std::int64_t fieldOf(const ShownTime& time, std::size_t at, std::size_t length) {
    std::int64_t value = 0;
    for (std::size_t index = at; index < at + length; ++index)
        value = value * 10 + (time.digits[index] - '0');
    return value;
}

// The time's month as year x 12 + month - 1.
inline std::int64_t monthOf(const ShownTime& time) {
    return fieldOf(time, 0, 4) * 12 + fieldOf(time, 4, 2) - 1;
}

// The date number of the first day of the time's month.
inline std::int64_t firstDayOfMonth(const ShownTime& time) {
    return dayOf(time) - (fieldOf(time, 6, 2) - 1);
}

// A date before 1 March 1900 has no date number of its own: its text is written.
void writeDate(RowWriter& row, char column, const ShownTime& time);
void writeDateTime(RowWriter& row, char column, const ShownTime& time);
void writeDuration(RowWriter& row, char column, std::int64_t seconds);
void writeHours(RowWriter& row, char column, std::int64_t seconds);

// The letter of the column of that index (0: "A"); a sheet has fewer than 27.
inline char columnLetter(std::size_t column) { return static_cast<char>('A' + column); }

// A row's cells left to right as the sheets' lists write them
// (SheetLists.h): each value in the next column, an empty cell not written.
class XlsxCells {
public:
    // `row` counted from 0 below the header.
    XlsxCells(std::string& out, std::size_t row) : m_row(out, row + 2) {}
    void finish() { m_row.finish(); }

    void empty() { ++m_column; }
    void integer(std::int64_t value) { m_row.integer(next(), value); }
    // `bytes` in the store's bytes; nothing for an empty text.
    void text(std::string_view bytes, TextCounts& counts) {
        m_row.storeText(next(), bytes, counts);
    }
    // One of the program's own texts, UTF-8 without markup.
    void label(std::string_view text) { m_row.ownText(next(), text); }
    // The same for a text that names a cell of the document ("Eintraege!A17"
    // in German), which the sheet's list links to it (SheetList::xlsxLinks).
    void link(std::string_view text) { m_row.ownText(next(), text); }
    void date(const ShownTime& time) { writeDate(m_row, next(), time); }
    void dateTime(const ShownTime& time) { writeDateTime(m_row, next(), time); }
    void duration(std::int64_t seconds) { writeDuration(m_row, next(), seconds); }
    void hours(std::int64_t seconds) { writeHours(m_row, next(), seconds); }
    // `month` as year x 12 + month - 1 (empty below 0), `firstDay` the date
    // number of its first day; a month before 1 March 1900 has no date
    // number of its own, and its text is written.
    void month(std::int64_t month, std::int64_t firstDay);

private:
    char next() { return columnLetter(m_column++); }

    RowWriter m_row;
    std::size_t m_column = 0;
};

// The sheet's beginning up to its first data row: size, frozen header row,
// column widths and the header; `rows` below the header.
void appendSheetHead(std::string& out, std::size_t rows, const std::vector<ColumnHead>& columns,
                     bool selected);
// The sheet's end after its last row: the filter over the header and the
// `filtered` rows below it, the sheet's `links` (its <hyperlinks>), and how
// the sheet is printed.
void appendSheetTail(std::string& out, std::size_t filtered, std::size_t columns,
                     std::string_view links = {});

} // namespace kvconv
