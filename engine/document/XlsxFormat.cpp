// The workbook for spreadsheets: a sheet "Einträge" with one row per entry in
// document order (continued on "Einträge 2" and so on past the rows one sheet
// holds) and a sheet "Summen" with each project's entries, time and hours per
// month. Dates, times and durations are number cells with their display
// formats; every text is a text cell, never a formula.
//
// The workbook is a zip archive of XML parts, written straight to the sink as
// every format is. The sheets' rows are formatted and deflated in pieces on
// all processors and handed on in order, as the other formats' pieces are.
#include "AllocationFailure.h"
#include "EntryGroups.h"
#include "Parallel.h"
#include "StandardText.h"
#include "ZipArchive.h"
#include "kvconv/DocumentFormats.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kvconv {

namespace {

// Rows of a sheet below its header row.
constexpr std::size_t kRowsPerSheet = 1048575;
// The most characters a cell holds.
constexpr std::size_t kCellCharacters = 32767;
constexpr std::int64_t kSecondsPerDay = 86400;
// Day number of 30 December 1899, the day a spreadsheet's date numbers count from.
constexpr std::int64_t kDayOfDateZero = 693594;
// Spreadsheets count 1900 as a leap year: their date numbers agree with the
// calendar only from 1 March 1900 on, number 61.
constexpr std::int64_t kFirstTrueDateNumber = 61;

// Cell formats, by their place in the styles part.
enum Style { Plain = 0, Header = 1, Date = 2, DateTime = 3, Duration = 4, Hours = 5, Month = 6 };

constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainSpace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelationSpace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Markup escaped; a CR as a character reference, which XML readers would
// otherwise turn into a LF.
void escapeMarkup(ByteTranslation& translation) {
    translation.set('\r', "&#13;");
    translation.set('&', "&amp;");
    translation.set('<', "&lt;");
    translation.set('>', "&gt;");
}

// A store text (Windows-1252) as a cell's XML text: UTF-8, control characters
// replaced, markup escaped.
const ByteTranslation& cellXml() {
    static const ByteTranslation translation = [] {
        ByteTranslation built;
        replaceControlCharacters(built);
        escapeMarkup(built);
        return built;
    }();
    return translation;
}

// The same for a text that is already UTF-8 and has no control characters.
const ByteTranslation& utf8Xml() {
    static const ByteTranslation translation = [] {
        ByteTranslation built;
        for (unsigned byte = 0x80; byte < 0x100; ++byte) {
            const char same = static_cast<char>(byte);
            built.set(static_cast<unsigned char>(byte), std::string_view(&same, 1));
        }
        escapeMarkup(built);
        return built;
    }();
    return translation;
}

// A store text as UTF-8 with control characters replaced, before its cut.
const ByteTranslation& cellUtf8() {
    static const ByteTranslation translation = [] {
        ByteTranslation built;
        replaceControlCharacters(built);
        return built;
    }();
    return translation;
}

bool isHexDigit(char character) {
    return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f') ||
           (character >= 'A' && character <= 'F');
}

bool isSpace(char character) {
    return character == ' ' || character == '\t' || character == '\n' || character == '\r';
}

// What one text cost: characters replaced, and whether it was cut.
struct TextCounts {
    std::uint64_t replaced = 0;
    std::uint64_t cut = 0;
};

// Appends the <is> element of an inline text cell holding `bytes`. A text
// that "_xHHHH_" could be read in gets its "_" escaped (a workbook reads the
// pattern as an escaped character), and a text is cut to what a cell holds.
void appendCellText(std::string& out, std::string_view bytes, TextCounts& counts) {
    // Each byte of the store's text is one character: a short text without
    // "_x" needs neither escape nor cut.
    if (bytes.size() <= kCellCharacters && bytes.find("_x") == std::string_view::npos) {
        out += isSpace(bytes.front()) || isSpace(bytes.back()) ? "<is><t xml:space=\"preserve\">"
                                                               : "<is><t>";
        counts.replaced += cellXml().append(out, bytes);
        out += "</t></is>";
        return;
    }
    std::string text;
    counts.replaced += cellUtf8().append(text, bytes.substr(0, kCellCharacters));
    bool cut = bytes.size() > kCellCharacters;
    if (text.find("_x") != std::string::npos) {
        std::string escaped;
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (text[at] == '_' && at + 6 < text.size() && text[at + 1] == 'x' &&
                isHexDigit(text[at + 2]) && isHexDigit(text[at + 3]) && isHexDigit(text[at + 4]) &&
                isHexDigit(text[at + 5]) && text[at + 6] == '_')
                escaped += "_x005F";
            escaped += text[at];
        }
        text = std::move(escaped);
    }
    // Characters are the UTF-8 bytes that do not continue one.
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            continue;
        if (++characters > kCellCharacters) {
            text.resize(at);
            cut = true;
            break;
        }
    }
    out += isSpace(text.front()) || isSpace(text.back()) ? "<is><t xml:space=\"preserve\">"
                                                         : "<is><t>";
    utf8Xml().append(out, text);
    out += "</t></is>";
    counts.cut += cut ? 1 : 0;
}

// The most bytes appendCellText writes for a text of `bytes` bytes (each
// byte at most five, "&amp;", and the escape of "_x" less than that).
std::uint64_t cellTextBound(std::size_t bytes) {
    return 64 + 6 * std::uint64_t(std::min(bytes, kCellCharacters));
}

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
        // A cell right after the one before it needs no reference: readers
        // count it on. One after a gap names its place.
        // Measured: a reference on every cell: 4.4 s of CPU for a million rows, not 3.6 s.
        if (column == m_nextColumn) {
            m_out += "<c";
        } else {
            m_out += "<c r=\"";
            m_out += column;
            m_out.append(m_row, m_rowLength);
            m_out += '"';
        }
        m_nextColumn = static_cast<char>(column + 1);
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
    char m_nextColumn = 'A';
};

std::int64_t dayOf(const ShownTime& time) { return time.second / kSecondsPerDay - kDayOfDateZero; }

// A date before 1 March 1900 has no date number of its own: its text is written.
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
    row.real(static_cast<char>(column + 1), static_cast<double>(seconds) / 3600.0, Hours);
}

// The number `length` digits of the time's text from `at` give.
std::int64_t fieldOf(const ShownTime& time, std::size_t at, std::size_t length) {
    std::int64_t value = 0;
    for (std::size_t index = at; index < at + length; ++index)
        value = value * 10 + (time.digits[index] - '0');
    return value;
}

std::int64_t monthOf(const ShownTime& time) {
    return fieldOf(time, 0, 4) * 12 + fieldOf(time, 4, 2) - 1;
}

// The date number of the first day of the time's month.
std::int64_t firstDayOfMonth(const ShownTime& time) {
    return dayOf(time) - (fieldOf(time, 6, 2) - 1);
}

// One month of one project on the sheet "Summen", in document order: the
// listed projects by number, then those of no listed project.
struct MonthKey {
    bool unlisted = false;
    std::int64_t project = 0;
    std::int64_t month = 0; // year x 12 + month - 1; -1 for entries without a date
    bool operator==(const MonthKey&) const = default;
    bool operator<(const MonthKey& other) const {
        if (unlisted != other.unlisted)
            return !unlisted;
        return project != other.project ? project < other.project : month < other.month;
    }
};
struct MonthKeyHash {
    std::size_t operator()(const MonthKey& key) const {
        const auto mixed = static_cast<std::uint64_t>(key.project) * 0x9E3779B97F4A7C15ULL ^
                           static_cast<std::uint64_t>(key.month) * 0xC2B2AE3D27D4EB4FULL ^
                           (key.unlisted ? 1U : 0U);
        return static_cast<std::size_t>(mixed ^ (mixed >> 29));
    }
};
struct MonthSum {
    std::uint64_t entries = 0;
    std::int64_t seconds = 0;
    std::int64_t firstDay = 0; // date number of the month's first day, for a month with a date
};
using MonthSums = std::unordered_map<MonthKey, MonthSum, MonthKeyHash>;

// A run of rows of one sheet, formatted and deflated as one part of its member.
struct SheetPiece {
    std::size_t sheet = 0;
    std::size_t begin = 0; // rows below the header, counted from 0 within the sheet
    std::size_t end = 0;
    bool first = false;
    bool last = false;
};

// Pieces of about this many bytes of XML keep every processor busy and
// bound what a thread holds.
constexpr std::uint64_t kPieceBytes = std::uint64_t(1) << 20;
// A member that may grow past this is written with 64-bit sizes (older
// spreadsheet programs warn about those, so only where needed).
constexpr std::uint64_t kWideMember = std::uint64_t(3) << 30;

// Cuts rows 0 .. rows - 1 of sheet `sheet` by the bound of their bytes;
// returns whether the sheet may pass 4 GiB.
template <typename RowBound>
bool cutSheet(std::size_t sheet, std::size_t rows, const RowBound& rowBound,
              std::vector<SheetPiece>& pieces) {
    constexpr std::uint64_t kHeadBytes = 2048;
    std::uint64_t total = kHeadBytes;
    std::uint64_t bytes = kHeadBytes;
    SheetPiece piece{sheet, 0, 0, true, false};
    for (std::size_t row = 0; row < rows; ++row) {
        const std::uint64_t bound = rowBound(row);
        total += bound;
        if (bytes + bound > kPieceBytes && row > piece.begin) {
            piece.end = row;
            allocationPoint();
            pieces.push_back(piece);
            piece = SheetPiece{sheet, row, row, false, false};
            bytes = 0;
        }
        bytes += bound;
    }
    piece.end = rows;
    piece.last = true;
    allocationPoint();
    pieces.push_back(piece);
    return total > kWideMember;
}

std::string sheetName(std::size_t entrySheet) {
    return entrySheet == 0 ? "Eintr\xC3\xA4ge"
                           : "Eintr\xC3\xA4ge " + std::to_string(entrySheet + 1);
}

std::string sheetPath(std::size_t sheet) {
    return "xl/worksheets/sheet" + std::to_string(sheet + 1) + ".xml";
}

// The sheet's beginning up to its first data row: size, frozen header row,
// column widths and the header.
void appendSheetHead(std::string& out, std::size_t rows, char lastColumn, bool selected,
                     std::initializer_list<std::string_view> header) {
    out += kXmlDeclaration;
    out += "<worksheet xmlns=\"";
    out += kMainSpace;
    out += "\" xmlns:r=\"";
    out += kRelationSpace;
    out += "\"><dimension ref=\"A1:";
    out += lastColumn;
    out += std::to_string(rows + 1);
    out += "\"/><sheetViews><sheetView ";
    if (selected)
        out += "tabSelected=\"1\" ";
    out += "workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
           "state=\"frozen\"/><selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/>"
           "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/><cols>";
    // Text columns wide enough for a date and time; the comment wider.
    const std::size_t columns = header.size();
    out += "<col min=\"1\" max=\"" + std::to_string(std::min<std::size_t>(columns, 7)) +
           "\" width=\"20.7109375\" customWidth=\"1\"/>";
    if (columns > 7)
        out += "<col min=\"8\" max=\"8\" width=\"60.7109375\" customWidth=\"1\"/>";
    out += "</cols><sheetData>";
    RowWriter row(out, 1);
    char column = 'A';
    for (std::string_view name : header)
        row.ownText(column++, name, Header);
    row.finish();
}

void appendSheetTail(std::string& out, std::size_t rows, char lastColumn) {
    out += "</sheetData><autoFilter ref=\"A1:";
    out += lastColumn;
    out += std::to_string(rows + 1);
    out += "\"/><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
           "header=\"0.3\" footer=\"0.3\"/></worksheet>";
}

constexpr char kEntriesLastColumn = 'H';
constexpr char kSumsLastColumn = 'F';

// Writes the pieces in order: each is formatted by format(piece, out, local)
// and deflated on whichever thread takes it, and handed to the archive in
// its turn; the sink is then told of the entries done(piece) says are
// delivered. Every thread keeps its own `Local`; they are returned.
template <typename Local, typename Format, typename EntriesDone>
std::vector<Local> writeSheetPieces(ZipArchive& archive, DocumentSink& sink,
                                    const std::vector<SheetPiece>& pieces,
                                    const std::vector<bool>& wideSheets, const Format& format,
                                    const EntriesDone& done) {
    // Measured: on one thread a workbook of a million entries takes 4.1 s instead of 3.3 s.
    constexpr std::size_t kPiecesPerThread = 4;
    const std::size_t threads = threadsFor(pieces.size(), kPiecesPerThread);
    std::vector<Local> locals(threads);
    std::atomic<std::size_t> nextPiece{0};
    OrderedTurns turns;
    parallelFor(threads, [&](std::size_t thread) {
        try {
            Local& local = locals[thread];
            PartDeflater deflater;
            std::string out;
            DeflatedPart part;
            for (;;) {
                const std::size_t index = nextPiece.fetch_add(1);
                if (index >= pieces.size())
                    break;
                const SheetPiece& piece = pieces[index];
                out.clear();
                allocationPoint();
                format(piece, out, local);
                deflater.deflate(out, piece.last, part);
                if (!turns.waitFor(index))
                    return;
                if (piece.first)
                    archive.beginMember(sheetPath(piece.sheet), wideSheets[piece.sheet]);
                archive.append(part);
                if (piece.last)
                    archive.endMember();
                sink.entriesDelivered(done(piece));
                turns.pass(index);
            }
        } catch (...) {
            turns.abandon();
            throw;
        }
    });
    return locals;
}

class WorkbookWriter {
public:
    WorkbookWriter(const Store& store, const EntryGroups& groups)
        : m_store(store), m_groups(groups) {
        m_captionBounds.reserve(store.projects.size() + 1);
        m_captionBounds.push_back(0);
        for (const Project& project : store.projects)
            m_captionBounds.push_back(cellTextBound(project.caption.size()));
    }

    DocumentCounts write(DocumentSink& sink) {
        ZipArchive archive(sink);
        const std::size_t entries = m_groups.size();
        const std::size_t entrySheets =
            entries == 0 ? 1 : (entries + kRowsPerSheet - 1) / kRowsPerSheet;
        writePackageParts(archive, entrySheets);

        // The entries' sheets.
        std::vector<SheetPiece> pieces;
        std::vector<bool> wideSheets;
        for (std::size_t sheet = 0; sheet < entrySheets; ++sheet) {
            const std::size_t first = sheet * kRowsPerSheet;
            const std::size_t rows = std::min(kRowsPerSheet, entries - first);
            wideSheets.push_back(cutSheet(
                sheet, rows,
                [&](std::size_t row) {
                    const Entry& entry = m_groups.entry(first + row);
                    return 512 + captionBound(entry.project) + cellTextBound(entry.comment.size());
                },
                pieces));
        }
        struct EntryLocal {
            MonthSums months;
            TextCounts texts;
        };
        std::vector<EntryLocal> entryLocals = writeSheetPieces<EntryLocal>(
            archive, sink, pieces, wideSheets,
            [&](const SheetPiece& piece, std::string& out, EntryLocal& local) {
                formatEntryPiece(piece, out, local.months, local.texts);
            },
            [](const SheetPiece& piece) { return piece.sheet * kRowsPerSheet + piece.end; });

        // Their sums per project and month, in document order: each thread's
        // sums are let go as soon as they are taken over.
        std::vector<std::pair<MonthKey, MonthSum>> months;
        for (EntryLocal& local : entryLocals) {
            m_counts.replacedCharacters += local.texts.replaced;
            m_counts.textsCut += local.texts.cut;
            allocationPoint();
            months.insert(months.end(), local.months.begin(), local.months.end());
            local.months = MonthSums();
        }
        std::sort(months.begin(), months.end(),
                  [](const auto& one, const auto& other) { return one.first < other.first; });
        std::size_t kept = 0;
        for (std::size_t at = 0; at < months.size(); ++at) {
            if (kept > 0 && months[kept - 1].first == months[at].first) {
                months[kept - 1].second.entries += months[at].second.entries;
                months[kept - 1].second.seconds += months[at].second.seconds;
            } else {
                months[kept++] = months[at];
            }
        }
        months.resize(kept);

        pieces.clear();
        const std::size_t sumsSheet = entrySheets;
        wideSheets.push_back(cutSheet(
            sumsSheet, months.size(),
            [&](std::size_t row) { return 512 + captionBound(months[row].first.project); },
            pieces));
        const std::vector<TextCounts> sumLocals = writeSheetPieces<TextCounts>(
            archive, sink, pieces, wideSheets,
            [&](const SheetPiece& piece, std::string& out, TextCounts& local) {
                formatSumsPiece(piece, months, out, local);
            },
            [entries](const SheetPiece&) { return entries; });
        for (const TextCounts& local : sumLocals) {
            m_counts.replacedCharacters += local.replaced;
            m_counts.textsCut += local.cut;
        }
        writeWorkbookParts(archive, entrySheets, months.size());
        archive.finish();

        m_counts.entriesWritten = entries;
        m_counts.entriesFilteredOut = m_groups.filteredOut();
        m_counts.entriesOfNoListedProject = m_groups.ofNoListedProject();
        m_counts.timesWithoutDate = m_groups.timesWithoutDate();
        return m_counts;
    }

private:
    std::uint64_t captionBound(std::int64_t project) const {
        if (project < 1 || static_cast<std::size_t>(project) > m_store.projectCount())
            return 0;
        return static_cast<std::size_t>(project) < m_captionBounds.size()
                   ? m_captionBounds[static_cast<std::size_t>(project)]
                   : cellTextBound(sizeof(CaptionRoom));
    }

    void writeCaption(RowWriter& row, std::int64_t project, TextCounts& counts) const {
        if (project < 1 || static_cast<std::size_t>(project) > m_store.projectCount())
            return;
        CaptionRoom room;
        row.storeText('B', m_store.projectCaption(static_cast<std::size_t>(project), room), counts);
    }

    void formatEntryPiece(const SheetPiece& piece, std::string& out, MonthSums& months,
                          TextCounts& texts) const {
        const std::size_t first = piece.sheet * kRowsPerSheet;
        const std::size_t rows = std::min(kRowsPerSheet, m_groups.size() - first);
        if (piece.first)
            appendSheetHead(out, rows, kEntriesLastColumn, piece.sheet == 0,
                            {"Projektnummer", "Projekt", "Datum", "Beginn", "Ende", "Dauer",
                             "Stunden", "Kommentar"});
        for (std::size_t at = piece.begin; at < piece.end; ++at) {
            const Entry& entry = m_groups.entry(first + at);
            const std::int64_t project = entry.project;
            RowWriter row(out, at + 2);
            row.integer('A', project);
            writeCaption(row, project, texts);
            const ShownTime start = showTime(entry.startTime);
            const ShownTime end = showTime(entry.endTime);
            writeDate(row, 'C', start);
            writeDateTime(row, 'D', start);
            writeDateTime(row, 'E', end);
            std::int64_t seconds = 0;
            const bool hasDuration = shownDuration(start, end, seconds);
            if (hasDuration)
                writeDuration(row, 'F', seconds);
            row.storeText('H', entry.comment, texts);
            row.finish();
            const MonthKey key{project < 0 ||
                                   static_cast<std::size_t>(project) > m_groups.projects(),
                               project, start.hasDate ? monthOf(start) : -1};
            MonthSum& sum = months[key];
            if (start.hasDate)
                sum.firstDay = firstDayOfMonth(start);
            ++sum.entries;
            sum.seconds += hasDuration ? seconds : 0;
        }
        if (piece.last)
            appendSheetTail(out, rows, kEntriesLastColumn);
    }

    void formatSumsPiece(const SheetPiece& piece,
                         const std::vector<std::pair<MonthKey, MonthSum>>& months, std::string& out,
                         TextCounts& texts) const {
        if (piece.first)
            appendSheetHead(
                out, months.size(), kSumsLastColumn, false,
                {"Projektnummer", "Projekt", "Monat", "Eintr\xC3\xA4ge", "Dauer", "Stunden"});
        for (std::size_t at = piece.begin; at < piece.end; ++at) {
            const auto& [key, sum] = months[at];
            RowWriter row(out, at + 2);
            row.integer('A', key.project);
            writeCaption(row, key.project, texts);
            if (key.month >= 0) {
                const std::int64_t year = key.month / 12;
                const std::int64_t month = key.month % 12 + 1;
                if (sum.firstDay >= kFirstTrueDateNumber) {
                    row.integer('C', sum.firstDay, Month);
                } else {
                    char text[16];
                    std::snprintf(text, sizeof text, "%02d.%04d", static_cast<int>(month),
                                  static_cast<int>(year));
                    row.ownText('C', text);
                }
            }
            row.integer('D', static_cast<std::int64_t>(sum.entries));
            writeDuration(row, 'E', sum.seconds);
            row.finish();
        }
        if (piece.last)
            appendSheetTail(out, months.size(), kSumsLastColumn);
    }

    void writePackageParts(ZipArchive& archive, std::size_t entrySheets) const {
        const std::size_t sheets = entrySheets + 1;
        std::string types(kXmlDeclaration);
        types += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"rels\" "
                 "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                 "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                 "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
        for (std::size_t sheet = 0; sheet < sheets; ++sheet)
            types += "<Override PartName=\"/" + sheetPath(sheet) +
                     "\" ContentType=\"application/"
                     "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        types += "</Types>";
        archive.addMember("[Content_Types].xml", types);

        std::string packageRelations(kXmlDeclaration);
        packageRelations +=
            "<Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
        archive.addMember("_rels/.rels", packageRelations);
    }

    // The workbook's own parts come last: the filter of "Summen" needs its rows.
    void writeWorkbookParts(ZipArchive& archive, std::size_t entrySheets,
                            std::size_t monthRows) const {
        const std::size_t sheets = entrySheets + 1;
        std::string workbook(kXmlDeclaration);
        workbook += "<workbook xmlns=\"";
        workbook += kMainSpace;
        workbook += "\" xmlns:r=\"";
        workbook += kRelationSpace;
        workbook += "\"><bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>";
        std::string filters;
        std::string relations(kXmlDeclaration);
        relations += "<Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        const std::size_t entries = m_groups.size();
        for (std::size_t sheet = 0; sheet < sheets; ++sheet) {
            const bool isSums = sheet == entrySheets;
            const std::string name = isSums ? "Summen" : sheetName(sheet);
            const std::string id = "rId" + std::to_string(sheet + 1);
            workbook += "<sheet name=\"" + name + "\" sheetId=\"" + std::to_string(sheet + 1) +
                        "\" r:id=\"" + id + "\"/>";
            relations += "<Relationship Id=\"" + id +
                         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                         "relationships/worksheet\" Target=\"worksheets/sheet" +
                         std::to_string(sheet + 1) + ".xml\"/>";
            // The filter's range, as spreadsheets keep it beside the sheet's own
            // (without it Calc shows no filter buttons).
            const std::size_t rows =
                isSums ? monthRows : std::min(kRowsPerSheet, entries - sheet * kRowsPerSheet);
            filters += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" +
                       std::to_string(sheet) + "\" hidden=\"1\">'" + name + "'!$A$1:$" +
                       (isSums ? kSumsLastColumn : kEntriesLastColumn) + "$" +
                       std::to_string(rows + 1) + "</definedName>";
        }
        workbook += "</sheets><definedNames>" + filters + "</definedNames></workbook>";
        relations += "<Relationship Id=\"rId" + std::to_string(sheets + 1) +
                     "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/styles\" Target=\"styles.xml\"/></Relationships>";
        archive.addMember("xl/workbook.xml", workbook);
        archive.addMember("xl/_rels/workbook.xml.rels", relations);

        // The cell formats, in the order of Style.
        std::string styles(kXmlDeclaration);
        styles += "<styleSheet xmlns=\"";
        styles += kMainSpace;
        styles += "\"><numFmts count=\"5\">"
                  "<numFmt numFmtId=\"164\" formatCode=\"dd.mm.yyyy\"/>"
                  "<numFmt numFmtId=\"165\" formatCode=\"dd.mm.yyyy hh:mm:ss\"/>"
                  "<numFmt numFmtId=\"166\" formatCode=\"[h]:mm:ss\"/>"
                  "<numFmt numFmtId=\"167\" formatCode=\"0.00\"/>"
                  "<numFmt numFmtId=\"168\" formatCode=\"mm.yyyy\"/></numFmts>"
                  "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/>"
                  "<family val=\"2\"/></font><font><b/><sz val=\"11\"/>"
                  "<name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
                  "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
                  "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
                  "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/>"
                  "</border></borders>"
                  "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
                  "borderId=\"0\"/></cellStyleXfs><cellXfs count=\"7\">"
                  "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
                  "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                  "applyFont=\"1\"/>";
        for (const int format : {164, 165, 166, 167, 168})
            styles += "<xf numFmtId=\"" + std::to_string(format) +
                      "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                      "applyNumberFormat=\"1\"/>";
        styles += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
                  "builtinId=\"0\"/></cellStyles><dxfs count=\"0\"/>"
                  "<tableStyles count=\"0\"/></styleSheet>";
        archive.addMember("xl/styles.xml", styles);
    }

    const Store& m_store;
    const EntryGroups& m_groups;
    std::vector<std::uint64_t> m_captionBounds;
    DocumentCounts m_counts;
};

} // namespace

DocumentCounts writeXlsxDocument(const Store& store, const EntryGroups& groups,
                                 const DocumentOptions&, DocumentSink& sink) {
    WorkbookWriter writer(store, groups);
    return writer.write(sink);
}

} // namespace kvconv
