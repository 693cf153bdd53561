#include "document/spreadsheet/OdsSheetXml.h"

#include "document/spreadsheet/XlsxSheetXml.h"

#include <algorithm>
#include <charconv>

namespace kvconv {

namespace {

// Dates from 1 March 1900 up to the year 2261 are date values; a date
// outside is written as the text the other formats show, as the xlsx workbook
// writes one before 1 March 1900. Gnumeric reads an earlier date value a day
// off (4 May 1850 as 3 May) and an earlier date and time as #VALUE!, Calc
// shows a day before 15 October 1582 in the Julian calendar (1 March 1500 as
// 20.02.1500), and pandas reads date values only up to 11 April 2262 (it
// raises for the whole sheet).
constexpr std::int64_t kLastDateValueYear = 2261;

// A store text as a cell's paragraph: a cell's characters, markup escaped, a
// CR as a character reference, which XML readers would otherwise turn into a
// LF. Tabs and line feeds stay characters: Calc, Gnumeric and pandas keep
// them so, while Calc drops the <text:tab/> and <text:line-break/> meant for
// them, and pandas joins paragraphs without a line feed.
const ByteTranslation& paragraphXml() {
    static const ByteTranslation translation = [] {
        ByteTranslation built = cellCharacters();
        built.set('\r', "&#13;");
        built.set('&', "&amp;");
        built.set('<', "&lt;");
        built.set('>', "&gt;");
        return built;
    }();
    return translation;
}

bool hasDateValue(const ShownTime& time) {
    return dayOf(time) >= kFirstTrueDateNumber && fieldOf(time, 0, 4) <= kLastDateValueYear;
}

// "DD.MM.YYYY", with " hh:mm:ss" for a date and time.
std::string_view shownDate(const ShownTime& time, bool withTime, char (&text)[19]) {
    const char* digits = time.digits;
    const char shown[] = {digits[6],  digits[7], '.',        digits[4], digits[5],
                          '.',        digits[0], digits[1],  digits[2], digits[3],
                          ' ',        digits[8], digits[9],  ':',       digits[10],
                          digits[11], ':',       digits[12], digits[13]};
    std::copy(shown, shown + sizeof shown, text);
    return std::string_view(text, withTime ? 19 : 10);
}

void appendDigits(std::string& out, std::int64_t value, int width) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (auto length = end - digits; length < width; ++length)
        out += '0';
    out.append(digits, end);
}

const char* styleName(OdsStyle style) {
    switch (style) {
    case OdsStyle::Header:
        return "ce1";
    case OdsStyle::Date:
        return "ce2";
    case OdsStyle::DateTime:
        return "ce3";
    case OdsStyle::Duration:
        return "ce4";
    case OdsStyle::Hours:
        return "ce5";
    case OdsStyle::Month:
        return "ce6";
    case OdsStyle::Amount:
        return "ce7";
    case OdsStyle::Plain:
        break;
    }
    return nullptr;
}

} // namespace

void OdsRowWriter::open(OdsStyle style, std::string_view valueType) {
    if (m_skipped == 1) {
        m_out += "<table:table-cell/>";
    } else if (m_skipped > 1) {
        m_out += "<table:table-cell table:number-columns-repeated=\"";
        appendDigits(m_out, static_cast<std::int64_t>(m_skipped), 1);
        m_out += "\"/>";
    }
    m_skipped = 0;
    m_out += "<table:table-cell";
    if (const char* name = styleName(style)) {
        m_out += " table:style-name=\"";
        m_out += name;
        m_out += '"';
    }
    m_out += " office:value-type=\"";
    m_out += valueType;
    m_out += '"';
}

void OdsRowWriter::integer(std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const std::string_view text(digits, static_cast<std::size_t>(end - digits));
    open(OdsStyle::Plain, "float");
    m_out += " office:value=\"";
    m_out += text;
    // The one shown text of a number: pandas takes a row whose cells have
    // no text for an empty one, and every row begins with a number.
    m_out += "\"><text:p>";
    m_out += text;
    m_out += "</text:p></table:table-cell>";
}

void OdsRowWriter::storeText(std::string_view text, TextCounts& counts) {
    if (text.empty()) {
        skip();
        return;
    }
    // The same cut as the xlsx workbook's, which keeps what one row takes bounded.
    // Each byte of the store's text is one character.
    const bool cut = text.size() > kCellCharacters;
    if (cut)
        text = text.substr(0, kCellCharacters);
    open(OdsStyle::Plain, "string");
    m_out += "><text:p>";
    // Spaces at either end and runs of them are written as <text:s/>, which
    // every reader keeps, where a reader may collapse them.
    if (text.front() != ' ' && text.back() != ' ' && text.find("  ") == std::string_view::npos) {
        counts.replaced += paragraphXml().append(m_out, text);
    } else {
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t space = text.find(' ', at);
            const std::size_t wordEnd = space == std::string_view::npos ? text.size() : space;
            counts.replaced += paragraphXml().append(m_out, text.substr(at, wordEnd - at));
            if (wordEnd == text.size())
                break;
            std::size_t runEnd = text.find_first_not_of(' ', wordEnd);
            if (runEnd == std::string_view::npos)
                runEnd = text.size();
            std::size_t spaces = runEnd - wordEnd;
            if (wordEnd > 0 && runEnd < text.size()) {
                m_out += ' ';
                --spaces;
            }
            if (spaces == 1) {
                m_out += "<text:s/>";
            } else if (spaces > 1) {
                m_out += "<text:s text:c=\"";
                appendDigits(m_out, static_cast<std::int64_t>(spaces), 1);
                m_out += "\"/>";
            }
            at = runEnd;
        }
    }
    m_out += "</text:p></table:table-cell>";
    counts.cut += cut ? 1 : 0;
}

void OdsRowWriter::ownText(std::string_view text, OdsStyle style) {
    open(style, "string");
    m_out += "><text:p>";
    m_out += text;
    m_out += "</text:p></table:table-cell>";
}

void OdsRowWriter::ownLink(std::string_view text, std::string_view target) {
    open(OdsStyle::Plain, "string");
    // The link's namespace is declared on it, so that the content's head and
    // every document without links stay as they are.
    m_out += "><text:p><text:a xmlns:xlink=\"http://www.w3.org/1999/xlink\" xlink:type=\"simple\" "
             "xlink:href=\"#";
    m_out += target;
    m_out += "\">";
    m_out += text;
    m_out += "</text:a></text:p></table:table-cell>";
}

void OdsCells::link(std::string_view text) {
    // "Sheet!A17" as OpenDocument names the cell: "Sheet.A17".
    std::string target(text);
    const std::size_t mark = target.rfind('!');
    if (mark != std::string::npos)
        target[mark] = '.';
    m_row.ownLink(text, target);
}

void OdsRowWriter::date(const ShownTime& time) {
    if (!time.hasDate) {
        skip();
        return;
    }
    char text[19];
    if (!hasDateValue(time)) {
        ownText(shownDate(time, false, text));
        return;
    }
    char value[kDateTimeLength];
    putDateTime(value, time, 'T');
    open(OdsStyle::Date, "date");
    m_out += " office:date-value=\"";
    m_out.append(value, 10);
    m_out += "\"/>";
}

void OdsRowWriter::dateTime(const ShownTime& time) {
    if (!time.hasDate) {
        skip();
        return;
    }
    char text[19];
    if (!hasDateValue(time)) {
        ownText(shownDate(time, true, text));
        return;
    }
    char value[kDateTimeLength];
    putDateTime(value, time, 'T');
    open(OdsStyle::DateTime, "date");
    m_out += " office:date-value=\"";
    m_out.append(value, kDateTimeLength);
    m_out += "\"/>";
}

// Date, duration and hours cells carry their value alone, no shown text:
// Calc, Gnumeric and pandas read the value and show it by its style.
// Measured: with the shown texts content.xml of a million entries is 1.21 GB
// instead of 0.96 GB, and the conversion takes 7.1 s of CPU instead of 4.9 s.
void OdsRowWriter::duration(std::int64_t seconds) {
    // A number of days shown as a duration, as the xlsx workbook's, rather than a
    // time value ("PT1H30M0S"): pandas reads a time value by its shown text as
    // a time of day, and raises for the whole sheet at 24 hours or more (every
    // month's sum) or below zero; Gnumeric takes a negative one for a text.
    // Calc and Gnumeric show and compute the number as the same duration.
    char digits[32];
    auto end = std::to_chars(digits, digits + sizeof digits,
                             static_cast<double>(seconds) / static_cast<double>(kSecondsPerDay))
                   .ptr;
    open(OdsStyle::Duration, "float");
    m_out += " office:value=\"";
    m_out.append(digits, end);
    m_out += "\"/>";
}

void OdsRowWriter::hours(std::int64_t seconds) {
    char digits[32];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, static_cast<double>(seconds) / 3600.0).ptr;
    open(OdsStyle::Hours, "float");
    m_out += " office:value=\"";
    m_out.append(digits, end);
    m_out += "\"/>";
}

void OdsRowWriter::amount(std::int64_t cents) {
    char digits[32];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, static_cast<double>(cents) / 100.0).ptr;
    open(OdsStyle::Amount, "currency");
    m_out += " office:currency=\"EUR\" office:value=\"";
    m_out.append(digits, end);
    m_out += "\"/>";
}

void OdsRowWriter::month(std::int64_t year, std::int64_t month) {
    std::string shown;
    appendDigits(shown, month, 2);
    shown += '.';
    appendDigits(shown, year, 4);
    if (year < 1900 || (year == 1900 && month < 3) || year > kLastDateValueYear) {
        ownText(shown);
        return;
    }
    open(OdsStyle::Month, "date");
    m_out += " office:date-value=\"";
    appendDigits(m_out, year, 4);
    m_out += '-';
    appendDigits(m_out, month, 2);
    m_out += "-01\"/>";
}

// Each byte at most eight: U+FFFD's three, or "&amp;" and "&#13;", or a space
// of a run as part of "<text:s text:c="N"/>"; the cell around it.
std::uint64_t odsTextBound(std::size_t bytes) {
    return 128 + 9 * std::uint64_t(std::min(bytes, kCellCharacters));
}

void appendContentHead(std::string& out, bool withAmounts) {
    out += kXmlDeclaration;
    out += "<office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
           "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
           "office:version=\"1.2\"><office:automatic-styles>"
           // Text columns wide enough for a date and time; the comment wider.
           "<style:style style:name=\"co1\" style:family=\"table-column\">"
           "<style:table-column-properties style:column-width=\"2.0138in\"/></style:style>"
           "<style:style style:name=\"co2\" style:family=\"table-column\">"
           "<style:table-column-properties style:column-width=\"5.9028in\"/></style:style>"
           // TT.MM.JJJJ, TT.MM.JJJJ HH:MM:SS, [HH]:MM:SS, 0,00 and MM.JJJJ.
           "<number:date-style style:name=\"N1\"><number:day number:style=\"long\"/>"
           "<number:text>.</number:text><number:month number:style=\"long\"/>"
           "<number:text>.</number:text><number:year number:style=\"long\"/>"
           "</number:date-style>"
           "<number:date-style style:name=\"N2\"><number:day number:style=\"long\"/>"
           "<number:text>.</number:text><number:month number:style=\"long\"/>"
           "<number:text>.</number:text><number:year number:style=\"long\"/>"
           "<number:text> </number:text><number:hours number:style=\"long\"/>"
           "<number:text>:</number:text><number:minutes number:style=\"long\"/>"
           "<number:text>:</number:text><number:seconds number:style=\"long\"/>"
           "</number:date-style>"
           "<number:time-style style:name=\"N3\" number:truncate-on-overflow=\"false\">"
           "<number:hours number:style=\"long\"/><number:text>:</number:text>"
           "<number:minutes number:style=\"long\"/><number:text>:</number:text>"
           "<number:seconds number:style=\"long\"/></number:time-style>"
           "<number:number-style style:name=\"N4\"><number:number number:decimal-places=\"2\" "
           "number:min-decimal-places=\"2\" number:min-integer-digits=\"1\"/>"
           "</number:number-style>"
           "<number:date-style style:name=\"N5\"><number:month number:style=\"long\"/>"
           "<number:text>.</number:text><number:year number:style=\"long\"/>"
           "</number:date-style>";
    if (withAmounts) // 1.234,56 €
        out += "<number:currency-style style:name=\"N6\"><number:number "
               "number:decimal-places=\"2\" number:min-decimal-places=\"2\" "
               "number:min-integer-digits=\"1\" number:grouping=\"true\"/>"
               "<number:text> </number:text><number:currency-symbol number:language=\"de\" "
               "number:country=\"DE\">\xE2\x82\xAC</number:currency-symbol>"
               "</number:currency-style>";
    out += // Every table printed on the page of styles.xml.
        "<style:style style:name=\"ta1\" style:family=\"table\" "
        "style:master-page-name=\"Default\"><style:table-properties table:display=\"true\"/>"
        "</style:style>"
        "<style:style style:name=\"ce1\" style:family=\"table-cell\">"
        "<style:text-properties fo:font-weight=\"bold\"/></style:style>";
    for (int style = 1; style <= (withAmounts ? 6 : 5); ++style) {
        out += "<style:style style:name=\"ce";
        out += static_cast<char>('1' + style);
        out += "\" style:family=\"table-cell\" style:data-style-name=\"N";
        out += static_cast<char>('0' + style);
        out += "\"/>";
    }
    out += "</office:automatic-styles><office:body><office:spreadsheet>";
}

void appendTableHead(std::string& out, std::string_view name,
                     const std::vector<ColumnHead>& columns) {
    out += "<table:table table:name=\"";
    out += name;
    out += "\" table:style-name=\"ta1\">";
    // Each run of columns of one width as one element.
    for (std::size_t first = 0; first < columns.size();) {
        std::size_t end = first + 1;
        while (end < columns.size() && columns[end].wide == columns[first].wide)
            ++end;
        out += columns[first].wide ? "<table:table-column table:style-name=\"co2\""
                                   : "<table:table-column table:style-name=\"co1\"";
        if (end - first > 1) {
            out += " table:number-columns-repeated=\"";
            appendDigits(out, static_cast<std::int64_t>(end - first), 1);
            out += '"';
        }
        out += "/>";
        first = end;
    }
    // The header row repeats on every printed page; settings.xml keeps it in
    // view on screen.
    out += "<table:table-header-rows>";
    OdsRowWriter row(out);
    for (const ColumnHead& column : columns)
        row.ownText(column.header, OdsStyle::Header);
    row.finish();
    out += "</table:table-header-rows>";
}

void appendTableTail(std::string& out) { out += "</table:table>"; }

void appendContentTail(std::string& out, std::span<const OdsTable> tables) {
    // Each table's filter over its header and rows; Calc shows the filter
    // buttons of a sheet's own (anonymous) range. A table without rows to
    // filter has none: Gnumeric fails two assertions on a filter over the
    // header alone.
    out += "<table:database-ranges>";
    for (std::size_t table = 0; table < tables.size(); ++table) {
        const OdsTable& described = tables[table];
        if (described.rows == 0)
            continue;
        out += "<table:database-range table:name=\"__Anonymous_Sheet_DB__";
        appendDigits(out, static_cast<std::int64_t>(table), 1);
        out += "\" table:target-range-address=\"'";
        out += described.name;
        out += "'.A1:'";
        out += described.name;
        out += "'.";
        out += static_cast<char>('A' + described.columns - 1);
        appendDigits(out, static_cast<std::int64_t>(described.rows + 1), 1);
        out += "\" table:display-filter-buttons=\"true\"/>";
    }
    out += "</table:database-ranges></office:spreadsheet></office:body></office:document-content>";
}

} // namespace kvconv
