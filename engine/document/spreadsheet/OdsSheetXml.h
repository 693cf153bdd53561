// An OpenDocument spreadsheet's content as XML: its beginning with the cell
// styles, each table's head with its header row and its end, the rows of
// number, date and text cells, and the filters after the last table.
#pragma once

#include "document/StandardText.h"
#include "document/spreadsheet/CellText.h"
#include "document/spreadsheet/XlsxSheetXml.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvconv {

// Cell styles, as the content's automatic styles name them.
enum class OdsStyle { Plain, Header, Date, DateTime, Duration, Hours, Month };

// A row's cells, left to right; an empty cell is skipped and costs nothing
// until a cell after it is written.
class OdsRowWriter {
public:
    explicit OdsRowWriter(std::string& out) : m_out(out) { m_out += "<table:table-row>"; }
    // Closes the row; not left to a destructor, which must not throw.
    void finish() { m_out += "</table:table-row>"; }
    OdsRowWriter(const OdsRowWriter&) = delete;
    OdsRowWriter& operator=(const OdsRowWriter&) = delete;

    void skip(std::size_t cells = 1) { m_skipped += cells; }
    void integer(std::int64_t value);
    // `text` in the store's bytes; an empty one is skipped.
    void storeText(std::string_view text, TextCounts& counts);
    // One of the program's own texts, UTF-8 without markup.
    void ownText(std::string_view text, OdsStyle style = OdsStyle::Plain);
    // The same as a link to the cell `target` of the document ("'Sheet'.A17").
    void ownLink(std::string_view text, std::string_view target);
    // The time's day, and the time itself; skipped for a time without a date.
    void date(const ShownTime& time);
    void dateTime(const ShownTime& time);
    // A duration, and the same in decimal hours.
    void duration(std::int64_t seconds);
    void hours(std::int64_t seconds);
    // The month, as the date of its first day.
    void month(std::int64_t year, std::int64_t month);

private:
    // Writes the skipped cells and opens a cell up to its value's attributes.
    void open(OdsStyle style, std::string_view valueType);

    std::string& m_out;
    std::size_t m_skipped = 0;
};

// A row's cells left to right as the sheets' lists write them
// (SheetLists.h), with the names the workbook's cells have.
class OdsCells {
public:
    OdsCells(std::string& out, std::size_t /*row*/) : m_row(out) {}
    void finish() { m_row.finish(); }

    void empty() { m_row.skip(); }
    void integer(std::int64_t value) { m_row.integer(value); }
    void text(std::string_view bytes, TextCounts& counts) { m_row.storeText(bytes, counts); }
    void label(std::string_view text) { m_row.ownText(text); }
    // A text that names a cell of the document ("Eintraege!A17" in German),
    // linked to it.
    void link(std::string_view text);
    void date(const ShownTime& time) { m_row.date(time); }
    void dateTime(const ShownTime& time) { m_row.dateTime(time); }
    void duration(std::int64_t seconds) { m_row.duration(seconds); }
    void hours(std::int64_t seconds) { m_row.hours(seconds); }
    // `month` as year x 12 + month - 1, empty below 0.
    void month(std::int64_t month, std::int64_t /*firstDay*/) {
        if (month < 0)
            m_row.skip();
        else
            m_row.month(month / 12, month % 12 + 1);
    }

private:
    OdsRowWriter m_row;
};

// The most bytes storeText writes for a text of `bytes` bytes.
std::uint64_t odsTextBound(std::size_t bytes);

// A table, as the content names it and its filter covers it.
struct OdsTable {
    std::string name;
    std::size_t rows = 0; // below the header, that its filter covers
    std::size_t columns = 0;
};

// The content's beginning up to its first table.
void appendContentHead(std::string& out);
// A table's beginning up to its first row below the header; a wide column
// (the comment's) gets its own width.
void appendTableHead(std::string& out, std::string_view name,
                     const std::vector<ColumnHead>& columns);
void appendTableTail(std::string& out);
// The content's end after its last table: every table's filter.
void appendContentTail(std::string& out, std::span<const OdsTable> tables);

} // namespace kvconv
