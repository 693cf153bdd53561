// The lists of rows a spreadsheet's sheets hold, whatever its package: the
// entries on "Einträge", their sums per project and month on "Summen" and
// per project and year on "Jahre" (with the total of all entries below),
// and, where the check of the records found something in the entries
// written, one row per finding on "Prüfung"; each continued on further
// sheets past the rows one sheet holds. A list says
// what stands in each column of its rows; the package's cells (XlsxCells,
// OdsCells) turn each value into the package's markup, so both packages
// write the same cells from one place.
//
// A new sheet is one class derived from SheetListOf (in a file that
// includes XlsxSheetXml.h and OdsSheetXml.h) and one line in
// spreadsheetLists().
#pragma once

#include "document/spreadsheet/CellText.h"
#include "document/spreadsheet/SheetCaptions.h"
#include "document/spreadsheet/Sheets.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kvconv {

class EntryGroups;
class Store;
struct RecordCheck;
class XlsxCells;
class OdsCells;

class SheetList {
public:
    virtual ~SheetList() = default;

    // The name of the list's sheet `sheet`, counted from 0 among its own.
    virtual std::string sheetName(std::size_t sheet) const = 0;
    virtual const std::vector<ColumnHead>& heads() const = 0;
    // Rows below the header, over all the list's sheets.
    virtual std::size_t rows() const = 0;
    // Rows at the list's end that its filter leaves out: a total, which
    // sorting the rows above it must not move among them.
    virtual std::size_t totalRows() const { return 0; }
    // The most bytes the texts of row `row` take, a text of n bytes taking
    // textBound(n) in the package's markup.
    virtual std::uint64_t textsBound(std::size_t row, SheetCaptions::TextBound textBound) const = 0;
    // The entries delivered, in document order, once the rows before `end`
    // are written.
    virtual std::uint64_t entriesDelivered(std::size_t end) const = 0;

    // Row `row` (counted from 0 over all the list's sheets) into the cells.
    virtual void writeRow(std::size_t row, XlsxCells& cells, TextCounts& texts) const = 0;
    virtual void writeRow(std::size_t row, OdsCells& cells, TextCounts& texts) const = 0;
    // A workbook sheet's links to other cells (its <hyperlinks>, which stand
    // after the rows), for the sheet of `rows` rows from `firstRow` on; empty for none.
    virtual std::string xlsxLinks(std::size_t firstRow, std::size_t rows) const {
        (void)firstRow;
        (void)rows;
        return {};
    }
};

// A list that writes a row's cells once for every package: Derived has
//   template <typename Cells>
//   void writeCells(std::size_t row, Cells& cells, TextCounts& texts) const;
// calling on `cells` integer, text, label, link, date, dateTime, duration,
// hours, month or empty for each column in turn.
template <typename Derived> class SheetListOf : public SheetList {
public:
    void writeRow(std::size_t row, XlsxCells& cells, TextCounts& texts) const final {
        static_cast<const Derived&>(*this).writeCells(row, cells, texts);
    }
    void writeRow(std::size_t row, OdsCells& cells, TextCounts& texts) const final {
        static_cast<const Derived&>(*this).writeCells(row, cells, texts);
    }
};

// What the lists read: the store, its entries in document order, the
// captions with the package's bound of a text, and what the check of the
// records found (null: nothing shown).
struct SheetSource {
    const Store& store;
    const EntryGroups& groups;
    const SheetCaptions& captions;
    const RecordCheck* findings = nullptr;
};

// The lists in the order of their sheets. The sums are summed here, before
// any sheet is written, since a package names every sheet before the first.
// Throws std::bad_alloc where they would not fit in the memory left.
std::vector<std::unique_ptr<SheetList>> spreadsheetLists(const SheetSource& source);

// One sheet of the document: a list's rows from `firstRow` on.
struct PlannedSheet {
    const SheetList* list = nullptr;
    std::string name;
    std::size_t index = 0;    // among all sheets of the document
    std::size_t firstRow = 0; // of the list
    std::size_t rows = 0;     // below the header
    std::size_t filtered = 0; // of them, the rows its filter covers

    std::size_t columns() const { return list->heads().size(); }
};

// Every list's sheets in document order: at least one a list, for its header.
std::vector<PlannedSheet> planSheets(std::span<const std::unique_ptr<SheetList>> lists);

} // namespace kvconv
