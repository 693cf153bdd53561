/*
 * Turns the document's entries into row lists and cuts these into sheets. spreadsheetLists sums
 * the entries by month, derives the years from the months, and hands each list its finished rows;
 * the findings list is added only if it has rows. A list then answers by row number: its heads, a
 * bound for its texts, and its cells through writeCells, a template over the cell writer, so that
 * one body serves any format whose writer has the same calls. Cells go strictly left to right
 * without a column number, so heads and writeCells must agree in order and count. planSheets comes
 * last and divides each list's rows among sheets, which keep pointers to the lists.
 */
#include "document/spreadsheet/SheetLists.h"

#include "check/RecordCheck.h"
#include "document/Billing.h"
#include "document/EntryGroups.h"
#include "document/StandardText.h"
#include "document/spreadsheet/MonthlySums.h"
#include "document/spreadsheet/OdsSheetXml.h"
#include "document/spreadsheet/XlsxSheetXml.h"
#include "document/spreadsheet/YearlySums.h"
#include "model/Store.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace kvconv {

namespace {

// A row's caption: empty for a project number of no listed project.
template <typename Cells>
void writeCaption(const SheetCaptions& captions, std::int64_t project, Cells& cells,
                  TextCounts& texts) {
    // The number's cell must still be passed over; without empty() the cells after it would move
    // one column to the left.
    if (!captions.hasCaption(project)) {
        cells.empty();
        return;
    }
    // The returned view can point into `room` when the caption is a made one, so `room` has to
    // live until cells.text has returned.
    CaptionRoom room;
    cells.text(captions.caption(project, room), texts);
}

// The columns billing rules add after a sum's own: the billed time and
// hours where they round, and the amount of the billed time (as a
// timesheet's total has it) where they name a rate.
std::vector<ColumnHead> billedSumHeads(const BillingRules& rules) {
    std::vector<ColumnHead> heads;
    // The two conditions here are the ones writeBilledSum tests, in the same order. Rules that
    // round and charge give three heads, rules that only charge give one, and rules that do
    // neither give none.
    if (billingRounds(rules)) {
        heads.push_back({"Dauer gerundet"});
        heads.push_back({"Stunden gerundet"});
    }
    if (billingCharges(rules))
        heads.push_back({"Betrag (\xE2\x82\xAC)"});
    return heads;
}

// Writes exactly the cells billedSumHeads has heads for, so a change to one needs the same change
// in the other. The amount is taken from `billedSeconds` even where nothing is rounded; callers
// then pass the plain sum.
template <typename Cells>
void writeBilledSum(const BillingRules& rules, std::int64_t billedSeconds, Cells& cells) {
    if (billingRounds(rules)) {
        cells.duration(billedSeconds);
        cells.hours(billedSeconds);
    }
    if (billingCharges(rules))
        cells.amount(billedCents(rules, billedSeconds));
}

// The billed heads go to the end because the sum lists call writeBilledSum after the loop over
// their own columns.
template <typename Columns>
std::vector<ColumnHead> sumHeads(const Columns& columns, const BillingRules& rules) {
    std::vector<ColumnHead> heads = headsOf(columns);
    const std::vector<ColumnHead> billed = billedSumHeads(rules);
    heads.insert(heads.end(), billed.begin(), billed.end());
    return heads;
}

// "Einträge": one row per entry.
class EntriesList final : public SheetListOf<EntriesList> {
public:
    explicit EntriesList(const SheetSource& source)
        : m_source(source), m_heads(headsOf(kEntriesColumns)),
          m_defaultProject(documentDefaultProject(source.store)),
          m_billedColumns(billedEntryColumns(source.billing)) {
        // These heads come from the same m_billedColumns that writeBilledCells walks, so heads and
        // cells keep one order whatever the rules add.
        const std::vector<ColumnHead> billed = headsOf(m_billedColumns);
        m_heads.insert(m_heads.end(), billed.begin(), billed.end());
    }

    // entryPlace in the findings list builds its links from the same entriesSheetName, so the
    // sheets must keep exactly these names or the links lead nowhere.
    std::string sheetName(std::size_t sheet) const override { return entriesSheetName(sheet); }
    const std::vector<ColumnHead>& heads() const override { return m_heads; }
    std::size_t rows() const override { return m_source.groups.size(); }
    // Counts the two cells of a row whose length depends on stored text, the caption and the
    // comment. The caption's bound was worked out beforehand and is 0 for an unlisted project; the
    // comment's is computed on each call.
    std::uint64_t textsBound(std::size_t row, SheetCaptions::TextBound textBound) const override {
        const Entry& entry = m_source.groups.entry(row);
        return m_source.captions.bound(entry.project) + textBound(entry.comment.size());
    }
    // One row is one entry, so after the rows up to `end` just `end` entries are delivered. The
    // other lists return the full number of entries instead, as their rows are made from all of
    // them.
    std::uint64_t entriesDelivered(std::size_t end) const override { return end; }

    template <typename Cells>
    void writeCells(std::size_t row, Cells& cells, TextCounts& texts) const {
        // Rows follow the order of the groups, not that of the store; the findings list counts its
        // entry rows in the same order.
        const Entry& entry = m_source.groups.entry(row);
        const std::int64_t project = entry.project;
        const ShownTime start = showTime(entry.startTime);
        const ShownTime end = showTime(entry.endTime);
        std::int64_t seconds = 0;
        // Where shownDuration returns false, `seconds` has no meaning and both the duration and
        // the hours stay empty, rather than showing a 0 that would read as a measured time.
        const bool hasDuration = shownDuration(start, end, seconds);
        for (const FieldColumn<EntryField>& column : kEntriesColumns) {
            switch (column.field) {
            case EntryField::ProjectNumber:
                cells.integer(project);
                break;
            case EntryField::Caption:
                writeCaption(m_source.captions, project, cells, texts);
                break;
            case EntryField::IsDefaultProject:
                // Writes 1 or 0. The test for a positive number comes before the cast because -1
                // as a size_t would become the largest value, and because a project number 0 would
                // otherwise equal a default project of 0.
                cells.integer(project > 0 && static_cast<std::size_t>(project) == m_defaultProject);
                break;
            case EntryField::Date:
                cells.date(start);
                break;
            case EntryField::Start:
                cells.dateTime(start);
                break;
            case EntryField::End:
                cells.dateTime(end);
                break;
            case EntryField::Duration:
                if (hasDuration)
                    cells.duration(seconds);
                else
                    cells.empty();
                break;
            case EntryField::Hours:
                if (hasDuration)
                    cells.hours(seconds);
                else
                    cells.empty();
                break;
            case EntryField::Comment:
                cells.text(entry.comment, texts);
                break;
            default: // the billed fields, which follow
                break;
            }
        }
        if (!m_billedColumns.empty())
            writeBilledCells(start, end, cells);
    }

private:
    // The columns billing rules add after the entry's own.
    template <typename Cells>
    void writeBilledCells(const ShownTime& start, const ShownTime& end, Cells& cells) const {
        const BillingRules& rules = m_source.billing;
        // Start and end are turned into billed times separately, the last argument telling the end
        // from the start. The duration is then the span between these two, so the billed duration,
        // hours and amount agree with the billed start and end shown beside them.
        const ShownTime billedStart = billedTime(rules, start, false);
        const ShownTime billedEnd = billedTime(rules, end, true);
        std::int64_t seconds = 0;
        const bool hasDuration = shownDuration(billedStart, billedEnd, seconds);
        for (const FieldColumn<EntryField>& column : m_billedColumns) {
            switch (column.field) {
            case EntryField::BilledStart:
                cells.dateTime(billedStart);
                break;
            case EntryField::BilledEnd:
                cells.dateTime(billedEnd);
                break;
            case EntryField::BilledDuration:
                if (hasDuration)
                    cells.duration(seconds);
                else
                    cells.empty();
                break;
            case EntryField::BilledHours:
                if (hasDuration)
                    cells.hours(seconds);
                else
                    cells.empty();
                break;
            case EntryField::Amount:
                if (hasDuration)
                    cells.amount(billedCents(rules, seconds));
                else
                    cells.empty();
                break;
            default:
                // A field without a case of its own still takes up its column, so that the cells
                // after it stay under their heads.
                cells.empty();
                break;
            }
        }
    }

    SheetSource m_source;
    std::vector<ColumnHead> m_heads;
    std::size_t m_defaultProject;
    std::vector<FieldColumn<EntryField>> m_billedColumns;
};

// "Summen": each project's entries, time and hours per month.
class MonthSumsList final : public SheetListOf<MonthSumsList> {
public:
    // `billed` is either empty or holds one value per month in the order of `months`; writeCells
    // indexes both with the same row.
    MonthSumsList(const SheetSource& source, std::vector<MonthRow> months,
                  std::vector<std::int64_t> billed)
        : m_source(source), m_heads(sumHeads(kSumsColumns, source.billing)),
          m_months(std::move(months)), m_billed(std::move(billed)) {}

    std::string sheetName(std::size_t sheet) const override { return sumsSheetName(sheet); }
    const std::vector<ColumnHead>& heads() const override { return m_heads; }
    std::size_t rows() const override { return m_months.size(); }
    // The caption is the only stored text in a row. Its bound is already kept by the captions
    // object, so the function passed in is not needed.
    std::uint64_t textsBound(std::size_t row, SheetCaptions::TextBound) const override {
        return m_source.captions.bound(m_months[row].project);
    }
    std::uint64_t entriesDelivered(std::size_t) const override { return m_source.groups.size(); }

    template <typename Cells>
    void writeCells(std::size_t row, Cells& cells, TextCounts& texts) const {
        const MonthRow& sum = m_months[row];
        for (const FieldColumn<MonthField>& column : kSumsColumns) {
            switch (column.field) {
            case MonthField::ProjectNumber:
                cells.integer(sum.project);
                break;
            case MonthField::Caption:
                writeCaption(m_source.captions, sum.project, cells, texts);
                break;
            case MonthField::Month:
                // The month is a single count, year x 12 + month - 1: March 2024 is 2024 x 12 + 2
                // = 24290, from which OdsCells gets back 24290 / 12 = 2024 and 24290 % 12 + 1 = 3.
                // A negative count gives an empty cell there.
                cells.month(sum.month, sum.firstDay);
                break;
            case MonthField::Entries:
                cells.integer(static_cast<std::int64_t>(sum.entries));
                break;
            case MonthField::Duration:
                cells.duration(sum.seconds);
                break;
            case MonthField::Hours:
                cells.hours(sum.seconds);
                break;
            }
        }
        // An empty m_billed means that no rule rounds, and the plain seconds are then the billed
        // ones; an amount can still follow from them.
        writeBilledSum(m_source.billing, m_billed.empty() ? sum.seconds : m_billed[row], cells);
    }

private:
    SheetSource m_source;
    std::vector<ColumnHead> m_heads;
    std::vector<MonthRow> m_months;
    std::vector<std::int64_t> m_billed; // beside each month where rules round
};

// "Jahre": each project's entries, time and hours per year, and below them
// the total of all entries.
class YearSumsList final : public SheetListOf<YearSumsList> {
public:
    YearSumsList(const SheetSource& source, std::vector<YearRow> years,
                 std::vector<std::int64_t> billed)
        : m_source(source), m_heads(sumHeads(kYearsColumns, source.billing)),
          m_years(std::move(years)), m_billed(std::move(billed)) {
        // The number of entries is taken straight from the groups, while the time is added up from
        // the year rows.
        m_total.entries = source.groups.size();
        for (const YearRow& year : m_years)
            m_total.seconds += year.seconds;
        // Without rounding the billed total equals the plain total. With it, the total is the sum
        // of the years' billed seconds and not a rounding of the plain total, so the column adds
        // up to the figure below it.
        m_billedTotal = m_total.seconds;
        if (!m_billed.empty()) {
            m_billedTotal = 0;
            for (const std::int64_t seconds : m_billed)
                m_billedTotal += seconds;
        }
    }

    std::string sheetName(std::size_t sheet) const override { return yearsSheetName(sheet); }
    const std::vector<ColumnHead>& heads() const override { return m_heads; }
    // The total counts as a row of its own after the last year. A document without entries
    // therefore still has one row here, and the row number equal to m_years.size() is valid in the
    // methods below.
    std::size_t rows() const override { return m_years.size() + 1; }
    // planSheets takes this many rows off the filter of the list's last sheet, so that filtering
    // or sorting the years leaves the total in its place.
    std::size_t totalRows() const override { return 1; }
    std::uint64_t textsBound(std::size_t row, SheetCaptions::TextBound) const override {
        // The total row has no element in m_years, and its only text is the fixed "Gesamt", for
        // which no bound is counted.
        return row < m_years.size() ? m_source.captions.bound(m_years[row].project) : 0;
    }
    std::uint64_t entriesDelivered(std::size_t) const override { return m_source.groups.size(); }

    template <typename Cells>
    void writeCells(std::size_t row, Cells& cells, TextCounts& texts) const {
        const bool total = row == m_years.size();
        // In m_total only the entries and the seconds are filled in. The cases for project number,
        // caption and year therefore look at `total` before they read anything from `sum`.
        const YearRow& sum = total ? m_total : m_years[row];
        for (const FieldColumn<YearField>& column : kYearsColumns) {
            switch (column.field) {
            case YearField::ProjectNumber:
                if (total)
                    cells.empty();
                else
                    cells.integer(sum.project);
                break;
            case YearField::Caption:
                if (total)
                    cells.label("Gesamt");
                else
                    writeCaption(m_source.captions, sum.project, cells, texts);
                break;
            case YearField::Year:
                // A negative year stands for no year and gives an empty cell, as a negative month
                // does on the months' sheet.
                if (total || sum.year < 0)
                    cells.empty();
                else
                    cells.integer(sum.year);
                break;
            case YearField::Entries:
                cells.integer(static_cast<std::int64_t>(sum.entries));
                break;
            case YearField::Duration:
                cells.duration(sum.seconds);
                break;
            case YearField::Hours:
                cells.hours(sum.seconds);
                break;
            }
        }
        // The amount of the total row is computed from the total's billed seconds; it is not added
        // up from the amounts of the rows above.
        writeBilledSum(m_source.billing,
                       total              ? m_billedTotal
                       : m_billed.empty() ? sum.seconds
                                          : m_billed[row],
                       cells);
    }

private:
    SheetSource m_source;
    std::vector<ColumnHead> m_heads;
    std::vector<YearRow> m_years;
    std::vector<std::int64_t> m_billed; // beside each year where rules round
    YearRow m_total;
    std::int64_t m_billedTotal = 0;
};

// "Prüfung": one row per finding of the check of the records whose entry
// the document holds, with the rows of "Einträge" it concerns named. A
// finding of entries the filters left out is not shown, nor anything of an
// entry left out: a workbook made for one client shows no other's texts.
class FindingsList final : public SheetListOf<FindingsList> {
public:
    // A row's other entry: none, or one the document does not hold.
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    // The two markers are the largest values of the type, so `other < kLeftOut` is the one test
    // for a real row and rules out both.
    static constexpr std::size_t kLeftOut = kNone - 1;

    // `finding` points into the source's vector of findings, which must stay alive and unchanged
    // for as long as the list is used.
    struct FindingRow {
        const Finding* finding = nullptr;
        std::size_t row = 0;       // of the entry on "Einträge", in document order
        std::size_t other = kNone; // of the other entry, for an overlap, a duplicate, a rest
    };

    FindingsList(const SheetSource& source, std::vector<FindingRow> rows)
        : m_source(source), m_rows(std::move(rows)) {}

    // The findings of the entries the document holds, in the check's order.
    static std::vector<FindingRow> rowsOf(const SheetSource& source) {
        std::vector<FindingRow> rows;
        // Both a check that was not run (null) and one that found nothing give no rows, and
        // spreadsheetLists then adds no such sheet.
        if (source.findings == nullptr || source.findings->findings.empty())
            return rows;
        const std::vector<Finding>& findings = source.findings->findings;
        // The entries the findings name, and where each stands in the document:
        // memory grows with the findings kept, not with the entries.
        std::vector<std::uint64_t> named;
        // Entries are named by their index in the store. An overlap of 7 and 3 and another finding
        // of 7 collect 7, 3, 7, which sorting and removing doubles turns into 3, 7.
        for (const Finding& finding : findings) {
            named.push_back(finding.entry);
            if (finding.other != kNoEntry)
                named.push_back(finding.other);
        }
        std::sort(named.begin(), named.end());
        named.erase(std::unique(named.begin(), named.end()), named.end());
        // Runs parallel to `named`: position i holds the document row of entry named[i]. All start
        // as left out, and only entries met in the loop below get a row.
        std::vector<std::size_t> rowOfNamed(named.size(), kLeftOut);
        const Entry* const first = source.store.entries.data();
        for (std::size_t row = 0; row < source.groups.size(); ++row) {
            // The distance from the store's first entry gives the entry's index. This holds only
            // because groups.entry returns a reference into store.entries; a copy would make the
            // subtraction meaningless.
            const auto index = static_cast<std::uint64_t>(&source.groups.entry(row) - first);
            const auto found = std::lower_bound(named.begin(), named.end(), index);
            if (found != named.end() && *found == index)
                rowOfNamed[static_cast<std::size_t>(found - named.begin())] = row;
        }
        // The search needs no check for a miss, since every entry number other than kNoEntry that
        // a finding carries was put into `named` above.
        const auto rowOf = [&](std::uint64_t entry) {
            if (entry == kNoEntry)
                return kNone;
            return rowOfNamed[static_cast<std::size_t>(
                std::lower_bound(named.begin(), named.end(), entry) - named.begin())];
        };
        for (const Finding& finding : findings) {
            // If an overlap's first entry was left out and its other stands at row 4, the swap
            // gives row 4 with the other left out. Other kinds are not turned round: their finding
            // is dropped when its own entry is missing, even if the other one is held.
            FindingRow shown{&finding, rowOf(finding.entry), rowOf(finding.other)};
            // An overlap concerns both entries: the one written is shown.
            if (shown.row == kLeftOut && finding.kind == FindingKind::Overlap &&
                shown.other < kLeftOut)
                std::swap(shown.row, shown.other);
            if (shown.row != kLeftOut)
                rows.push_back(shown);
        }
        return rows;
    }

    std::string sheetName(std::size_t sheet) const override { return findingsSheetName(sheet); }
    const std::vector<ColumnHead>& heads() const override { return kHeads; }
    std::size_t rows() const override { return m_rows.size(); }
    std::uint64_t textsBound(std::size_t row, SheetCaptions::TextBound textBound) const override {
        // The program's own texts (kind, what was found, the rows named) take less than this.
        constexpr std::uint64_t kOwnTexts = 1024;
        const Entry& entry = m_source.groups.entry(m_rows[row].row);
        // The longest comment written is the first kCommentStart bytes and one byte for the
        // ellipsis, hence the + 1. Raising the length in writeCells alone would break this bound.
        return kOwnTexts + m_source.captions.bound(entry.project) + textBound(kCommentStart + 1);
    }
    std::uint64_t entriesDelivered(std::size_t) const override { return m_source.groups.size(); }

    template <typename Cells>
    void writeCells(std::size_t row, Cells& cells, TextCounts& texts) const {
        const FindingRow& shown = m_rows[row];
        const Finding& finding = *shown.finding;
        const Entry& entry = m_source.groups.entry(shown.row);
        cells.label(findingKindName(finding.kind));
        // Both branches must write five cells, from "Datum" to "Kommentar". For a day these are
        // the date and four empty ones for start, end, project and comment; "Zeile" still links to
        // the finding's entry.
        if (isDayKind(finding.kind)) {
            // A day's finding is about the day, not about one of its entries.
            cells.date(showTime(static_cast<double>(finding.day)));
            for (int column = 0; column < 4; ++column)
                cells.empty();
        } else {
            const ShownTime start = showTime(entry.startTime);
            cells.date(start);
            cells.dateTime(start);
            cells.dateTime(showTime(entry.endTime));
            writeCaption(m_source.captions, entry.project, cells, texts);
            // A comment of 40 bytes is written whole; one of 41 or more becomes its first 40 bytes
            // and the ellipsis. Windows-1252 has one byte per character, so the cut cannot split
            // one.
            if (entry.comment.size() > kCommentStart) {
                // Windows-1252's "…", as the store's bytes are.
                std::string start(entry.comment.substr(0, kCommentStart));
                start += '\x85';
                cells.text(start, texts);
            } else {
                cells.text(entry.comment, texts);
            }
        }
        cells.label(findingDetailText(finding));
        cells.link(entryPlace(shown.row));
        // Three cases: no second entry leaves the cell empty, one outside the document is only
        // mentioned without its row or texts, and one in the document is linked.
        if (shown.other == kNone)
            cells.empty();
        else if (shown.other == kLeftOut)
            cells.label("nicht in diesem Dokument");
        else
            cells.link(entryPlace(shown.other));
    }

    // The workbook's links from "Zeile" and "Andere Zeile" to the rows they name.
    std::string xlsxLinks(std::size_t firstRow, std::size_t rows) const override {
        std::string links;
        // `row` counts from the top of this sheet, while `entry` is a row of the whole entries
        // list. Adding 2 skips the header and the count from 0, so the sheet's first finding is in
        // row 2. The single quotes entryPlace may add do no harm inside the double-quoted
        // attribute.
        const auto add = [&links](char column, std::size_t row, std::size_t entry) {
            links += "<hyperlink ref=\"";
            links += column;
            links += std::to_string(row + 2) + "\" location=\"" + entryPlace(entry) + "\"/>";
        };
        for (std::size_t row = 0; row < rows; ++row) {
            // The caller's rows are those of one sheet, so firstRow leads to their place in the
            // full list.
            const FindingRow& shown = m_rows[firstRow + row];
            add(columnLetter(kRowColumn), row, shown.row);
            if (shown.other < kLeftOut)
                add(columnLetter(kRowColumn + 1), row, shown.other);
        }
        // Without links the wrapping element is left out too, so no empty <hyperlinks> is
        // returned.
        return links.empty() ? links : "<hyperlinks>" + links + "</hyperlinks>";
    }

private:
    static constexpr std::size_t kCommentStart = 40;
    // The column "Zeile"; "Andere Zeile" follows it.
    static constexpr std::size_t kRowColumn = 7;
    // No table of columns ties these heads to the cells, so their order has to be kept by hand in
    // step with writeCells, and kRowColumn, counted from 0, with the place of "Zeile".
    static inline const std::vector<ColumnHead> kHeads = {
        {"Art"},       {"Datum"},        {"Beginn"}, {"Ende"},        {"Projekt"},
        {"Kommentar"}, {"Befund", true}, {"Zeile"},  {"Andere Zeile"}};

    // A kind not named here is written as a finding of a single entry, with its times, caption and
    // comment. A new kind that concerns a whole day has to be added.
    static bool isDayKind(FindingKind kind) {
        return kind == FindingKind::LongWorkday || kind == FindingKind::ShortBreak ||
               kind == FindingKind::ShortRest || kind == FindingKind::SundayWork;
    }

    // The cell of an entry's row on its sheet, as a formula names it: "Einträge!A17".
    static std::string entryPlace(std::size_t row) {
        // Row 15 of the list is in A17 of the first sheet: 15 + 1 for the header + 1 as sheets
        // count from 1. The row that lies a full sheet further on has the same cell on the second
        // sheet. A sheet name with a space needs single quotes in a reference.
        const std::string sheet = entriesSheetName(row / rowsPerSheet());
        const std::string name = sheet.find(' ') == std::string::npos ? sheet : "'" + sheet + "'";
        return name + "!A" + std::to_string(row % rowsPerSheet() + 2);
    }

    SheetSource m_source;
    std::vector<FindingRow> m_rows;
};

} // namespace

std::vector<std::unique_ptr<SheetList>> spreadsheetLists(const SheetSource& source) {
    // The order matters: the years are summed from the months, and the billed years from the
    // months and their billed seconds. All four have to be ready before the months are moved into
    // their list below, which leaves the local vectors without their contents.
    std::vector<MonthRow> months = sumMonths(source.groups);
    std::vector<YearRow> years = sumYears(months);
    std::vector<std::int64_t> billedMonths =
        billedMonthSeconds(source.groups, months, source.billing);
    std::vector<std::int64_t> billedYears = sumYearSeconds(months, billedMonths);
    std::vector<std::unique_ptr<SheetList>> lists;
    // The order of the lists here is the order of the sheets, as planSheets goes through them from
    // first to last.
    lists.push_back(std::make_unique<EntriesList>(source));
    lists.push_back(
        std::make_unique<MonthSumsList>(source, std::move(months), std::move(billedMonths)));
    lists.push_back(
        std::make_unique<YearSumsList>(source, std::move(years), std::move(billedYears)));
    // Only a document that holds entries with findings has the sheet: one
    // made of a clean source stays as it was, and a client's has no empty page of it.
    if (std::vector<FindingsList::FindingRow> findings = FindingsList::rowsOf(source);
        !findings.empty())
        lists.push_back(std::make_unique<FindingsList>(source, std::move(findings)));
    return lists;
}

// Cuts each list into as many sheets as sheetsFor gives for its rows. With 10 rows to a sheet, the
// sheets of a list of 25 would begin at rows 0, 10 and 20.
std::vector<PlannedSheet> planSheets(std::span<const std::unique_ptr<SheetList>> lists) {
    std::vector<PlannedSheet> sheets;
    for (const std::unique_ptr<SheetList>& list : lists) {
        const std::size_t rows = list->rows();
        const std::size_t count = sheetsFor(rows);
        for (std::size_t sheet = 0; sheet < count; ++sheet) {
            PlannedSheet planned;
            // A plain pointer that owns nothing: the lists must outlive the planned sheets.
            planned.list = list.get();
            planned.name = list->sheetName(sheet);
            // Taken before the sheet is added, so it counts from 0 across all lists and not anew
            // for each.
            planned.index = sheets.size();
            planned.firstRow = sheet * rowsPerSheet();
            planned.rows = rowsOfSheet(rows, sheet);
            // The filter covers all rows of a sheet except the totals at the end of the list. Five
            // years and their total on one sheet make 6 rows, 5 of them filtered. The minimum
            // keeps the unsigned subtraction from going below 0 if the last sheet holds fewer rows
            // than there are totals.
            planned.filtered = planned.rows;
            if (sheet + 1 == count)
                planned.filtered -= std::min(planned.rows, list->totalRows());
            sheets.push_back(std::move(planned));
        }
    }
    return sheets;
}

} // namespace kvconv
