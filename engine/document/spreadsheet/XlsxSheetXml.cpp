/*
 * Turns times, durations and months into cells of a row and writes the markup that encloses a
 * sheet's rows. The head opens the sheet data and writes the header row, the rows follow, and the
 * tail closes the data, so the three must be appended in that order. Dates become day numbers that
 * the cell's style shows as a date; those before kFirstTrueDateNumber are written as text in the
 * same form.
 */
#include "document/spreadsheet/XlsxSheetXml.h"

#include <cstdio>

namespace kvconv {

void writeDate(RowWriter& row, char column, const ShownTime& time) {
    if (!time.hasDate)
        return;
    if (dayOf(time) >= kFirstTrueDateNumber) {
        row.integer(column, dayOf(time), Date);
        return;
    }
    // The digits run year, month, day: 18991231 gives 31.12.1899.
    const char* digits = time.digits;
    const char text[] = {digits[6], digits[7], '.',       digits[4], digits[5],
                         '.',       digits[0], digits[1], digits[2], digits[3]};
    row.ownText(column, std::string_view(text, sizeof text));
}

void writeDateTime(RowWriter& row, char column, const ShownTime& time) {
    if (!time.hasDate)
        return;
    if (dayOf(time) >= kFirstTrueDateNumber) {
        // Days since day zero, with the time of day as the fraction: 18:00 adds 0.75.
        row.real(column,
                 static_cast<double>(time.second - kDayOfDateZero * kSecondsPerDay) /
                     static_cast<double>(kSecondsPerDay),
                 DateTime);
        return;
    }
    const char* digits = time.digits;
    const char text[] = {digits[6],  digits[7], '.',        digits[4], digits[5],
                         '.',        digits[0], digits[1],  digits[2], digits[3],
                         ' ',        digits[8], digits[9],  ':',       digits[10],
                         digits[11], ':',       digits[12], digits[13]};
    row.ownText(column, std::string_view(text, sizeof text));
}

// Spreadsheets count time in days: 5400 seconds become 0.0625, which [h]:mm:ss shows as 1:30:00,
// and hours run on past 24.
void writeDuration(RowWriter& row, char column, std::int64_t seconds) {
    row.real(column, static_cast<double>(seconds) / static_cast<double>(kSecondsPerDay), Duration);
}

// Decimal hours rather than a part of a day: 5400 seconds give 1.5.
void writeHours(RowWriter& row, char column, std::int64_t seconds) {
    row.real(column, static_cast<double>(seconds) / 3600.0, Hours);
}

void XlsxCells::month(std::int64_t month, std::int64_t firstDay) {
    // Taken before the test, so that a row without a month still uses up its column and the
    // following cells stay in place.
    const char column = next();
    if (month < 0)
        return;
    if (firstDay >= kFirstTrueDateNumber) {
        m_row.integer(column, firstDay, Month);
        return;
    }
    // Months count from year 0 with January as 0: 22799 is 1899 * 12 + 11 and gives 12.1899.
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%04d", static_cast<int>(month % 12 + 1),
                  static_cast<int>(month / 12));
    m_row.ownText(column, text);
}

void appendSheetHead(std::string& out, std::size_t rows, const std::vector<ColumnHead>& columns,
                     bool selected) {
    out += kXmlDeclaration;
    out += "<worksheet xmlns=\"";
    out += kMainSpace;
    out += "\" xmlns:r=\"";
    out += kRelationSpace;
    // Printed to the width of a page (pageSetup in the tail).
    out += "\"><sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr><dimension ref=\"A1:";
    // Needs at least one column. With 8 columns and 120 rows the range is A1:H121, the header
    // counted in.
    out += columnLetter(columns.size() - 1);
    out += std::to_string(rows + 1);
    out += "\"/><sheetViews><sheetView ";
    if (selected)
        out += "tabSelected=\"1\" ";
    out += "workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
           "state=\"frozen\"/><selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/>"
           "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/><cols>";
    // Columns wide enough for a date and time, the wide ones for long texts;
    // neighbours of the same width in one element.
    for (std::size_t first = 0; first < columns.size();) {
        // Runs to the end of a stretch of equal width: of the entries' eight columns, the first
        // seven share one element and the wide Kommentar gets its own.
        std::size_t last = first;
        while (last + 1 < columns.size() && columns[last + 1].wide == columns[first].wide)
            ++last;
        out += "<col min=\"" + std::to_string(first + 1) + "\" max=\"" + std::to_string(last + 1) +
               (columns[first].wide ? "\" width=\"60.7109375\"" : "\" width=\"20.7109375\"") +
               " customWidth=\"1\"/>";
        first = last + 1;
    }
    out += "</cols><sheetData>";
    RowWriter row(out, 1);
    for (std::size_t column = 0; column < columns.size(); ++column)
        row.ownText(columnLetter(column), columns[column].header, Header);
    row.finish();
}

void appendSheetTail(std::string& out, std::size_t filtered, std::size_t columns,
                     std::string_view links) {
    // The filter may end above the last row, so that a total stays out of sorting. The links come
    // next because the format fixes the order of elements: autoFilter, hyperlinks, then the print
    // settings.
    out += "</sheetData><autoFilter ref=\"A1:";
    out += columnLetter(columns - 1);
    out += std::to_string(filtered + 1);
    out += "\"/>";
    out += links;
    // Printed legibly: landscape, every column on the width of one page (as
    // many pages down as it takes), grid lines, the header row on every page
    // (the workbook's print titles), the sheet's name above and a German
    // page number below.
    out += "<printOptions gridLines=\"1\"/><pageMargins left=\"0.7\" right=\"0.7\" "
           "top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
           "<pageSetup paperSize=\"9\" orientation=\"landscape\" fitToWidth=\"1\" "
           "fitToHeight=\"0\"/><headerFooter><oddHeader>&amp;C&amp;A</oddHeader>"
           "<oddFooter>&amp;CSeite &amp;P von &amp;N</oddFooter></headerFooter></worksheet>";
}

} // namespace kvconv
