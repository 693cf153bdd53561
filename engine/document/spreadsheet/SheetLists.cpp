#include "document/spreadsheet/SheetLists.h"

#include "document/EntryGroups.h"
#include "document/StandardText.h"
#include "document/spreadsheet/MonthlySums.h"
#include "document/spreadsheet/OdsSheetXml.h"
#include "document/spreadsheet/XlsxSheetXml.h"
#include "document/spreadsheet/YearlySums.h"
#include "model/Store.h"

#include <algorithm>
#include <utility>

namespace kvconv {

namespace {

// A row's caption: empty for a project number of no listed project.
template <typename Cells>
void writeCaption(const SheetCaptions& captions, std::int64_t project, Cells& cells,
                  TextCounts& texts) {
    if (!captions.hasCaption(project)) {
        cells.empty();
        return;
    }
    CaptionRoom room;
    cells.text(captions.caption(project, room), texts);
}

// "Einträge": one row per entry.
class EntriesList final : public SheetListOf<EntriesList> {
public:
    explicit EntriesList(const SheetSource& source)
        : m_source(source), m_heads(headsOf(kEntriesColumns)),
          m_defaultProject(documentDefaultProject(source.store)) {}

    std::string sheetName(std::size_t sheet) const override { return entriesSheetName(sheet); }
    const std::vector<ColumnHead>& heads() const override { return m_heads; }
    std::size_t rows() const override { return m_source.groups.size(); }
    std::uint64_t textsBound(std::size_t row, SheetCaptions::TextBound textBound) const override {
        const Entry& entry = m_source.groups.entry(row);
        return m_source.captions.bound(entry.project) + textBound(entry.comment.size());
    }
    std::uint64_t entriesDelivered(std::size_t end) const override { return end; }

    template <typename Cells>
    void writeCells(std::size_t row, Cells& cells, TextCounts& texts) const {
        const Entry& entry = m_source.groups.entry(row);
        const std::int64_t project = entry.project;
        const ShownTime start = showTime(entry.startTime);
        const ShownTime end = showTime(entry.endTime);
        std::int64_t seconds = 0;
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
            }
        }
    }

private:
    SheetSource m_source;
    std::vector<ColumnHead> m_heads;
    std::size_t m_defaultProject;
};

// "Summen": each project's entries, time and hours per month.
class MonthSumsList final : public SheetListOf<MonthSumsList> {
public:
    MonthSumsList(const SheetSource& source, std::vector<MonthRow> months)
        : m_source(source), m_heads(headsOf(kSumsColumns)), m_months(std::move(months)) {}

    std::string sheetName(std::size_t sheet) const override { return sumsSheetName(sheet); }
    const std::vector<ColumnHead>& heads() const override { return m_heads; }
    std::size_t rows() const override { return m_months.size(); }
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
    }

private:
    SheetSource m_source;
    std::vector<ColumnHead> m_heads;
    std::vector<MonthRow> m_months;
};

// "Jahre": each project's entries, time and hours per year, and below them
// the total of all entries.
class YearSumsList final : public SheetListOf<YearSumsList> {
public:
    YearSumsList(const SheetSource& source, std::vector<YearRow> years)
        : m_source(source), m_heads(headsOf(kYearsColumns)), m_years(std::move(years)) {
        m_total.entries = source.groups.size();
        for (const YearRow& year : m_years)
            m_total.seconds += year.seconds;
    }

    std::string sheetName(std::size_t sheet) const override { return yearsSheetName(sheet); }
    const std::vector<ColumnHead>& heads() const override { return m_heads; }
    std::size_t rows() const override { return m_years.size() + 1; }
    std::size_t totalRows() const override { return 1; }
    std::uint64_t textsBound(std::size_t row, SheetCaptions::TextBound) const override {
        return row < m_years.size() ? m_source.captions.bound(m_years[row].project) : 0;
    }
    std::uint64_t entriesDelivered(std::size_t) const override { return m_source.groups.size(); }

    template <typename Cells>
    void writeCells(std::size_t row, Cells& cells, TextCounts& texts) const {
        const bool total = row == m_years.size();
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
    }

private:
    SheetSource m_source;
    std::vector<ColumnHead> m_heads;
    std::vector<YearRow> m_years;
    YearRow m_total;
};

} // namespace

std::vector<std::unique_ptr<SheetList>> spreadsheetLists(const SheetSource& source) {
    std::vector<MonthRow> months = sumMonths(source.groups);
    std::vector<YearRow> years = sumYears(months);
    std::vector<std::unique_ptr<SheetList>> lists;
    lists.push_back(std::make_unique<EntriesList>(source));
    lists.push_back(std::make_unique<MonthSumsList>(source, std::move(months)));
    lists.push_back(std::make_unique<YearSumsList>(source, std::move(years)));
    return lists;
}

std::vector<PlannedSheet> planSheets(std::span<const std::unique_ptr<SheetList>> lists) {
    std::vector<PlannedSheet> sheets;
    for (const std::unique_ptr<SheetList>& list : lists) {
        const std::size_t rows = list->rows();
        const std::size_t count = sheetsFor(rows);
        for (std::size_t sheet = 0; sheet < count; ++sheet) {
            PlannedSheet planned;
            planned.list = list.get();
            planned.name = list->sheetName(sheet);
            planned.index = sheets.size();
            planned.firstRow = sheet * rowsPerSheet();
            planned.rows = rowsOfSheet(rows, sheet);
            planned.filtered = planned.rows;
            if (sheet + 1 == count)
                planned.filtered -= std::min(planned.rows, list->totalRows());
            sheets.push_back(std::move(planned));
        }
    }
    return sheets;
}

} // namespace kvconv
