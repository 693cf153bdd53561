// The timesheet ("Stundennachweis"): a PDF of A4 pages to print, sign and
// hand in, one timesheet per project and calendar month of the entries, each
// beginning on a page of its own, in the order of the other formats' groups
// (entries of a project number the source does not list: a timesheet per
// number, after the listed projects). Its rows are the month's entries in
// the order of their start, a sum after each calendar week and the month's
// total with two signature lines; every page counts "Seite x von y" within
// its timesheet. Where the check of the records found something in entries
// of the document, their rows carry a mark ("!") in a narrow column and each
// total explains the marks of its timesheet; without, nothing of it shows.
//
// What the rows say comes from TimesheetRows.h. Each timesheet is measured
// first, to count its pages: each row's activity is laid out then and kept
// for drawing (up to a bound, so that memory stays small however long a
// timesheet is); then its rows are placed again, at the same breaks, and
// drawn page after page.
#include "document/Billing.h"
#include "document/EntryGroups.h"
#include "document/FormatWriters.h"
#include "document/StandardText.h"
#include "document/timesheet/FontCheck.h"
#include "document/timesheet/PageFiller.h"
#include "document/timesheet/PdfDocument.h"
#include "document/timesheet/SafeText.h"
#include "document/timesheet/TimesheetLayout.h"
#include "document/timesheet/TimesheetRows.h"

#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace kvconv {

namespace {

using namespace timesheet;

// The head's fields, each a label and a value: project, period, name, and
// the billing rules where any are given.
enum HeadField { ProjectField, PeriodField, NameField, BillingField, HeadFieldCount };

// Where the head of a timesheet's pages puts its parts: measured once a
// timesheet, drawn on each of its pages.
struct HeadPlace {
    std::int64_t fieldTop[HeadFieldCount] = {};
    int fields = 0; // the fields shown
    std::int64_t columnTitlesTop = 0;
    std::int64_t ruleY = 0;
    std::int64_t bodyTop = 0;
};

// An entry's activity as measured, kept to be drawn.
struct KeptActivity {
    LayoutPointer layout; // null: laid out again when drawn (a long text, or past the bound)
    std::uint64_t replaced = 0;
};

class TimesheetWriter {
public:
    TimesheetWriter(const Store& store, const EntryGroups& groups, const DocumentOptions& options,
                    DocumentSink& sink)
        : m_store(store), m_groups(groups), m_sink(sink), m_rules(options.billing),
          m_check(options.check), m_marks(store, options.findings),
          m_marked(marksAnyOf(m_marks, groups)), m_billingText(billingText(options.billing)),
          m_name(pageUtf8(options.name)),
          m_pdf(sink, options.sourceName.empty()
                          ? std::string("Stundennachweis")
                          : "Stundennachweis \xE2\x80\x93 " + pageUtf8(options.sourceName)),
          m_layout(m_pdf.context()),
          m_columns(billingCharges(options.billing),
                    // A start is on a later day only where billing rounds it up to midnight.
                    billingRounds(options.billing) ? cellWidthFor("00:00 (+1)") : 0,
                    cellWidthFor("00:00:00 (+99)"), m_marked) {
        m_givenReplaced = safeText(options.name).replaced + safeText(options.sourceName).replaced;
        // What every page shows alike is laid out once.
        m_labelWidth = m_billingText.empty() ? kHeadLabelWidth : kWideHeadLabelWidth;
        m_title = m_layout.makeLayout(TextStyle::Title, "Stundennachweis", kTextWidth);
        const char* const labels[HeadFieldCount] = {
            "Projekt:", "Zeitraum:", "Name:", "Abrechnung:"};
        for (int field = 0; field < HeadFieldCount; ++field) {
            m_labels[field] =
                m_layout.makeLayout(TextStyle::HeadLabel, labels[field], m_labelWidth);
            m_values[field] = m_layout.makeLayout(TextStyle::HeadValue, "", valueWidth(),
                                                  PANGO_ALIGN_LEFT, kHeadValueLines);
        }
        m_layout.setLayout(m_values[BillingField].get(), TextStyle::HeadValue, m_billingText,
                           valueWidth(), PANGO_ALIGN_LEFT, kHeadValueLines);
        m_month = m_layout.makeLayout(TextStyle::Title, "", kTextWidth, PANGO_ALIGN_RIGHT);
        const char* const titles[ColumnCount] = {
            "Datum",           "Tag", "Beginn", "Ende", "Dauer", "Betrag (\xE2\x82\xAC)", "",
            "T\xC3\xA4tigkeit"};
        for (int column = 0; column < ColumnCount; ++column)
            m_columnTitles[column] = m_layout.makeLayout(
                TextStyle::TableHead, titles[column],
                m_columns.textWidth(static_cast<Column>(column)),
                isRightAligned(static_cast<Column>(column)) ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
        const char* const captions[2] = {"Ort, Datum, Unterschrift Auftragnehmer",
                                         "Ort, Datum, Unterschrift Auftraggeber"};
        for (int side = 0; side < 2; ++side)
            m_signatures[side] =
                m_layout.makeLayout(TextStyle::Small, captions[side], signatureWidth());
    }

    DocumentCounts write() {
        // A tagged document, so that a screen reader finds its structure: each
        // timesheet's title a heading, each page's text one paragraph in the
        // order it is drawn (row after row, cell after cell). No finer
        // structure: cairo keeps every element in memory to the end (about 200
        // bytes each, measured), and a cell each would grow with the entries.
        m_pdf.beginStructure("Document");
        bool any = false;
        for (std::size_t group = m_groups.nextGroup(0); group <= m_groups.unlistedGroup();
             group = m_groups.nextGroup(group + 1)) {
            if (m_groups.groupBegin(group) == m_groups.groupEnd(group))
                continue;
            any = true;
            const GroupSheets sheets(m_groups, group);
            for (const Sheet& sheet : sheets.sheets())
                writeSheet(sheet);
        }
        if (!any)
            writeEmptyDocument();
        m_pdf.endStructure("Document");
        m_pdf.finish();
        DocumentCounts counts = groupCounts(m_groups);
        counts.replacedCharacters = m_replaced + m_givenReplaced;
        counts.longWordsBroken = m_longWordsBroken;
        counts.headsCut = m_headsCut;
        return counts;
    }

private:
    static constexpr std::int64_t kHeadLabelWidth = points(62);
    static constexpr std::int64_t kWideHeadLabelWidth = points(80);
    static constexpr std::int64_t kNameLineWidth = points(220);
    static constexpr int kHeadValueLines = 3;
    static constexpr std::int64_t kTotalGap = points(10);
    static constexpr std::int64_t kSignatureRoom = points(48);
    // The activities of a timesheet's first rows are kept from measuring to
    // drawing; those of a longer timesheet's further rows are laid out again.
    static constexpr std::size_t kKeptActivities = 4096;

    // Whether the check found something in an entry the document holds: only
    // then the table has the column of marks.
    static bool marksAnyOf(const EntryMarks& marks, const EntryGroups& groups) {
        if (marks.empty())
            return false;
        for (std::size_t index = 0; index < groups.size(); ++index)
            if (marks.kindsOf(groups.entry(index)) != 0)
                return true;
        return false;
    }

    // The total's text laid out, the explanation of the marks below it small.
    // With marks in a layout of its own, so that the small style stays off
    // the shared slot's later texts.
    PangoLayout* totalLayout(const Row& row) {
        if (row.legendFrom >= row.cells[0].size())
            return m_layout.layOut(TextLayout::kOtherSlot, TextStyle::Total, row.cells[0],
                                   totalTextWidth());
        m_legendTotal = m_layout.makeLayout(TextStyle::Total, row.cells[0], totalTextWidth());
        m_layout.setStyleFrom(m_legendTotal.get(), row.legendFrom, TextStyle::Small);
        return m_legendTotal.get();
    }

    // The width of a column whose cell holds `text` on one line.
    std::int64_t cellWidthFor(std::string_view text) {
        return m_layout.textWidth(TextStyle::Cell, text) + 2 * kCellPadding + points(1);
    }
    static bool isRightAligned(Column column) { return column == Duration || column == Amount; }
    std::int64_t valueWidth() const { return kTextWidth - m_labelWidth; }
    std::int64_t footTop() const {
        return kPageHeight - kBottomMargin - m_layout.lineHeight(TextStyle::Small);
    }
    std::int64_t bodyBottom() const { return footTop() - points(10); }
    static std::int64_t signatureWidth() { return (kTextWidth - points(24)) / 2; }
    // The total of so many lines with the signatures below it.
    std::int64_t totalHeight(std::int64_t lines) const {
        return kTotalGap + lines * m_layout.lineHeight(TextStyle::Total) + kSignatureRoom +
               m_layout.lineHeight(TextStyle::Small) + points(4);
    }
    std::int64_t totalTextWidth() const { return kTextWidth - 2 * kCellPadding; }
    // A sum's caption and duration share the width from the date's column to
    // the duration's end: the caption at the left, the duration at the right.
    std::int64_t sumWidth() const {
        return m_columns.left(Duration) + m_columns.width(Duration) - m_columns.left(Date) -
               2 * kCellPadding;
    }
    // The height of the sum carried over at the top of each further page.
    std::int64_t carriedHeight() const {
        return m_layout.lineHeight(TextStyle::CellBold) + kRowPadding;
    }

    // --- Measuring ---

    // The head's texts for `sheet`, laid out once for all its pages: the
    // project's caption first and its number small beside it.
    void setHead(const Sheet& sheet) {
        // Counted once a timesheet, as its head is one text drawn on each page.
        const std::string caption = projectCaptionText(m_store, sheet, m_replaced);
        bool cut = setHeadValue(ProjectField, caption, projectNumberText(sheet));
        setHeadValue(PeriodField, periodText(sheet), {});
        cut = setHeadValue(NameField, m_name, {}) || cut;
        if (cut)
            ++m_headsCut;
        m_layout.setLayout(m_month.get(), TextStyle::Title, monthText(sheet), kTextWidth,
                           PANGO_ALIGN_RIGHT);
    }

    // Sets a field's value, `small` after it in the small style, cut with
    // "…" where it would take more than kHeadValueLines lines (paragraphs
    // count as lines): a head never leaves too little room for the rows.
    // Returns whether it was cut.
    bool setHeadValue(int field, const std::string& text, const std::string& small) {
        PangoLayout* const layout = m_values[field].get();
        const auto set = [&](std::string_view shown, bool ellipsis) {
            std::string value(shown);
            if (ellipsis)
                value += "\xE2\x80\xA6";
            const std::size_t smallFrom =
                value.empty() || small.empty() ? value.size() : value.size() + 2;
            if (!small.empty())
                value += value.empty() ? small : "  " + small;
            m_layout.setLayout(layout, TextStyle::HeadValue, value, valueWidth());
            m_layout.setStyleFrom(layout, small.empty() ? value.size() : smallFrom,
                                  TextStyle::Small);
            return TextLayout::lineCount(layout) <= kHeadValueLines;
        };
        if (set(text, false))
            return false;
        // The most characters of the text that fit, found by halving.
        std::vector<std::size_t> starts; // of each character
        for (std::size_t at = 0; at < text.size();
             at = static_cast<std::size_t>(g_utf8_next_char(text.data() + at) - text.data()))
            starts.push_back(at);
        std::size_t fits = 0;
        std::size_t fails = starts.size();
        while (fails - fits > 1) {
            const std::size_t middle = fits + (fails - fits) / 2;
            (set(std::string_view(text).substr(0, starts[middle]), true) ? fits : fails) = middle;
        }
        std::string_view kept = std::string_view(text).substr(0, starts.empty() ? 0 : starts[fits]);
        while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\n' || kept.back() == '\r'))
            kept.remove_suffix(1);
        set(kept, true);
        return true;
    }

    // Where the head's parts go; only the title for a document without entries.
    HeadPlace measureHead(bool withFields) const {
        HeadPlace place;
        std::int64_t y = kTopMargin + m_layout.lineHeight(TextStyle::Title) + points(8);
        if (!withFields) {
            place.bodyTop = y;
            return place;
        }
        place.fields = m_billingText.empty() ? BillingField : HeadFieldCount;
        for (int field = 0; field < place.fields; ++field) {
            place.fieldTop[field] = y;
            PangoLayout* const value = m_values[field].get();
            const std::int64_t lines =
                pango_layout_get_character_count(value) > 0 ? TextLayout::lineCount(value) : 1;
            y += lines * m_layout.lineHeight(TextStyle::HeadValue) + points(3);
        }
        y += points(8);
        place.columnTitlesTop = y + kRowPadding / 2;
        y += m_layout.lineHeight(TextStyle::TableHead) + kRowPadding;
        place.ruleY = y;
        place.bodyTop = y + points(2);
        return place;
    }

    // The row's shape. An entry's fixed cells are laid out in their slots and
    // its activity, when `kept` is given, in a layout of its own kept there.
    RowShape measureRow(const Row& row, KeptActivity* kept) {
        RowShape shape;
        shape.lineHeight = m_layout.lineHeight(TextStyle::Cell);
        shape.padding = kRowPadding;
        if (row.kind == Row::Kind::Total) {
            // Measured once a timesheet: drawing finds it again in m_totalLines.
            if (m_totalLines == 0)
                m_totalLines = TextLayout::lineCount(totalLayout(row));
            shape.lineHeight = totalHeight(m_totalLines);
            shape.padding = 0;
            return shape;
        }
        if (row.kind != Row::Kind::Entry)
            return measureSum(row);
        shape.splittable = true;
        for (int column = 0; column < Activity; ++column)
            if (m_columns.shown(static_cast<Column>(column)))
                shape.lines = std::max(shape.lines, TextLayout::lineCount(cellLayout(row, column)));
        const std::int64_t width = m_columns.textWidth(Activity);
        if (kept != nullptr)
            kept->layout = m_layout.keptTextLayout(row.comment, pageText(), width, kept->replaced);
        std::uint64_t ignored = 0;
        const std::int64_t activityLines =
            kept != nullptr && kept->layout
                ? TextLayout::lineCount(kept->layout.get())
                : m_layout.forEachTextLine(row.comment, pageText(), width, {}, ignored);
        shape.lines = std::max(shape.lines, activityLines);
        return shape;
    }

    // A sum: its caption and its duration on one line where they fit beside
    // each other, else the duration on a line of its own below; never cut.
    RowShape measureSum(const Row& row) {
        RowShape shape;
        shape.lineHeight = m_layout.lineHeight(TextStyle::CellBold);
        shape.padding = kRowPadding;
        shape.lines = sumOnOneLine(row) ? 1 : 2;
        if (m_columns.shown(Amount))
            shape.lines = std::max(
                shape.lines, TextLayout::lineCount(m_layout.layOut(
                                 TextLayout::kOtherSlot, TextStyle::CellBold, row.cells[Amount],
                                 m_columns.textWidth(Amount), PANGO_ALIGN_RIGHT)));
        return shape;
    }

    bool sumOnOneLine(const Row& row) {
        return m_layout.textWidth(TextStyle::CellBold, row.cells[0]) + points(6) +
                   m_layout.textWidth(TextStyle::CellBold, row.cells[Duration]) <=
               sumWidth();
    }

    PangoLayout* cellLayout(const Row& row, int column) {
        const auto at = static_cast<Column>(column);
        return m_layout.cellLayout(at, row.cells[column], m_columns.textWidth(at));
    }

    // --- Drawing ---

    // The head; on a timesheet's first page its title and month are its heading.
    void drawHead(const HeadPlace& place, bool first) {
        if (first)
            m_pdf.beginStructure("H1");
        drawLayout(m_title.get(), TextStyle::Title, kLeftMargin, kTopMargin);
        if (place.fields > 0)
            drawLayout(m_month.get(), TextStyle::Title, kLeftMargin, kTopMargin);
        if (first)
            m_pdf.endStructure("H1");
        m_pdf.beginStructure("P");
        if (place.fields == 0)
            return;
        const std::int64_t valueLeft = kLeftMargin + m_labelWidth;
        for (int field = 0; field < place.fields; ++field) {
            const std::int64_t y = place.fieldTop[field];
            drawLayout(m_labels[field].get(), TextStyle::HeadLabel, kLeftMargin, y);
            if (pango_layout_get_character_count(m_values[field].get()) > 0)
                drawLayout(m_values[field].get(), TextStyle::HeadValue, valueLeft, y);
            else // a line to write the name on by hand
                m_pdf.drawRule(valueLeft, valueLeft + kNameLineWidth,
                               y + m_layout.lineHeight(TextStyle::HeadValue) + points(1), 0.5);
        }
        for (int column = 0; column < ColumnCount; ++column)
            if (m_columns.shown(static_cast<Column>(column)))
                drawLayout(m_columnTitles[column].get(), TextStyle::TableHead,
                           m_columns.left(static_cast<Column>(column)) + kCellPadding,
                           place.columnTitlesTop);
        m_pdf.drawRule(kLeftMargin, kLeftMargin + kTextWidth, place.ruleY, 0.8);
    }

    // Draws the layout in a box at (left, top).
    void drawLayout(PangoLayout* layout, TextStyle style, std::int64_t left, std::int64_t top) {
        std::int64_t baseline = top + m_layout.ascent(style);
        TextLayout::forEachLine(layout, [&](PangoLayoutLine* line, std::int64_t x) {
            m_pdf.drawLine(line, left + x, baseline);
            baseline += m_layout.lineHeight(style);
        });
    }

    // Lays out `text` in a box at (left, top) and draws it.
    void drawText(TextStyle style, std::string_view text, std::int64_t left, std::int64_t top,
                  std::int64_t width, PangoAlignment alignment = PANGO_ALIGN_LEFT) {
        drawLayout(m_layout.layOut(TextLayout::kOtherSlot, style, text, width, alignment), style,
                   left, top);
    }

    // Makes `page` (of the current sheet) the page drawn on, beginning it with its head.
    void turnTo(std::size_t page) {
        if (m_page == page)
            return;
        if (m_page != kNoPage)
            endPage();
        m_page = page;
        if (page == 0) {
            if (!m_hasProjectOutline || m_outlineProject != m_sheet->project) {
                m_projectOutline =
                    m_pdf.addOutline(0, "Projekt " + projectOutlineText(m_store, *m_sheet));
                m_outlineProject = m_sheet->project;
                m_hasProjectOutline = true;
            }
            m_pdf.addOutline(m_projectOutline, monthText(*m_sheet));
        }
        drawHead(m_head, page == 0);
        if (page > 0) {
            RowShape shape;
            shape.lineHeight = m_layout.lineHeight(TextStyle::CellBold);
            shape.padding = kRowPadding;
            drawSumAt(carriedRow(m_shownSeconds, m_rules), shape, m_head.bodyTop);
        }
    }

    void endPage() {
        const std::string text =
            "Seite " + std::to_string(m_page + 1) + " von " + std::to_string(m_sheetPages);
        m_pdf.drawRule(kLeftMargin, kLeftMargin + kTextWidth, footTop() - points(3), 0.3, 0.5);
        drawText(TextStyle::Small, text, kLeftMargin, footTop(), kTextWidth, PANGO_ALIGN_RIGHT);
        m_pdf.endStructure("P");
        m_pdf.showPage();
        // A page shown is as good as delivered (its bytes follow within a piece), and a
        // page is a few milliseconds of work: the progress hears of it, and a stop is met.
        m_sink.entriesDelivered(m_entriesDrawn);
    }

    void drawRow(const Row& row, const RowShape& shape, const std::vector<RowPart>& parts,
                 KeptActivity* kept) {
        if (row.kind == Row::Kind::Total)
            drawTotal(row, parts.front());
        else if (row.kind == Row::Kind::Entry)
            drawEntry(row, shape, parts, kept);
        else
            drawSum(row, shape, parts.front());
    }

    // A week's sum, or the sum carried over, between two rules.
    void drawSum(const Row& row, const RowShape& shape, const RowPart& part) {
        turnTo(part.page);
        drawSumAt(row, shape, m_head.bodyTop + part.top);
    }

    void drawSumAt(const Row& row, const RowShape& shape, std::int64_t top) {
        const std::int64_t left = m_columns.left(Date) + kCellPadding;
        const std::int64_t textTop = top + kRowPadding / 2;
        m_pdf.drawRule(kLeftMargin, kLeftMargin + kTextWidth, top, 0.5);
        drawText(TextStyle::CellBold, row.cells[0], left, textTop, sumWidth());
        drawText(TextStyle::CellBold, row.cells[Duration], left,
                 textTop + (sumOnOneLine(row) ? 0 : shape.lineHeight), sumWidth(),
                 PANGO_ALIGN_RIGHT);
        if (m_columns.shown(Amount))
            drawText(TextStyle::CellBold, row.cells[Amount], m_columns.left(Amount) + kCellPadding,
                     textTop, m_columns.textWidth(Amount), PANGO_ALIGN_RIGHT);
        m_pdf.drawRule(kLeftMargin, kLeftMargin + kTextWidth, top + shape.height(), 0.5);
    }

    void drawEntry(const Row& row, const RowShape& shape, const std::vector<RowPart>& parts,
                   KeptActivity* kept) {
        // The fixed cells' lines, from their slots; the activity's as it was kept or laid out.
        std::vector<std::pair<PangoLayoutLine*, std::int64_t>> cellLines[Activity];
        for (int column = 0; column < Activity; ++column) {
            if (!m_columns.shown(static_cast<Column>(column)))
                continue;
            TextLayout::forEachLine(cellLayout(row, column),
                                    [&](PangoLayoutLine* line, std::int64_t x) {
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
            const std::int64_t baseline = m_head.bodyTop + part.top + kRowPadding / 2 +
                                          (lineAt - part.firstLine) * shape.lineHeight +
                                          m_layout.ascent(TextStyle::Cell);
            for (int column = 0; column < Activity; ++column)
                if (static_cast<std::size_t>(lineAt) < cellLines[column].size()) {
                    const auto& [line, x] = cellLines[column][static_cast<std::size_t>(lineAt)];
                    m_pdf.drawLine(line,
                                   m_columns.left(static_cast<Column>(column)) + kCellPadding + x,
                                   baseline);
                }
            if (activity != nullptr)
                m_pdf.drawLine(activity, m_columns.left(Activity) + kCellPadding + activityX,
                               baseline);
            if (lineAt++ == 0)
                m_shownSeconds += row.seconds;
            if (lineAt == part.firstLine + part.lineCount)
                m_pdf.drawRule(kLeftMargin, kLeftMargin + kTextWidth,
                               m_head.bodyTop + part.top + part.lineCount * shape.lineHeight +
                                   shape.padding,
                               0.25, 0.6);
        };
        if (kept != nullptr && kept->layout) {
            m_replaced += kept->replaced;
            TextLayout::forEachLine(kept->layout.get(), drawLine);
            kept->layout.reset();
        } else {
            m_layout.forEachTextLine(row.comment, pageText(), m_columns.textWidth(Activity),
                                     drawLine, m_replaced);
        }
        m_longWordsBroken += timesheet::longWordsIn(row.comment);
        while (lineAt < shape.lines)
            drawLine(nullptr, 0);
    }

    void drawTotal(const Row& row, const RowPart& part) {
        turnTo(part.page);
        const std::int64_t top = m_head.bodyTop + part.top;
        m_pdf.drawRule(kLeftMargin, kLeftMargin + kTextWidth, top + kTotalGap / 2, 1.0);
        PangoLayout* const text = totalLayout(row);
        drawLayout(text, TextStyle::Total, kLeftMargin + kCellPadding, top + kTotalGap);
        const std::int64_t lineY =
            top + kTotalGap + TextLayout::lineCount(text) * m_layout.lineHeight(TextStyle::Total) +
            kSignatureRoom;
        const std::int64_t half = signatureWidth();
        for (int side = 0; side < 2; ++side) {
            const std::int64_t left = kLeftMargin + side * (kTextWidth - half);
            m_pdf.drawRule(left, left + half, lineY, 0.6);
            drawLayout(m_signatures[side].get(), TextStyle::Small, left, lineY + points(2));
        }
    }

    // --- A timesheet: measured, then drawn ---

    using PlacedRow = std::function<void(const Row&, const RowShape&, KeptActivity*)>;

    // Calls onRow for each row of `sheet` with its shape, measured (and its
    // activity kept) when `measuring`, else from what measuring kept. The
    // last entry and its week's sum are held back until the total comes, so
    // that their shapes say what must share their page.
    void shapeRows(const Sheet& sheet, bool measuring, const PlacedRow& onRow) {
        struct Held {
            Row row;
            RowShape shape;
            KeptActivity* kept;
        };
        std::vector<Held> held;
        std::size_t entry = 0;
        const auto shaped = [&](const Row& row) {
            KeptActivity* kept = nullptr;
            if (row.kind == Row::Kind::Entry && entry++ < m_kept.size())
                kept = &m_kept[entry - 1];
            RowShape shape = measuring || kept == nullptr
                                 ? measureRow(row, measuring ? kept : nullptr)
                                 : keptShape(row, *kept);
            if (row.keptWithTotal) {
                held.push_back({row, shape, kept});
                return;
            }
            if (row.kind == Row::Kind::Total) {
                std::int64_t below = shape.height();
                for (auto at = held.rbegin(); at != held.rend(); ++at) {
                    at->shape.keptBelow = below;
                    below += at->shape.height();
                }
                for (Held& each : held)
                    onRow(each.row, each.shape, each.kept);
            }
            onRow(row, shape, kept);
        };
        forEachRow(sheet, m_rules, shaped, m_marked ? &m_marks : nullptr, &m_check);
    }

    // Counts the pages of `sheet`, keeping the first rows' activities.
    std::size_t paginate(const Sheet& sheet) {
        PageFiller filler(bodyBottom() - m_head.bodyTop, carriedHeight());
        m_kept.clear();
        m_kept.resize(std::min(sheet.entries(), kKeptActivities));
        shapeRows(sheet, true, [&](const Row&, const RowShape& shape, KeptActivity*) {
            filler.place(shape, [](const RowPart&) {});
        });
        return filler.pages();
    }

    // Draws `sheet`'s rows on its pages, broken where paginate broke them.
    void drawSheet(const Sheet& sheet) {
        PageFiller filler(bodyBottom() - m_head.bodyTop, carriedHeight());
        m_page = kNoPage;
        m_shownSeconds = 0;
        std::vector<RowPart> parts;
        shapeRows(sheet, false, [&](const Row& row, const RowShape& shape, KeptActivity* kept) {
            parts.clear();
            filler.place(shape, [&](const RowPart& part) { parts.push_back(part); });
            drawRow(row, shape, parts, kept);
            if (row.kind == Row::Kind::Entry)
                ++m_entriesDrawn;
        });
        endPage();
    }

    // The shape of an entry whose activity was kept: its cells' lines again
    // (their layouts are kept by text), the activity's from the kept layout.
    RowShape keptShape(const Row& row, const KeptActivity& kept) {
        if (!kept.layout)
            return measureRow(row, nullptr);
        RowShape shape;
        shape.lineHeight = m_layout.lineHeight(TextStyle::Cell);
        shape.padding = kRowPadding;
        shape.splittable = true;
        shape.lines = TextLayout::lineCount(kept.layout.get());
        for (int column = 0; column < Activity; ++column)
            if (m_columns.shown(static_cast<Column>(column)))
                shape.lines = std::max(shape.lines, TextLayout::lineCount(cellLayout(row, column)));
        return shape;
    }

    void writeSheet(const Sheet& sheet) {
        m_sheet = &sheet;
        m_totalLines = 0;
        setHead(sheet);
        m_head = measureHead(true);
        m_sheetPages = paginate(sheet);
        drawSheet(sheet);
        m_kept.clear();
        m_sheet = nullptr;
    }

    // A document without entries still is one: a page that says so.
    void writeEmptyDocument() {
        m_head = measureHead(false);
        drawHead(m_head, true);
        drawText(TextStyle::HeadValue,
                 m_groups.filteredOut() > 0 ? "Kein Eintrag entspricht der Auswahl."
                                            : "Die Quelle enth\xC3\xA4lt keine Eintr\xC3\xA4ge.",
                 kLeftMargin, m_head.bodyTop, kTextWidth);
        m_page = 0;
        m_sheetPages = 1;
        endPage();
    }

    static constexpr std::size_t kNoPage = std::numeric_limits<std::size_t>::max();

    const Store& m_store;
    const EntryGroups& m_groups;
    DocumentSink& m_sink;
    BillingRules m_rules;
    CheckOptions m_check;
    // The entries the check found something in; marked in a column of
    // their own where the document holds any (m_marked).
    EntryMarks m_marks;
    bool m_marked = false;
    std::string m_billingText;
    std::string m_name;
    PdfDocument m_pdf;
    TextLayout m_layout;
    TableColumns m_columns;
    std::int64_t m_labelWidth = kHeadLabelWidth;
    LayoutPointer m_title;
    LayoutPointer m_labels[HeadFieldCount];
    LayoutPointer m_columnTitles[ColumnCount];
    LayoutPointer m_signatures[2];
    // The current timesheet's head: its fields' values, its month, where they go.
    LayoutPointer m_values[HeadFieldCount];
    LayoutPointer m_month;
    // The current timesheet's total with the explanation of its marks.
    LayoutPointer m_legendTotal;
    HeadPlace m_head;
    std::uint64_t m_replaced = 0;
    std::uint64_t m_givenReplaced = 0; // in the name and the source's file name
    std::uint64_t m_longWordsBroken = 0;
    std::uint64_t m_headsCut = 0;
    // The entries drawn so far, of all timesheets.
    std::uint64_t m_entriesDrawn = 0;
    // The timesheet being drawn.
    const Sheet* m_sheet = nullptr;
    std::vector<KeptActivity> m_kept; // by entry, its first kKeptActivities
    std::int64_t m_totalLines = 0;    // of the timesheet's total, once measured
    // The durations of the entries begun on the pages drawn so far, carried over.
    std::int64_t m_shownSeconds = 0;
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
    // The libraries' fixed needs and the font, before the first page: what
    // cannot be had ends the conversion here, with its reason.
    timesheet::reserveLibraryNeeds();
    timesheet::checkTimesheetFont("DejaVu Sans");
    return TimesheetWriter(store, groups, options, sink).write();
}

} // namespace kvconv
