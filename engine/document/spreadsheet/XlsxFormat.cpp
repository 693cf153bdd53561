// The workbook for spreadsheets (an Office Open XML workbook): the sheets of
// SheetLists.h, dates, times and durations as number cells with their display
// formats, every text a text cell, never a formula.
//
// The workbook is a zip archive of XML parts, one member per sheet, written
// by the spreadsheets' skeleton (SpreadsheetWriter.h).
#include "document/Billing.h"
#include "document/FormatWriters.h"
#include "document/spreadsheet/SpreadsheetWriter.h"
#include "document/spreadsheet/XlsxPackageParts.h"
#include "document/spreadsheet/XlsxSheetXml.h"
#include "kvconv/DocumentFormats.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace kvconv {

namespace {

class XlsxPackage {
public:
    using Cells = XlsxCells;
    static constexpr SheetCaptions::TextBound kTextBound = cellTextBound;
    static constexpr bool kMemberPerSheet = true;

    static std::uint64_t rowBytes(std::size_t columns) {
        return std::max<std::uint64_t>(512, 64 * std::uint64_t(columns));
    }

    explicit XlsxPackage(const DocumentOptions& options)
        : m_title(options.sourceName), m_withAmounts(billingCharges(options.billing)) {}

    // Every sheet's rows are known before the first is written (the sums
    // are summed ahead), so the workbook part stands before the sheets.
    void begin(ZipArchive& archive, std::span<const PlannedSheet> sheets) const {
        std::vector<WorkbookSheet> described;
        for (const PlannedSheet& sheet : sheets)
            described.push_back({sheet.name, sheet.filtered, columnLetter(sheet.columns() - 1)});
        writePackageParts(archive, described, m_title, m_withAmounts);
    }

    static std::string member(const PlannedSheet& sheet) { return sheetPath(sheet.index); }

    static void appendHead(std::string& out, const PlannedSheet& sheet) {
        appendSheetHead(out, sheet.rows, sheet.list->heads(), sheet.index == 0);
    }

    static void appendTail(std::string& out, const PlannedSheet& sheet) {
        appendSheetTail(out, sheet.filtered, sheet.columns(),
                        sheet.list->xlsxLinks(sheet.firstRow, sheet.rows));
    }

    static void end(ZipArchive&, std::span<const PlannedSheet>) {}

private:
    std::string m_title;
    bool m_withAmounts;
};

} // namespace

DocumentCounts writeXlsxDocument(const Store& store, const EntryGroups& groups,
                                 const DocumentOptions& options, DocumentSink& sink) {
    XlsxPackage package(options);
    return writeSpreadsheet(package, store, groups, options, sink);
}

} // namespace kvconv
