/*
 * Turns the projects and entries of a store into XML, CSV or JSON text in UTF-8. Store texts are
 * taken byte by byte as Windows-1252: a ByteTranslation holds the finished output for each byte
 * value, and each kind of target text has its own table with its escapes, built at first use and
 * then only read. The formats append to the string they are given and keep no position of their
 * own; project and index arrive as arguments. The pieces fit together only in the order head,
 * items within their project's start and end, tail. Times and fixed parts of an entry are first
 * put together in stack buffers whose sizes are worked out by hand.
 */
#include "StandardFormats.h"

#include "Timestamp.h"

#include <charconv>
#include <cstring>

namespace kvconv {

namespace {

// The code points of the bytes 0x80 to 0x9F in Windows-1252; the five it
// leaves undefined keep their own number.
constexpr std::array<std::uint16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only 0x80 to 0x9F need the table; from 0xA0 on, Windows-1252 and Unicode have the same numbers.
// So 0x80 becomes 0x20AC, while 0xE9 stays 0xE9.
std::uint16_t codePointOf(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
}

// Three bytes are enough for any 16-bit code point, so `out` needs room for three. 0xE9 gives C3
// A9, and 0x20AC gives E2 82 AC.
std::size_t putUtf8(char* out, std::uint16_t codePoint) {
    if (codePoint < 0x80) {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 3;
}

// U+FFFD, for the characters XML 1.0 does not allow.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool isForbiddenInXml(unsigned char byte) {
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

// Only the replacements are set as counted, because they lose the original character; the escapes
// can be read back and are not counted.
ByteTranslation xmlTranslation(bool inAttribute) {
    ByteTranslation translation;
    for (unsigned byte = 0; byte < 0x20; ++byte)
        if (isForbiddenInXml(static_cast<unsigned char>(byte)))
            translation.set(static_cast<unsigned char>(byte), kReplacement, true);
    translation.set('&', "&amp;");
    translation.set('<', "&lt;");
    // Escaping this one also keeps "]]>" out of element text, where XML does not allow it.
    translation.set('>', "&gt;");
    translation.set('"', "&quot;");
    // A parser turns a raw CR into LF, and tab and LF in an attribute into spaces.
    translation.set('\r', "&#13;");
    if (inAttribute) {
        translation.set('\t', "&#9;");
        translation.set('\n', "&#10;");
    }
    return translation;
}

const ByteTranslation& xmlAttributeText() {
    static const ByteTranslation translation = xmlTranslation(true);
    return translation;
}

const ByteTranslation& xmlElementText() {
    static const ByteTranslation translation = xmlTranslation(false);
    return translation;
}

// Every text field is written between quotes, so separators and line breaks can stay as they are
// and only the quote itself has to be doubled.
const ByteTranslation& csvFieldText() {
    static const ByteTranslation translation = [] {
        ByteTranslation built;
        built.set('"', "\"\"");
        return built;
    }();
    return translation;
}

const ByteTranslation& jsonStringText() {
    static const ByteTranslation translation = [] {
        ByteTranslation built;
        constexpr std::string_view kHex = "0123456789abcdef";
        for (unsigned byte = 0; byte < 0x20; ++byte) {
            const char text[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]};
            built.set(static_cast<unsigned char>(byte), {text, sizeof text});
        }
        built.set('"', "\\\"");
        built.set('\\', "\\\\");
        built.set('\n', "\\n");
        built.set('\r', "\\r");
        built.set('\t', "\\t");
        return built;
    }();
    return translation;
}

char* put(char* out, std::string_view bytes) {
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

// The timestamp text of `value` as "YYYY-MM-DD hh:mm:ss" with `between` in
// place of the space; `out` holds kMaxTimestampLength + 5 bytes.
std::size_t putDateTime(char* out, double value, char between, std::int64_t& instant) {
    char digits[kMaxTimestampLength];
    const std::size_t length = formatTimestampTo(value, digits, instant);
    // The last ten digits are month, day, hour, minute and second, two each; whatever stands
    // before them is the year. 20240131093000 has 14 digits, so the year takes 4 and the result is
    // 2024-01-31 09:30:00.
    const std::size_t yearLength = length - 10;
    char* cursor = put(out, {digits, yearLength});
    const char* rest = digits + yearLength;
    const char separators[5] = {'-', '-', between, ':', ':'};
    for (std::size_t field = 0; field < 5; ++field) {
        *cursor++ = separators[field];
        cursor = put(cursor, {rest + 2 * field, 2});
    }
    return static_cast<std::size_t>(cursor - out);
}

constexpr std::size_t kDateTimeLength = kMaxTimestampLength + 5;

void appendNumber(std::string& out, std::uint64_t number) {
    // The largest 64-bit number has 20 digits, so the conversion always fits and its error code
    // needs no check.
    char digits[20];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

} // namespace

// Every byte starts out with its UTF-8 form, so a table only has to set its exceptions. ASCII
// bytes are plain, which lets append copy them in runs.
ByteTranslation::ByteTranslation() {
    for (unsigned byte = 0; byte < 256; ++byte) {
        m_plain[byte] = byte < 0x80;
        m_length[byte] = static_cast<std::uint8_t>(
            putUtf8(m_text[byte].data(), codePointOf(static_cast<unsigned char>(byte))));
    }
}

// Clearing the plain mark is what makes append use the new text. A later call for the same byte
// replaces the earlier one, its counting included. The text has to fit the byte's slot in m_text,
// as the length is not checked.
void ByteTranslation::set(unsigned char byte, std::string_view text, bool counted) {
    m_plain[byte] = false;
    m_counted[byte] = counted;
    m_length[byte] = static_cast<std::uint8_t>(text.size());
    std::memcpy(m_text[byte].data(), text.data(), text.size());
}

// Copies runs of plain bytes whole and puts the table's text between them. For a"b with the CSV
// table, the quote at index 1 first sends out the run "a", then two quotes; the run starts again
// at 2 and "b" follows after the loop. Returns how many counted bytes were met.
std::uint64_t ByteTranslation::append(std::string& out, std::string_view text) const {
    std::uint64_t counted = 0;
    std::size_t runStart = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (m_plain[byte])
            continue;
        out.append(text.data() + runStart, index - runStart);
        out.append(m_text[byte].data(), m_length[byte]);
        counted += m_counted[byte] ? 1 : 0;
        runStart = index + 1;
    }
    out.append(text.data() + runStart, text.size() - runStart);
    return counted;
}

// Returns 0 for no default: when the number is 0, negative or past the list. The sign is tested
// before the cast, which would make a negative number huge.
std::size_t documentDefaultProject(const Store& store) {
    return store.defaultProject > 0 &&
                   static_cast<std::size_t>(store.defaultProject) <= store.projects.size()
               ? static_cast<std::size_t>(store.defaultProject)
               : 0;
}

// --- XML ---

void XmlFormat::head(std::string& out, std::uint64_t&) const {
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kvx version=\"1.0\">\r\n<data>\r\n");
}

void XmlFormat::projectStart(std::string& out, std::size_t project, std::uint64_t& replaced) const {
    out.append("<project caption=\"");
    // Project numbers start at 1 and the vector at 0, so `project` must lie between 1 and the
    // number of projects.
    replaced += xmlAttributeText().append(out, m_store.projects[project - 1].caption);
    out.append(project == documentDefaultProject(m_store) ? "\" default=\"1\">\r\n" : "\">\r\n");
}

void XmlFormat::item(std::string& out, const Entry& entry, std::size_t, std::size_t,
                     std::uint64_t& replaced) const {
    char head[64 + 2 * kMaxTimestampLength];
    // formatTimestampTo also reports the instant, which XML has no use for, so both calls share
    // one variable.
    std::int64_t instant = 0;
    char* cursor = put(head, "<item starttime=\"");
    cursor += formatTimestampTo(entry.startTime, cursor, instant);
    cursor = put(cursor, "\" endtime=\"");
    cursor += formatTimestampTo(entry.endTime, cursor, instant);
    cursor = put(cursor, "\">\r\n");
    out.append(head, static_cast<std::size_t>(cursor - head));
    if (entry.comment.empty()) {
        out.append("<comment/>\r\n</item>\r\n");
        return;
    }
    out.append("<comment>");
    replaced += xmlElementText().append(out, entry.comment);
    out.append("</comment>\r\n</item>\r\n");
}

void XmlFormat::projectEnd(std::string& out) const { out.append("</project>\r\n"); }

void XmlFormat::tail(std::string& out) const { out.append("</data>\r\n</kvx>\r\n"); }

// --- CSV ---

CsvFormat::CsvFormat(const Store& store, char separator)
    : m_separator(separator), m_decimalPoint(separator == ';' ? ',' : '.') {
    // The project columns are the same in each row of a project, so they are built once here and
    // item only copies them. With ';' as separator, a default project 2 named Bau gives 2;"Bau";1;
    // and slot 0, for entries of project 0, gives 0;"";0; with an empty caption.
    const std::size_t defaultProject = documentDefaultProject(store);
    m_projectFields.resize(store.projects.size() + 1);
    for (std::size_t project = 0; project <= store.projects.size(); ++project) {
        std::string& fields = m_projectFields[project];
        appendNumber(fields, project);
        fields += m_separator;
        fields += '"';
        if (project > 0)
            csvFieldText().append(fields, store.projects[project - 1].caption);
        fields += '"';
        fields += m_separator;
        // Without the test for 0, project 0 would be marked as the default in a store that has
        // none, since that is also reported as 0.
        fields += project > 0 && project == defaultProject ? '1' : '0';
        fields += m_separator;
    }
}

void CsvFormat::head(std::string& out, std::uint64_t&) const {
    // The longest name has 15 characters and fills its 16 bytes with the closing NUL.
    const char fields[][16] = {"Projektnummer", "Projekt", "Standardprojekt", "Beginn",
                               "Ende",          "Stunden", "Kommentar"};
    // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding.
    out.append("\xEF\xBB\xBF");
    for (std::size_t field = 0; field < std::size(fields); ++field) {
        if (field > 0)
            out += m_separator;
        out.append(fields[field]);
    }
    out.append("\r\n");
}

void CsvFormat::item(std::string& out, const Entry& entry, std::size_t project, std::size_t,
                     std::uint64_t&) const {
    out.append(m_projectFields[project]);
    char times[2 * kDateTimeLength + 32];
    std::int64_t start = 0;
    std::int64_t end = 0;
    char* cursor = times;
    cursor += putDateTime(cursor, entry.startTime, ' ', start);
    *cursor++ = m_separator;
    cursor += putDateTime(cursor, entry.endTime, ' ', end);
    *cursor++ = m_separator;
    // Hours from the instants the texts show, to two decimals, halves away from zero.
    const std::int64_t span = end - start;
    // Negating in unsigned arithmetic is defined even for the lowest 64-bit value, where -span
    // would overflow.
    const std::uint64_t magnitude =
        span < 0 ? 0 - static_cast<std::uint64_t>(span) : static_cast<std::uint64_t>(span);
    // The instants count milliseconds, and a hundredth of an hour is 36000 of them; adding half of
    // that rounds. 90 minutes are 5400000, which gives 150 and is written as 1,50 or 1.50.
    const std::uint64_t hundredths = (magnitude + 18000) / 36000;
    // The sign depends on the rounded value too, so that a span of -17999 is written as zero
    // without a minus.
    if (span < 0 && hundredths != 0)
        *cursor++ = '-';
    out.append(times, static_cast<std::size_t>(cursor - times));
    appendNumber(out, hundredths / 100);
    out += m_decimalPoint;
    // Both decimals are written one by one to keep leading zeros: 105 hundredths give 1, then 0
    // and 5.
    out += static_cast<char>('0' + hundredths / 10 % 10);
    out += static_cast<char>('0' + hundredths % 10);
    out += m_separator;
    out += '"';
    csvFieldText().append(out, entry.comment);
    out.append("\"\r\n");
}

// --- JSON ---

void JsonFormat::head(std::string& out, std::uint64_t&) const {
    out.append("{\"defaultProject\":");
    const std::size_t defaultProject = documentDefaultProject(m_store);
    if (defaultProject == 0)
        out.append("null");
    else
        appendNumber(out, defaultProject);
    out.append(",\"projects\":[");
    for (std::size_t project = 1; project <= m_store.projects.size(); ++project) {
        out.append(project == 1 ? "\n{\"number\":" : ",\n{\"number\":");
        appendNumber(out, project);
        out.append(",\"caption\":\"");
        jsonStringText().append(out, m_store.projects[project - 1].caption);
        out.append("\"}");
    }
    out.append("\n],\"entries\":[\n");
}

// The project number is written as passed in. As only index 0 goes without a comma, the index has
// to count through all projects of the document.
void JsonFormat::item(std::string& out, const Entry& entry, std::size_t project, std::size_t index,
                      std::uint64_t&) const {
    // Everything up to the comment is put together on the stack and appended at once.
    char head[64 + 20 + 2 * kDateTimeLength];
    char* cursor = put(head, index > 0 ? ",\n{\"project\":" : "{\"project\":");
    cursor = std::to_chars(cursor, head + sizeof head, project).ptr;
    std::int64_t instant = 0;
    cursor = put(cursor, ",\"start\":\"");
    cursor += putDateTime(cursor, entry.startTime, 'T', instant);
    cursor = put(cursor, "\",\"end\":\"");
    cursor += putDateTime(cursor, entry.endTime, 'T', instant);
    cursor = put(cursor, "\",\"comment\":\"");
    out.append(head, static_cast<std::size_t>(cursor - head));
    jsonStringText().append(out, entry.comment);
    out.append("\"}");
}

// Closes the entries array and the object that head has opened.
void JsonFormat::tail(std::string& out) const { out.append("\n]}\n"); }

} // namespace kvconv
