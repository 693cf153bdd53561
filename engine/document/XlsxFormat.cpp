// The workbook for spreadsheets: a sheet "Einträge" with one row per entry in
// document order (continued on "Einträge 2" and so on past the rows one sheet
// holds) and a sheet "Summen" with each project's entries, time and hours per
// month. Dates, times and durations are number cells with their display
// formats; every text is a text cell, never a formula.
//
// libxlsxwriter writes a workbook only to a named file: it goes to a private
// file in the temporary folder, which is then handed to the sink like any
// other document, so that the target is replaced as every format's is.
#include "ConversionError.h"
#include "DocumentFormat.h"
#include "EntryGroups.h"
#include "StandardText.h"
#include "TemporaryFiles.h"
#include "UserTexts.h"

#include <xlsxwriter.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kvconv {

namespace {

// Rows of a sheet below its header row.
constexpr std::size_t kRowsPerSheet = LXW_ROW_MAX - 1;
// The most characters a cell holds.
constexpr std::size_t kCellCharacters = 32767;
constexpr std::int64_t kSecondsPerDay = 86400;
// Day number of 30 December 1899, the day a spreadsheet's date numbers count from.
constexpr std::int64_t kDayOfDateZero = 693594;
// Spreadsheets count 1900 as a leap year: their date numbers agree with the
// calendar only from 1 March 1900 on, number 61.
constexpr std::int64_t kFirstTrueDateNumber = 61;

const ByteTranslation& cellText() {
    static const ByteTranslation translation = [] {
        ByteTranslation built;
        for (unsigned byte = 0; byte < 0x20; ++byte)
            if (byte != '\t' && byte != '\n' && byte != '\r')
                built.set(static_cast<unsigned char>(byte), kReplacementCharacter, true);
        return built;
    }();
    return translation;
}

bool isHexDigit(char character) {
    return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f') ||
           (character >= 'A' && character <= 'F');
}

// A store text as a cell's text: UTF-8, control characters replaced, "_xHHHH_"
// kept as written (a workbook reads it as an escaped character unless its
// "_" is escaped itself), and cut to what a cell holds.
struct CellText {
    std::string text;
    std::uint64_t replaced = 0;
    bool cut = false;
};

void makeCellText(std::string_view bytes, CellText& cell) {
    cell.text.clear();
    cell.replaced = cellText().append(cell.text, bytes);
    cell.cut = false;
    if (cell.text.find("_x") != std::string::npos) {
        std::string escaped;
        const std::string& text = cell.text;
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (text[at] == '_' && at + 6 < text.size() && text[at + 1] == 'x' &&
                isHexDigit(text[at + 2]) && isHexDigit(text[at + 3]) && isHexDigit(text[at + 4]) &&
                isHexDigit(text[at + 5]) && text[at + 6] == '_') {
                escaped += "_x005F_";
                continue;
            }
            escaped += text[at];
        }
        cell.text = std::move(escaped);
    }
    // Characters are the UTF-8 bytes that do not continue one.
    std::size_t characters = 0;
    for (std::size_t at = 0; at < cell.text.size(); ++at) {
        if ((static_cast<unsigned char>(cell.text[at]) & 0xC0) == 0x80)
            continue;
        if (++characters > kCellCharacters) {
            cell.text.resize(at);
            cell.cut = true;
            break;
        }
    }
}

// The private file the workbook is written to; removed again on every path.
class WorkbookFile {
public:
    WorkbookFile() {
        std::error_code error;
        std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        if (error)
            folder = "/tmp";
        m_folder = folder.string();
        std::random_device random;
        for (int attempt = 0;; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "kvconv-%08x%08x.xlsx", random(), random());
            m_path = (folder / name).string();
            // Named before it is made, so that a signal in between cannot miss it.
            rememberTemporaryFile(m_path);
            const int descriptor =
                ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (descriptor >= 0) {
                ::close(descriptor);
                return;
            }
            const int reason = errno;
            forgetTemporaryFile(m_path);
            if (reason != EEXIST || attempt == 16)
                throw ConversionError(cannotCreateFileText(m_path));
        }
    }
    ~WorkbookFile() {
        ::unlink(m_path.c_str());
        forgetTemporaryFile(m_path);
    }
    WorkbookFile(const WorkbookFile&) = delete;
    WorkbookFile& operator=(const WorkbookFile&) = delete;

    const std::string& path() const { return m_path; }
    const std::string& folder() const { return m_folder; }

    void deliverTo(DocumentSink& sink) const {
        const int descriptor = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            throw ConversionError(kTextStreamReadError);
        std::unique_ptr<char[]> buffer(new char[kChunk]);
        for (;;) {
            const ssize_t count = ::read(descriptor, buffer.get(), kChunk);
            if (count < 0) {
                ::close(descriptor);
                throw ConversionError(kTextStreamReadError);
            }
            if (count == 0)
                break;
            try {
                sink.deliver(buffer.get(), static_cast<std::size_t>(count));
            } catch (...) {
                ::close(descriptor);
                throw;
            }
        }
        ::close(descriptor);
    }

private:
    static constexpr std::size_t kChunk = std::size_t(1) << 20;
    std::string m_path;
    std::string m_folder;
};

void check(lxw_error error) {
    if (error == LXW_NO_ERROR)
        return;
    if (error == LXW_ERROR_MEMORY_MALLOC_FAILED)
        throw std::bad_alloc();
    throw ConversionError(kTextStreamWriteError);
}

// One month of one project on the sheet "Summen".
struct MonthKey {
    std::size_t group;    // in document order
    std::int64_t project; // the entry's project number
    std::int64_t month;   // year x 12 + month - 1; -1 for entries without a date
    bool operator<(const MonthKey& other) const {
        if (group != other.group)
            return group < other.group;
        return project != other.project ? project < other.project : month < other.month;
    }
};
struct MonthSum {
    std::uint64_t entries = 0;
    std::int64_t seconds = 0;
};

class WorkbookWriter {
public:
    WorkbookWriter(const Store& store, const EntryGroups& groups, const WorkbookFile& file)
        : m_store(store), m_groups(groups) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        m_tmpdir = file.folder();
        options.tmpdir = m_tmpdir.data();
        options.use_zip64 = needsZip64() ? LXW_TRUE : LXW_FALSE;
        m_book = workbook_new_opt(file.path().c_str(), &options);
        if (m_book == nullptr)
            throw ConversionError(cannotCreateFileText(file.path()));
        m_header = workbook_add_format(m_book);
        format_set_bold(m_header);
        m_date = numberFormat("dd.mm.yyyy");
        m_dateTime = numberFormat("dd.mm.yyyy hh:mm:ss");
        m_duration = numberFormat("[h]:mm:ss");
        m_hours = numberFormat("0.00");
        m_month = numberFormat("mm.yyyy");
        for (const Project& project : store.projects) {
            CellText caption;
            makeCellText(project.caption, caption);
            m_captions.push_back(std::move(caption));
        }
    }
    ~WorkbookWriter() {
        if (m_book != nullptr)
            lxw_workbook_free(m_book);
    }
    WorkbookWriter(const WorkbookWriter&) = delete;
    WorkbookWriter& operator=(const WorkbookWriter&) = delete;

    DocumentCounts write() {
        const std::size_t entries = m_groups.size();
        const std::size_t sheets = entries == 0 ? 1 : (entries + kRowsPerSheet - 1) / kRowsPerSheet;
        std::vector<lxw_worksheet*> entrySheets;
        for (std::size_t sheet = 0; sheet < sheets; ++sheet) {
            const std::string name =
                sheet == 0 ? "Eintr\xC3\xA4ge" : "Eintr\xC3\xA4ge " + std::to_string(sheet + 1);
            entrySheets.push_back(addSheet(name));
        }
        lxw_worksheet* sums = addSheet("Summen");

        std::map<MonthKey, MonthSum> months;
        CellText comment;
        std::size_t index = 0;
        // Empty groups write nothing: with projects generated up to a high
        // number, only those with entries are visited.
        for (std::size_t group = m_groups.nextGroup(0); group <= m_groups.unlistedGroup();
             group = m_groups.nextGroup(group + 1)) {
            for (std::size_t at = m_groups.groupBegin(group); at < m_groups.groupEnd(group);
                 ++at, ++index) {
                lxw_worksheet* sheet = entrySheets[index / kRowsPerSheet];
                const std::size_t inSheet = index % kRowsPerSheet;
                if (inSheet == 0)
                    startEntrySheet(sheet, std::min(kRowsPerSheet, entries - index));
                const Entry& entry = m_groups.entry(at);
                const auto row = static_cast<lxw_row_t>(inSheet + 1);
                const std::int64_t project = group == m_groups.unlistedGroup()
                                                 ? entry.project
                                                 : static_cast<std::int64_t>(group);
                check(worksheet_write_number(sheet, row, 0, static_cast<double>(project), nullptr));
                writeCaption(sheet, row, project);
                const ShownTime start = showTime(entry.startTime);
                const ShownTime end = showTime(entry.endTime);
                writeDate(sheet, row, 2, start);
                writeDateTime(sheet, row, 3, start);
                writeDateTime(sheet, row, 4, end);
                std::int64_t seconds = 0;
                const bool hasDuration = shownDuration(start, end, seconds);
                if (hasDuration)
                    writeDuration(sheet, row, 5, seconds);
                makeCellText(entry.comment, comment);
                m_counts.replacedCharacters += comment.replaced;
                m_counts.textsCut += comment.cut ? 1 : 0;
                if (!comment.text.empty())
                    check(worksheet_write_string(sheet, row, 7, comment.text.c_str(), nullptr));
                MonthSum& sum = months[{group, project, start.hasDate ? monthOf(start) : -1}];
                ++sum.entries;
                sum.seconds += hasDuration ? seconds : 0;
            }
        }
        if (entries == 0)
            startEntrySheet(entrySheets.front(), 0);
        writeSums(sums, months);
        // Closing frees the workbook, whatever it returns.
        const lxw_error closed = workbook_close(m_book);
        m_book = nullptr;
        check(closed);
        m_counts.entriesWritten = entries;
        m_counts.entriesFilteredOut = m_groups.filteredOut();
        m_counts.entriesOfNoListedProject = m_groups.ofNoListedProject();
        m_counts.timesWithoutDate = m_groups.timesWithoutDate();
        return m_counts;
    }

private:
    // Past 4 GiB a part of the archive needs the ZIP64 extensions, which
    // older spreadsheet programs warn about; a generous guess of the largest
    // sheet's size decides.
    bool needsZip64() const {
        constexpr std::uint64_t kRowBytes = 512;
        constexpr std::uint64_t kLimit = std::uint64_t(3) << 30;
        std::uint64_t bytes = 0;
        for (std::size_t index = 0; index < m_groups.size(); ++index) {
            if (index % kRowsPerSheet == 0)
                bytes = 0;
            bytes += kRowBytes + 6 * m_groups.entry(index).comment.size();
            if (bytes > kLimit)
                return true;
        }
        return false;
    }

    lxw_format* numberFormat(const char* text) {
        lxw_format* format = workbook_add_format(m_book);
        format_set_num_format(format, text);
        return format;
    }

    lxw_worksheet* addSheet(const std::string& name) {
        lxw_worksheet* sheet = workbook_add_worksheet(m_book, name.c_str());
        if (sheet == nullptr)
            throw ConversionError(kTextStreamWriteError);
        return sheet;
    }

    void writeHeader(lxw_worksheet* sheet, std::initializer_list<const char*> names,
                     std::size_t rows) {
        // Widths, frozen header and filter come before the first row: the
        // constant-memory mode writes each row out as soon as the next begins.
        const auto columns = static_cast<lxw_col_t>(names.size());
        for (lxw_col_t column = 0; column < columns; ++column)
            check(worksheet_set_column(sheet, column, column, column == 7 ? 60 : 20, nullptr));
        worksheet_freeze_panes(sheet, 1, 0);
        check(worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(rows), columns - 1));
        lxw_col_t column = 0;
        for (const char* name : names)
            check(worksheet_write_string(sheet, 0, column++, name, m_header));
    }

    void startEntrySheet(lxw_worksheet* sheet, std::size_t rows) {
        writeHeader(sheet,
                    {"Projektnummer", "Projekt", "Datum", "Beginn", "Ende", "Dauer", "Stunden",
                     "Kommentar"},
                    rows);
    }

    void writeCaption(lxw_worksheet* sheet, lxw_row_t row, std::int64_t project) {
        if (project < 1 || static_cast<std::size_t>(project) > m_store.projectCount())
            return;
        // Only the listed captions are made ahead; a generated one when it is written.
        CellText generated;
        if (static_cast<std::size_t>(project) > m_captions.size()) {
            CaptionRoom room;
            makeCellText(m_store.projectCaption(static_cast<std::size_t>(project), room),
                         generated);
        }
        const CellText& caption = static_cast<std::size_t>(project) > m_captions.size()
                                      ? generated
                                      : m_captions[static_cast<std::size_t>(project) - 1];
        m_counts.replacedCharacters += caption.replaced;
        m_counts.textsCut += caption.cut ? 1 : 0;
        if (!caption.text.empty())
            check(worksheet_write_string(sheet, row, 1, caption.text.c_str(), nullptr));
    }

    static std::int64_t dayOf(const ShownTime& time) {
        return time.second / kSecondsPerDay - kDayOfDateZero;
    }

    // A date before 1 March 1900 has no date number of its own: its text is written.
    void writeDate(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const ShownTime& time) {
        if (!time.hasDate)
            return;
        if (dayOf(time) >= kFirstTrueDateNumber) {
            check(worksheet_write_number(sheet, row, column, static_cast<double>(dayOf(time)),
                                         m_date));
            return;
        }
        const char text[] = {time.digits[6],
                             time.digits[7],
                             '.',
                             time.digits[4],
                             time.digits[5],
                             '.',
                             time.digits[0],
                             time.digits[1],
                             time.digits[2],
                             time.digits[3],
                             '\0'};
        check(worksheet_write_string(sheet, row, column, text, nullptr));
    }

    void writeDateTime(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column,
                       const ShownTime& time) {
        if (!time.hasDate)
            return;
        if (dayOf(time) >= kFirstTrueDateNumber) {
            const double value =
                static_cast<double>(time.second - kDayOfDateZero * kSecondsPerDay) /
                static_cast<double>(kSecondsPerDay);
            check(worksheet_write_number(sheet, row, column, value, m_dateTime));
            return;
        }
        const char* digits = time.digits;
        const char text[] = {digits[6],  digits[7], '.',        digits[4],  digits[5],
                             '.',        digits[0], digits[1],  digits[2],  digits[3],
                             ' ',        digits[8], digits[9],  ':',        digits[10],
                             digits[11], ':',       digits[12], digits[13], '\0'};
        check(worksheet_write_string(sheet, row, column, text, nullptr));
    }

    void writeDuration(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column,
                       std::int64_t seconds) {
        check(worksheet_write_number(
            sheet, row, column, static_cast<double>(seconds) / static_cast<double>(kSecondsPerDay),
            m_duration));
        check(worksheet_write_number(sheet, row, column + 1, static_cast<double>(seconds) / 3600.0,
                                     m_hours));
    }

    static std::int64_t monthOf(const ShownTime& time) {
        const auto field = [&](std::size_t at, std::size_t length) {
            std::int64_t value = 0;
            for (std::size_t index = at; index < at + length; ++index)
                value = value * 10 + (time.digits[index] - '0');
            return value;
        };
        return field(0, 4) * 12 + field(4, 2) - 1;
    }

    void writeSums(lxw_worksheet* sheet, const std::map<MonthKey, MonthSum>& months) {
        writeHeader(sheet,
                    {"Projektnummer", "Projekt", "Monat", "Eintr\xC3\xA4ge", "Dauer", "Stunden"},
                    months.size());
        lxw_row_t row = 1;
        for (const auto& [key, sum] : months) {
            check(worksheet_write_number(sheet, row, 0, static_cast<double>(key.project), nullptr));
            writeCaption(sheet, row, key.project);
            if (key.month >= 0) {
                const std::int64_t year = key.month / 12;
                const std::int64_t month = key.month % 12 + 1;
                if (year > 1900 || (year == 1900 && month >= 3)) {
                    lxw_datetime first{};
                    first.year = static_cast<int>(year);
                    first.month = static_cast<int>(month);
                    first.day = 1;
                    check(worksheet_write_datetime(sheet, row, 2, &first, m_month));
                } else {
                    char text[16];
                    std::snprintf(text, sizeof text, "%02d.%04d", static_cast<int>(month),
                                  static_cast<int>(year));
                    check(worksheet_write_string(sheet, row, 2, text, nullptr));
                }
            }
            check(worksheet_write_number(sheet, row, 3, static_cast<double>(sum.entries), nullptr));
            writeDuration(sheet, row, 4, sum.seconds);
            ++row;
        }
    }

    const Store& m_store;
    const EntryGroups& m_groups;
    std::string m_tmpdir;
    lxw_workbook* m_book = nullptr;
    lxw_format* m_header = nullptr;
    lxw_format* m_date = nullptr;
    lxw_format* m_dateTime = nullptr;
    lxw_format* m_duration = nullptr;
    lxw_format* m_hours = nullptr;
    lxw_format* m_month = nullptr;
    std::vector<CellText> m_captions;
    DocumentCounts m_counts;
};

} // namespace

DocumentCounts writeXlsxDocument(const Store& store, const EntryGroups& groups,
                                 const DocumentOptions&, DocumentSink& sink) {
    const WorkbookFile file;
    DocumentCounts counts;
    {
        WorkbookWriter writer(store, groups, file);
        counts = writer.write();
    }
    file.deliverTo(sink);
    return counts;
}

} // namespace kvconv
