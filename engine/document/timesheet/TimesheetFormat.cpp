// The timesheet ("Stundennachweis"): a PDF of A4 pages to print, sign and
// hand in, one timesheet per project and calendar month of the entries, each
// beginning on a page of its own, in the order of the other formats' groups
// (entries of a project number the source does not list: a timesheet per
// number, after the listed projects). Its rows are the month's entries in
// the order of their start, a sum after each calendar week and the month's
// total with two signature lines; every page counts "Seite x von y" within
// its timesheet.
//
// Each timesheet is laid out twice: once to count its pages, once to draw
// them, so that memory holds one page at a time, however long the document.
#include "document/EntryGroups.h"
#include "document/FormatWriters.h"
#include "document/StandardText.h"
#include "document/timesheet/PageFiller.h"
#include "document/timesheet/PdfDocument.h"
#include "document/timesheet/TimesheetLayout.h"
#include "kvconv/Calendar.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace kvconv {

namespace {

using namespace timesheet;

// A store text as a page shows it: besides the control characters the other
// formats replace, DEL and the five bytes Windows-1252 leaves undefined (C1
// control characters), which no font draws, become U+FFFD.
const ByteTranslation& pageText() {
    static const ByteTranslation translation = [] {
        ByteTranslation built;
        replaceControlCharacters(built);
        for (const unsigned char byte : {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D})
            built.set(byte, kReplacementCharacter, true);
        return built;
    }();
    return translation;
}

// A text given as UTF-8 (the name, the source's file name) with what is not
// UTF-8 and the control characters made U+FFFD.
std::string pageUtf8(std::string_view text) {
    gchar* const valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string shown;
    for (const gchar* at = valid; *at != '\0'; at = g_utf8_next_char(at)) {
        const gunichar character = g_utf8_get_char(at);
        if (character < 0x20 || (character >= 0x7F && character < 0xA0))
            shown += kReplacementCharacter;
        else
            shown.append(at, static_cast<std::size_t>(g_utf8_next_char(at) - at));
    }
    g_free(valid);
    return shown;
}

// A caption shows in a timesheet's head on three lines at most; more of it
// is not laid out.
constexpr std::size_t kCaptionBytesShown = 1024;

const char* const kMonthNames[12] = {"Januar",    "Februar", "M\xC3\xA4rz", "April",
                                     "Mai",       "Juni",    "Juli",        "August",
                                     "September", "Oktober", "November",    "Dezember"};
const char* const kWeekdayNames[7] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kNoDate = std::numeric_limits<std::int64_t>::max();

int digitsValue(const char* digits, std::size_t count) {
    int value = 0;
    for (std::size_t at = 0; at < count; ++at)
        value = value * 10 + (digits[at] - '0');
    return value;
}

// A shown time's calendar day (only for one with a date).
struct CalendarDay {
    int year = 0;
    int month = 0;
    int day = 0;
    std::int64_t number = 0; // day 1 is 1 January of year 1, a Monday
    int weekday() const { return static_cast<int>((number - 1) % 7); } // 0: Monday
};

CalendarDay calendarDayOf(const ShownTime& time) {
    return {digitsValue(time.digits, 4), digitsValue(time.digits + 4, 2),
            digitsValue(time.digits + 6, 2), time.second / kSecondsPerDay};
}

int calendarWeek(const CalendarDay& day) {
    return kvconv::calendarWeek(day.year, day.month, day.day);
}

std::string twoDigits(int value) {
    return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// "TT.MM.JJJJ"
std::string dateText(int year, int month, int day) {
    char text[40]; // room for any three numbers, so that the compiler sees nothing cut
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", day, month, year);
    return text;
}

// "hh:mm", or "hh:mm:ss" where the time has seconds: the entry's own time.
std::string clockText(const ShownTime& time) {
    std::string text(time.digits + 8, 2);
    text += ':';
    text.append(time.digits + 10, 2);
    if (time.digits[12] != '0' || time.digits[13] != '0') {
        text += ':';
        text.append(time.digits + 12, 2);
    }
    return text;
}

// "h:mm", or "h:mm:ss" where the seconds are no whole minutes: shown rows
// then add up to the shown sums exactly.
std::string durationText(std::int64_t seconds) {
    char text[kNumberLength];
    const std::size_t length = static_cast<std::size_t>(putDuration(text, seconds) - text);
    return std::string(text, seconds % 60 == 0 ? length - 3 : length);
}

// Decimal hours with two places and a decimal comma ("162,50"), halves away from zero.
std::string decimalHoursText(std::int64_t seconds) {
    const std::uint64_t magnitude =
        seconds < 0 ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
    const std::uint64_t hundredths = (magnitude + 18) / 36;
    std::string text = seconds < 0 && hundredths > 0 ? "-" : "";
    appendNumber(text, hundredths / 100);
    text += ',';
    text += twoDigits(static_cast<int>(hundredths % 100));
    return text;
}

// One entry of a timesheet, with what orders it: the project's number, the
// month of its start, its start and its place in document order.
struct SheetEntry {
    std::int64_t project = 0;
    std::int64_t month = 0; // year x 12 + month - 1; kNoDate for a start without a date
    std::int64_t second = 0;
    std::size_t order = 0;
    const Entry* entry = nullptr;

    bool operator<(const SheetEntry& other) const {
        if (project != other.project)
            return project < other.project;
        if (month != other.month)
            return month < other.month;
        return second != other.second ? second < other.second : order < other.order;
    }
};

struct Sheet {
    std::int64_t project = 0;
    bool listed = true; // a listed project, or project 0
    std::int64_t month = kNoDate;
    const SheetEntry* begin = nullptr;
    const SheetEntry* end = nullptr;

    bool hasDate() const { return month != kNoDate; }
    int year() const { return static_cast<int>(month / 12); }
    int monthOfYear() const { return static_cast<int>(month % 12 + 1); }
};

// A row of the table as the drawing sees it.
struct Row {
    enum class Kind { Entry, WeekSum, Total } kind = Kind::Entry;
    std::string cells[Activity]; // an entry's date, weekday, start, end, duration; a sum's text
    std::string_view comment;    // an entry's, as the store holds it
    std::int64_t seconds = 0;    // a sum's
};

class TimesheetWriter {
public:
    TimesheetWriter(const Store& store, const EntryGroups& groups, const DocumentOptions& options,
                    DocumentSink& sink)
        : m_store(store), m_groups(groups), m_sink(sink), m_name(pageUtf8(options.name)),
          m_pdf(sink, options.sourceName.empty()
                          ? std::string("Stundennachweis")
                          : "Stundennachweis \xE2\x80\x93 " + pageUtf8(options.sourceName)),
          m_layout(m_pdf.context()) {
        // What every page shows alike is laid out once.
        m_title = m_layout.makeLayout(TextStyle::Title, "Stundennachweis", kTextWidth);
        const char* const labels[3] = {"Projekt:", "Zeitraum:", "Name:"};
        for (int field = 0; field < 3; ++field) {
            m_labels[field] =
                m_layout.makeLayout(TextStyle::HeadLabel, labels[field], kHeadLabelWidth);
            m_values[field] =
                m_layout.makeLayout(TextStyle::HeadValue, "", kTextWidth - kHeadLabelWidth,
                                    PANGO_ALIGN_LEFT, kHeadValueLines);
        }
        m_month = m_layout.makeLayout(TextStyle::Title, "", kTextWidth, PANGO_ALIGN_RIGHT);
        const char* const titles[ColumnCount] = {"Datum", "Tag",   "Beginn",
                                                 "Ende",  "Dauer", "T\xC3\xA4tigkeit"};
        for (int column = 0; column < ColumnCount; ++column)
            m_columnTitles[column] = m_layout.makeLayout(
                TextStyle::TableHead, titles[column], cellTextWidth(static_cast<Column>(column)),
                column == Duration ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
        const char* const captions[2] = {"Ort, Datum, Unterschrift Auftragnehmer",
                                         "Ort, Datum, Unterschrift Auftraggeber"};
        for (int side = 0; side < 2; ++side)
            m_signatures[side] =
                m_layout.makeLayout(TextStyle::Small, captions[side], signatureWidth());
    }

    DocumentCounts write() {
        bool any = false;
        for (std::size_t group = m_groups.nextGroup(0); group <= m_groups.unlistedGroup();
             group = m_groups.nextGroup(group + 1)) {
            if (m_groups.groupBegin(group) == m_groups.groupEnd(group))
                continue;
            any = true;
            writeGroup(group);
        }
        if (!any)
            writeEmptyDocument();
        m_pdf.finish();
        DocumentCounts counts = groupCounts(m_groups);
        counts.replacedCharacters = m_replaced;
        return counts;
    }

private:
    // The group's entries in timesheets: by project number (the group of
    // unlisted numbers holds many), month and start.
    void writeGroup(std::size_t group) {
        const bool listed = group != m_groups.unlistedGroup();
        std::vector<SheetEntry> entries;
        entries.reserve(m_groups.groupEnd(group) - m_groups.groupBegin(group));
        for (std::size_t index = m_groups.groupBegin(group); index < m_groups.groupEnd(group);
             ++index) {
            const Entry& entry = m_groups.entry(index);
            const ShownTime start = showTime(entry.startTime);
            SheetEntry sheetEntry;
            sheetEntry.project = listed ? static_cast<std::int64_t>(group) : entry.project;
            sheetEntry.month = kNoDate;
            if (start.hasDate) {
                const CalendarDay day = calendarDayOf(start);
                sheetEntry.month = std::int64_t(day.year) * 12 + day.month - 1;
            }
            sheetEntry.second = start.second;
            sheetEntry.order = index;
            sheetEntry.entry = &entry;
            entries.push_back(sheetEntry);
        }
        std::sort(entries.begin(), entries.end());
        for (auto first = entries.begin(); first != entries.end();) {
            auto last = first;
            while (last != entries.end() && last->project == first->project &&
                   last->month == first->month)
                ++last;
            writeSheet(
                Sheet{first->project, listed, first->month, &*first, &*first + (last - first)});
            first = last;
        }
    }

    // --- The texts of a timesheet ---

    std::string monthText(const Sheet& sheet) const {
        return sheet.hasDate() ? std::string(kMonthNames[sheet.monthOfYear() - 1]) + " " +
                                     std::to_string(sheet.year())
                               : std::string("ohne Datum");
    }

    // The project as the head and the outline name it; the characters
    // replaced in its caption are added to `replaced` where given.
    std::string projectText(const Sheet& sheet, std::uint64_t* replaced = nullptr) const {
        std::string text = std::to_string(sheet.project);
        if (!sheet.listed)
            return text + " (nicht in der Projektliste der Quelle)";
        if (sheet.project == 0)
            return text + " \xE2\x80\x93 ohne Projekt";
        CaptionRoom room;
        const std::string_view caption =
            m_store.projectCaption(static_cast<std::size_t>(sheet.project), room);
        if (caption.empty())
            return text;
        text += " \xE2\x80\x93 ";
        const std::uint64_t replacedHere =
            pageText().append(text, caption.substr(0, kCaptionBytesShown));
        if (replaced != nullptr)
            *replaced += replacedHere;
        if (caption.size() > kCaptionBytesShown)
            text += "\xE2\x80\xA6";
        return text;
    }

    std::string periodText(const Sheet& sheet) const {
        if (!sheet.hasDate())
            return "Eintr\xC3\xA4ge, deren Beginn au\xC3\x9F"
                   "erhalb der Jahre 1 bis 9999 liegt";
        const int days = daysInMonth(sheet.year(), sheet.monthOfYear());
        return dateText(sheet.year(), sheet.monthOfYear(), 1) + " bis " +
               dateText(sheet.year(), sheet.monthOfYear(), days);
    }

    std::string totalText(const Sheet& sheet, std::int64_t seconds) const {
        return "Summe " + monthText(sheet) + ": " + durationText(seconds) + " h (" +
               decimalHoursText(seconds) + " h)";
    }

    // Calls onRow(const Row&) for each row of the sheet's table, in order.
    template <typename OnRow> void forEachRow(const Sheet& sheet, OnRow&& onRow) const {
        Row row;
        std::int64_t weekSeconds = 0;
        std::int64_t monthSeconds = 0;
        std::int64_t weekMonday = -1;
        int week = 0;
        const auto weekSum = [&] {
            Row sum;
            sum.kind = Row::Kind::WeekSum;
            sum.cells[0] = "Summe KW " + std::to_string(week);
            sum.cells[Duration] = durationText(weekSeconds);
            sum.seconds = weekSeconds;
            onRow(sum);
            weekSeconds = 0;
        };
        for (const SheetEntry* at = sheet.begin; at != sheet.end; ++at) {
            const ShownTime start = showTime(at->entry->startTime);
            const ShownTime end = showTime(at->entry->endTime);
            for (std::string& cell : row.cells)
                cell.clear();
            row.comment = at->entry->comment;
            if (start.hasDate) {
                const CalendarDay day = calendarDayOf(start);
                const std::int64_t monday = day.number - day.weekday();
                if (weekMonday >= 0 && monday != weekMonday)
                    weekSum();
                weekMonday = monday;
                week = calendarWeek(day);
                row.cells[Date] = dateText(day.year, day.month, day.day);
                row.cells[Day] = kWeekdayNames[day.weekday()];
                row.cells[Begin] = clockText(start);
            } else {
                row.cells[Date] = "ohne Datum";
            }
            if (end.hasDate) {
                row.cells[End] = clockText(end);
                // An end on another day says how many days later (or earlier) it is.
                const std::int64_t days =
                    start.hasDate ? end.second / kSecondsPerDay - start.second / kSecondsPerDay : 0;
                if (days != 0)
                    row.cells[End] += (days > 0 ? " (+" : " (") + std::to_string(days) + ")";
            }
            std::int64_t seconds = 0;
            if (shownDuration(start, end, seconds)) {
                row.cells[Duration] = durationText(seconds);
                weekSeconds += seconds;
                monthSeconds += seconds;
            }
            onRow(row);
        }
        if (weekMonday >= 0)
            weekSum();
        Row total;
        total.kind = Row::Kind::Total;
        total.cells[0] = totalText(sheet, monthSeconds);
        total.seconds = monthSeconds;
        onRow(total);
    }

    // --- Measuring: the head, the rows ---

    static constexpr std::int64_t kHeadLabelWidth = points(62);
    static constexpr std::int64_t kNameLineWidth = points(220);
    static constexpr int kHeadValueLines = 3;
    static constexpr std::int64_t kTotalGap = points(10);
    static constexpr std::int64_t kSignatureRoom = points(48);

    std::int64_t footTop() const {
        return kPageHeight - kBottomMargin - m_layout.lineHeight(TextStyle::Small);
    }
    std::int64_t bodyBottom() const { return footTop() - points(10); }

    static std::int64_t signatureWidth() { return (kTextWidth - points(24)) / 2; }

    // The head of each page of `sheet` (its texts laid out by setHead), drawn
    // when `draw`; returns where the body begins.
    std::int64_t head(const Sheet* sheet, bool draw) {
        std::int64_t y = kTopMargin;
        drawLayout(draw, m_title.get(), TextStyle::Title, kLeftMargin, y);
        if (sheet != nullptr)
            drawLayout(draw, m_month.get(), TextStyle::Title, kLeftMargin, y);
        y += m_layout.lineHeight(TextStyle::Title) + points(8);
        if (sheet == nullptr)
            return y;
        for (int field = 0; field < 3; ++field) {
            drawLayout(draw, m_labels[field].get(), TextStyle::HeadLabel, kLeftMargin, y);
            const std::int64_t valueLeft = kLeftMargin + kHeadLabelWidth;
            std::int64_t lines = 1;
            if (pango_layout_get_character_count(m_values[field].get()) > 0)
                lines = drawLayout(draw, m_values[field].get(), TextStyle::HeadValue, valueLeft, y);
            else if (draw) // a line to write the name on by hand
                m_pdf.drawRule(valueLeft, valueLeft + kNameLineWidth,
                               y + m_layout.lineHeight(TextStyle::HeadValue) + points(1), 0.5);
            y += lines * m_layout.lineHeight(TextStyle::HeadValue) + points(3);
        }
        y += points(8);
        for (int column = 0; column < ColumnCount; ++column)
            drawLayout(draw, m_columnTitles[column].get(), TextStyle::TableHead,
                       columnLeft(static_cast<Column>(column)) + kCellPadding, y + kRowPadding / 2);
        y += m_layout.lineHeight(TextStyle::TableHead) + kRowPadding;
        if (draw)
            m_pdf.drawRule(kLeftMargin, kLeftMargin + kTextWidth, y, 0.8);
        return y + points(2);
    }

    void setHead(const Sheet& sheet) {
        // Counted once a timesheet, as its head is one text drawn on each page.
        const std::string values[3] = {projectText(sheet, &m_replaced), periodText(sheet), m_name};
        for (int field = 0; field < 3; ++field)
            m_layout.setLayout(m_values[field].get(), TextStyle::HeadValue, values[field],
                               kTextWidth - kHeadLabelWidth, PANGO_ALIGN_LEFT, kHeadValueLines);
        m_layout.setLayout(m_month.get(), TextStyle::Title, monthText(sheet), kTextWidth,
                           PANGO_ALIGN_RIGHT);
    }

    // Draws the layout in a box at (left, top) when `draw`; returns its lines.
    std::int64_t drawLayout(bool draw, PangoLayout* layout, TextStyle style, std::int64_t left,
                            std::int64_t top) {
        if (!draw)
            return TextLayout::lineCount(layout);
        std::int64_t baseline = top + m_layout.ascent(style);
        return TextLayout::forEachLine(layout, [&](PangoLayoutLine* line, std::int64_t x) {
            m_pdf.drawLine(line, left + x, baseline);
            baseline += m_layout.lineHeight(style);
        });
    }

    // Lays out `text` in a box at (left, top) and draws it when `draw`; returns its lines.
    std::int64_t drawText(bool draw, TextStyle style, std::string_view text, std::int64_t left,
                          std::int64_t top, std::int64_t width,
                          PangoAlignment alignment = PANGO_ALIGN_LEFT) {
        return drawLayout(draw,
                          m_layout.layOut(TextLayout::kOtherSlot, style, text, width, alignment),
                          style, left, top);
    }

    std::int64_t totalHeight() const {
        return kTotalGap + m_layout.lineHeight(TextStyle::Total) + kSignatureRoom +
               m_layout.lineHeight(TextStyle::Small) + points(4);
    }

    // The row's shape; an entry's cells are laid out in their slots, where
    // drawRow finds them. Replaced characters are counted when drawn only.
    RowShape measureRow(const Row& row) {
        RowShape shape;
        shape.lineHeight = m_layout.lineHeight(TextStyle::Cell);
        shape.padding = kRowPadding;
        if (row.kind == Row::Kind::Total) {
            shape.lineHeight = totalHeight();
            shape.padding = 0;
            return shape;
        }
        if (row.kind == Row::Kind::WeekSum) {
            shape.lineHeight = m_layout.lineHeight(TextStyle::CellBold);
            return shape;
        }
        shape.splittable = true;
        for (int column = 0; column < Activity; ++column)
            shape.lines =
                std::max(shape.lines, TextLayout::lineCount(m_layout.cellLayout(
                                          static_cast<Column>(column), row.cells[column])));
        std::uint64_t ignored = 0;
        shape.lines =
            std::max(shape.lines, m_layout.forEachTextLine(row.comment, pageText(),
                                                           cellTextWidth(Activity), {}, ignored));
        return shape;
    }

    // --- Drawing ---

    // Makes `page` (of the current sheet) the page drawn on, beginning it with its head.
    void turnTo(std::size_t page) {
        if (m_page == page)
            return;
        if (m_page != kNoPage)
            endPage();
        m_page = page;
        if (page == 0) {
            if (!m_hasProjectOutline || m_outlineProject != m_sheet->project) {
                m_projectOutline = m_pdf.addOutline(0, "Projekt " + projectText(*m_sheet));
                m_outlineProject = m_sheet->project;
                m_hasProjectOutline = true;
            }
            m_pdf.addOutline(m_projectOutline, monthText(*m_sheet));
        }
        head(m_sheet, true);
    }

    void endPage() {
        const std::string text =
            "Seite " + std::to_string(m_page + 1) + " von " + std::to_string(m_sheetPages);
        m_pdf.drawRule(kLeftMargin, kLeftMargin + kTextWidth, footTop() - points(3), 0.3, 0.5);
        drawText(true, TextStyle::Small, text, kLeftMargin, footTop(), kTextWidth,
                 PANGO_ALIGN_RIGHT);
        m_pdf.showPage();
        // A page shown is as good as delivered (its bytes follow within a piece), and a
        // page is a few milliseconds of work: the progress hears of it, and a stop is met.
        m_sink.entriesDelivered(m_entriesDrawn);
    }

    void drawRow(const Row& row, const RowShape& shape, const std::vector<RowPart>& parts) {
        if (row.kind == Row::Kind::Total) {
            drawTotal(row, parts.front());
            return;
        }
        if (row.kind == Row::Kind::WeekSum) {
            const RowPart& part = parts.front();
            turnTo(part.page);
            const std::int64_t top = m_bodyTop + part.top;
            m_pdf.drawRule(kLeftMargin, kLeftMargin + kTextWidth, top, 0.5);
            drawText(true, TextStyle::CellBold, row.cells[0], columnLeft(Date) + kCellPadding,
                     top + kRowPadding / 2, columnLeft(Duration) - columnLeft(Date));
            drawText(true, TextStyle::CellBold, row.cells[Duration],
                     columnLeft(Duration) + kCellPadding, top + kRowPadding / 2,
                     cellTextWidth(Duration), PANGO_ALIGN_RIGHT);
            m_pdf.drawRule(kLeftMargin, kLeftMargin + kTextWidth, top + shape.height(), 0.5);
            return;
        }
        // The fixed cells' lines, from their slots; the activity's as they are laid out.
        std::vector<std::pair<PangoLayoutLine*, std::int64_t>> cellLines[Activity];
        for (int column = 0; column < Activity; ++column) {
            PangoLayout* const layout =
                m_layout.cellLayout(static_cast<Column>(column), row.cells[column]);
            TextLayout::forEachLine(layout, [&](PangoLayoutLine* line, std::int64_t x) {
                cellLines[column].emplace_back(line, x);
            });
        }
        std::size_t partAt = 0;
        std::int64_t lineAt = 0;
        const auto drawLine = [&](PangoLayoutLine* activity, std::int64_t activityX) {
            while (lineAt >= parts[partAt].firstLine + parts[partAt].lineCount)
                ++partAt;
            const RowPart& part = parts[partAt];
            turnTo(part.page);
            const std::int64_t baseline = m_bodyTop + part.top + kRowPadding / 2 +
                                          (lineAt - part.firstLine) * shape.lineHeight +
                                          m_layout.ascent(TextStyle::Cell);
            for (int column = 0; column < Activity; ++column)
                if (static_cast<std::size_t>(lineAt) < cellLines[column].size()) {
                    const auto& [line, x] = cellLines[column][static_cast<std::size_t>(lineAt)];
                    m_pdf.drawLine(line, columnLeft(static_cast<Column>(column)) + kCellPadding + x,
                                   baseline);
                }
            if (activity != nullptr)
                m_pdf.drawLine(activity, columnLeft(Activity) + kCellPadding + activityX, baseline);
            ++lineAt;
            if (lineAt == part.firstLine + part.lineCount)
                m_pdf.drawRule(kLeftMargin, kLeftMargin + kTextWidth,
                               m_bodyTop + part.top + part.lineCount * shape.lineHeight +
                                   shape.padding,
                               0.25, 0.6);
        };
        m_layout.forEachTextLine(row.comment, pageText(), cellTextWidth(Activity), drawLine,
                                 m_replaced);
        while (lineAt < shape.lines)
            drawLine(nullptr, 0);
    }

    void drawTotal(const Row& row, const RowPart& part) {
        turnTo(part.page);
        const std::int64_t top = m_bodyTop + part.top;
        m_pdf.drawRule(kLeftMargin, kLeftMargin + kTextWidth, top + kTotalGap / 2, 1.0);
        drawText(true, TextStyle::Total, row.cells[0], kLeftMargin + kCellPadding, top + kTotalGap,
                 kTextWidth - 2 * kCellPadding);
        const std::int64_t lineY =
            top + kTotalGap + m_layout.lineHeight(TextStyle::Total) + kSignatureRoom;
        const std::int64_t half = signatureWidth();
        for (int side = 0; side < 2; ++side) {
            const std::int64_t left = kLeftMargin + side * (kTextWidth - half);
            m_pdf.drawRule(left, left + half, lineY, 0.6);
            drawLayout(true, m_signatures[side].get(), TextStyle::Small, left, lineY + points(2));
        }
    }

    void writeSheet(const Sheet& sheet) {
        m_sheet = &sheet;
        setHead(sheet);
        m_bodyTop = head(&sheet, false);
        const std::int64_t bodyHeight = bodyBottom() - m_bodyTop;
        // First pass: the pages this timesheet takes.
        PageFiller counting(bodyHeight);
        forEachRow(sheet,
                   [&](const Row& row) { counting.place(measureRow(row), [](const RowPart&) {}); });
        m_sheetPages = counting.pages();
        // Second pass: the same rows broken at the same places, drawn.
        PageFiller drawing(bodyHeight);
        m_page = kNoPage;
        std::vector<RowPart> parts;
        forEachRow(sheet, [&](const Row& row) {
            const RowShape shape = measureRow(row);
            parts.clear();
            drawing.place(shape, [&](const RowPart& part) { parts.push_back(part); });
            drawRow(row, shape, parts);
            if (row.kind == Row::Kind::Entry)
                ++m_entriesDrawn;
        });
        endPage();
        m_sheet = nullptr;
    }

    // A document without entries still is one: a page that says so.
    void writeEmptyDocument() {
        const std::int64_t top = head(nullptr, true);
        drawText(true, TextStyle::HeadValue,
                 m_groups.filteredOut() > 0 ? "Kein Eintrag entspricht der Auswahl."
                                            : "Die Quelle enth\xC3\xA4lt keine Eintr\xC3\xA4ge.",
                 kLeftMargin, top, kTextWidth);
        m_page = 0;
        m_sheetPages = 1;
        endPage();
    }

    static constexpr std::size_t kNoPage = std::numeric_limits<std::size_t>::max();

    const Store& m_store;
    const EntryGroups& m_groups;
    DocumentSink& m_sink;
    std::string m_name;
    PdfDocument m_pdf;
    TextLayout m_layout;
    LayoutPointer m_title;
    LayoutPointer m_labels[3];
    LayoutPointer m_columnTitles[ColumnCount];
    LayoutPointer m_signatures[2];
    // The current timesheet's head: project, period, name; its month.
    LayoutPointer m_values[3];
    LayoutPointer m_month;
    std::uint64_t m_replaced = 0;
    // The entries drawn so far, of all timesheets.
    std::uint64_t m_entriesDrawn = 0;
    // The timesheet being drawn.
    const Sheet* m_sheet = nullptr;
    std::int64_t m_bodyTop = 0;
    std::size_t m_sheetPages = 0;
    std::size_t m_page = kNoPage;
    // The outline's entry of the project whose timesheets are being drawn.
    bool m_hasProjectOutline = false;
    std::int64_t m_outlineProject = 0;
    int m_projectOutline = 0;
};

} // namespace

DocumentCounts writeTimesheetDocument(const Store& store, const EntryGroups& groups,
                                      const DocumentOptions& options, DocumentSink& sink) {
    return TimesheetWriter(store, groups, options, sink).write();
}

} // namespace kvconv
