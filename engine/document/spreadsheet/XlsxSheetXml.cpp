#include "document/spreadsheet/XlsxSheetXml.h"

namespace kvconv {

void writeDate(RowWriter& row, char column, const ShownTime& time) {
    if (!time.hasDate)
        return;
    if (dayOf(time) >= kFirstTrueDateNumber) {
        row.integer(column, dayOf(time), Date);
        return;
    }
    const char* digits = time.digits;
    const char text[] = {digits[6], digits[7], '.',       digits[4], digits[5],
                         '.',       digits[0], digits[1], digits[2], digits[3]};
    row.ownText(column, std::string_view(text, sizeof text));
}

void writeDateTime(RowWriter& row, char column, const ShownTime& time) {
    if (!time.hasDate)
        return;
    if (dayOf(time) >= kFirstTrueDateNumber) {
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

void writeDuration(RowWriter& row, char column, std::int64_t seconds) {
    row.real(column, static_cast<double>(seconds) / static_cast<double>(kSecondsPerDay), Duration);
}

void writeHours(RowWriter& row, char column, std::int64_t seconds) {
    row.real(column, static_cast<double>(seconds) / 3600.0, Hours);
}

void appendSheetHead(std::string& out, std::size_t rows, const std::vector<ColumnHead>& columns,
                     bool selected) {
    out += kXmlDeclaration;
    out += "<worksheet xmlns=\"";
    out += kMainSpace;
    out += "\" xmlns:r=\"";
    out += kRelationSpace;
    out += "\"><dimension ref=\"A1:";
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

void appendSheetTail(std::string& out, std::size_t rows, std::size_t columns) {
    out += "</sheetData><autoFilter ref=\"A1:";
    out += columnLetter(columns - 1);
    out += std::to_string(rows + 1);
    out += "\"/><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
           "header=\"0.3\" footer=\"0.3\"/></worksheet>";
}

} // namespace kvconv
