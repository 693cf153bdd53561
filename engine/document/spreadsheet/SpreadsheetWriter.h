// How a spreadsheet is written, whatever its package: the lists of
// SheetLists.h planned into sheets, the package's parts around them, and
// every sheet's rows formatted and deflated in pieces on all processors and
// handed to the zip archive in order, straight to the sink.
//
// A package (the workbook's, the OpenDocument spreadsheet's) gives:
//   using Cells                      its row of cells (XlsxCells, OdsCells)
//   static constexpr kTextBound      the most bytes a text cell takes
//   static constexpr kMemberPerSheet whether each sheet is a member of its own
//   static rowBytes(columns)         the most bytes a row takes besides its texts
//   begin(archive, sheets)           the parts before the first sheet
//   member(sheet)                    a sheet's member, for kMemberPerSheet
//   appendHead(out, sheet)           a sheet's beginning up to its first row
//   appendTail(out, sheet)           its end after its last row
//   end(archive, sheets)             the parts after the last sheet
#pragma once

#include "document/EntryGroups.h"
#include "document/spreadsheet/CellText.h"
#include "document/spreadsheet/SheetCaptions.h"
#include "document/spreadsheet/SheetLists.h"
#include "document/spreadsheet/SheetPieces.h"
#include "document/spreadsheet/ZipArchive.h"
#include "kvconv/DocumentFormats.h"

#include <memory>
#include <string>
#include <vector>

namespace kvconv {

template <typename Package>
DocumentCounts writeSpreadsheet(Package& package, const Store& store, const EntryGroups& groups,
                                const DocumentOptions& options, DocumentSink& sink) {
    ZipArchive archive(sink);
    const SheetCaptions captions(store, Package::kTextBound);
    const std::vector<std::unique_ptr<SheetList>> lists =
        spreadsheetLists({store, groups, captions, options.findings});
    const std::vector<PlannedSheet> sheets = planSheets(lists);
    package.begin(archive, sheets);

    // Every sheet's rows cut into pieces by a bound of each row's markup.
    std::vector<SheetPiece> pieces;
    std::vector<std::string> members;
    for (const PlannedSheet& sheet : sheets) {
        const std::uint64_t rowBytes = Package::rowBytes(sheet.columns());
        cutSheet(
            sheet.index, sheet.rows,
            [&](std::size_t row) {
                return rowBytes + sheet.list->textsBound(sheet.firstRow + row, Package::kTextBound);
            },
            pieces);
        if constexpr (Package::kMemberPerSheet)
            members.push_back(package.member(sheet));
    }
    // The pieces are then parts of one member, which the package begins
    // and ends: none begins or ends it.
    if constexpr (!Package::kMemberPerSheet) {
        for (SheetPiece& piece : pieces) {
            piece.first = false;
            piece.last = false;
        }
    }

    const std::vector<TextCounts> locals = writeSheetPieces<TextCounts>(
        archive, sink, pieces, members,
        [&](const SheetPiece& piece, std::string& out, TextCounts& texts) {
            const PlannedSheet& sheet = sheets[piece.sheet];
            if (piece.begin == 0)
                package.appendHead(out, sheet);
            for (std::size_t at = piece.begin; at < piece.end; ++at) {
                typename Package::Cells cells(out, at);
                sheet.list->writeRow(sheet.firstRow + at, cells, texts);
                cells.finish();
            }
            if (piece.end == sheet.rows)
                package.appendTail(out, sheet);
        },
        [&](const SheetPiece& piece) {
            const PlannedSheet& sheet = sheets[piece.sheet];
            return sheet.list->entriesDelivered(sheet.firstRow + piece.end);
        });
    DocumentCounts counts = groupCounts(groups);
    addTextCounts(counts, locals);

    package.end(archive, sheets);
    archive.finish();
    return counts;
}

} // namespace kvconv
