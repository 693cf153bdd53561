// The workbook for spreadsheets (an Office Open XML workbook): the sheets of
// Sheets.h, dates, times and durations as number cells with their display
// formats, every text a text cell, never a formula.
//
// The workbook is a zip archive of XML parts, written straight to the sink as
// every format is. The sheets' rows are formatted and deflated in pieces on
// all processors and handed on in order, as the other formats' pieces are.
#include "document/EntryGroups.h"
#include "document/FormatWriters.h"
#include "document/spreadsheet/MonthlySums.h"
#include "document/spreadsheet/SheetCaptions.h"
#include "document/spreadsheet/SheetPieces.h"
#include "document/spreadsheet/Sheets.h"
#include "document/spreadsheet/XlsxPackageParts.h"
#include "document/spreadsheet/XlsxSheetXml.h"
#include "document/spreadsheet/ZipArchive.h"
#include "kvconv/DocumentFormats.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace kvconv {

namespace {

class WorkbookWriter {
public:
    WorkbookWriter(const Store& store, const EntryGroups& groups)
        : m_store(store), m_groups(groups), m_captions(store, cellTextBound) {}

    DocumentCounts write(DocumentSink& sink) {
        ZipArchive archive(sink);
        const std::size_t entries = m_groups.size();
        const std::size_t entrySheets = sheetsFor(entries);
        // Summed first: the package names every sheet before the first one.
        const std::vector<MonthRow> months = sumMonths(m_groups);
        const std::size_t sumsSheets = sheetsFor(months.size());
        writePackageParts(archive, entrySheets + sumsSheets);

        // The entries' sheets.
        std::vector<SheetPiece> pieces;
        std::vector<std::string> members;
        for (std::size_t sheet = 0; sheet < entrySheets; ++sheet) {
            const std::size_t first = sheet * rowsPerSheet();
            cutSheet(
                sheet, rowsOfSheet(entries, sheet),
                [&](std::size_t row) {
                    const Entry& entry = m_groups.entry(first + row);
                    return 512 + m_captions.bound(entry.project) +
                           cellTextBound(entry.comment.size());
                },
                pieces);
            members.push_back(sheetPath(sheet));
        }
        const std::vector<TextCounts> entryLocals = writeSheetPieces<TextCounts>(
            archive, sink, pieces, members,
            [&](const SheetPiece& piece, std::string& out, TextCounts& local) {
                formatEntryPiece(piece, out, local);
            },
            [](const SheetPiece& piece) { return piece.sheet * rowsPerSheet() + piece.end; });
        addTextCounts(m_counts, entryLocals);

        // Their sums per project and month, in document order.
        pieces.clear();
        for (std::size_t sheet = 0; sheet < sumsSheets; ++sheet) {
            const std::size_t first = sheet * rowsPerSheet();
            cutSheet(
                entrySheets + sheet, rowsOfSheet(months.size(), sheet),
                [&](std::size_t row) {
                    return 512 + m_captions.bound(months[first + row].project);
                },
                pieces);
            members.push_back(sheetPath(entrySheets + sheet));
        }
        const std::vector<TextCounts> sumLocals = writeSheetPieces<TextCounts>(
            archive, sink, pieces, members,
            [&](const SheetPiece& piece, std::string& out, TextCounts& local) {
                formatSumsPiece(piece, piece.sheet - entrySheets, months, out, local);
            },
            [entries](const SheetPiece&) { return entries; });
        addTextCounts(m_counts, sumLocals);

        std::vector<WorkbookSheet> sheets;
        for (std::size_t sheet = 0; sheet < entrySheets; ++sheet)
            sheets.push_back({entriesSheetName(sheet), rowsOfSheet(entries, sheet),
                              columnLetter(kEntriesColumns.size() - 1)});
        for (std::size_t sheet = 0; sheet < sumsSheets; ++sheet)
            sheets.push_back({sumsSheetName(sheet), rowsOfSheet(months.size(), sheet),
                              columnLetter(kSumsColumns.size() - 1)});
        writeWorkbookParts(archive, sheets);
        archive.finish();

        return m_counts;
    }

private:
    void writeCaption(RowWriter& row, char column, std::int64_t project, TextCounts& counts) const {
        if (!m_captions.hasCaption(project))
            return;
        CaptionRoom room;
        row.storeText(column, m_captions.caption(project, room), counts);
    }

    void formatEntryPiece(const SheetPiece& piece, std::string& out, TextCounts& texts) const {
        const std::size_t first = piece.sheet * rowsPerSheet();
        const std::size_t rows = rowsOfSheet(m_groups.size(), piece.sheet);
        if (piece.first)
            appendSheetHead(out, rows, headsOf(kEntriesColumns), piece.sheet == 0);
        for (std::size_t at = piece.begin; at < piece.end; ++at) {
            const Entry& entry = m_groups.entry(first + at);
            const std::int64_t project = entry.project;
            const ShownTime start = showTime(entry.startTime);
            const ShownTime end = showTime(entry.endTime);
            std::int64_t seconds = 0;
            const bool hasDuration = shownDuration(start, end, seconds);
            RowWriter row(out, at + 2);
            for (std::size_t column = 0; column < kEntriesColumns.size(); ++column) {
                const char letter = columnLetter(column);
                switch (kEntriesColumns[column].field) {
                case EntryField::ProjectNumber:
                    row.integer(letter, project);
                    break;
                case EntryField::Caption:
                    writeCaption(row, letter, project, texts);
                    break;
                case EntryField::IsDefaultProject:
                    row.integer(letter, project > 0 && static_cast<std::size_t>(project) ==
                                                           documentDefaultProject(m_store));
                    break;
                case EntryField::Date:
                    writeDate(row, letter, start);
                    break;
                case EntryField::Start:
                    writeDateTime(row, letter, start);
                    break;
                case EntryField::End:
                    writeDateTime(row, letter, end);
                    break;
                case EntryField::Duration:
                    if (hasDuration)
                        writeDuration(row, letter, seconds);
                    break;
                case EntryField::Hours:
                    if (hasDuration)
                        writeHours(row, letter, seconds);
                    break;
                case EntryField::Comment:
                    row.storeText(letter, entry.comment, texts);
                    break;
                }
            }
            row.finish();
        }
        if (piece.last)
            appendSheetTail(out, rows, kEntriesColumns.size());
    }

    // Piece `piece` of the sums' sheet `sheet` (counted from 0 among them).
    void formatSumsPiece(const SheetPiece& piece, std::size_t sheet,
                         const std::vector<MonthRow>& months, std::string& out,
                         TextCounts& texts) const {
        const std::size_t first = sheet * rowsPerSheet();
        const std::size_t rows = rowsOfSheet(months.size(), sheet);
        if (piece.first)
            appendSheetHead(out, rows, headsOf(kSumsColumns), false);
        for (std::size_t at = piece.begin; at < piece.end; ++at) {
            const MonthRow& sum = months[first + at];
            RowWriter row(out, at + 2);
            for (std::size_t column = 0; column < kSumsColumns.size(); ++column) {
                const char letter = columnLetter(column);
                switch (kSumsColumns[column].field) {
                case MonthField::ProjectNumber:
                    row.integer(letter, sum.project);
                    break;
                case MonthField::Caption:
                    writeCaption(row, letter, sum.project, texts);
                    break;
                case MonthField::Month:
                    writeMonth(row, letter, sum);
                    break;
                case MonthField::Entries:
                    row.integer(letter, static_cast<std::int64_t>(sum.entries));
                    break;
                case MonthField::Duration:
                    writeDuration(row, letter, sum.seconds);
                    break;
                case MonthField::Hours:
                    writeHours(row, letter, sum.seconds);
                    break;
                }
            }
            row.finish();
        }
        if (piece.last)
            appendSheetTail(out, rows, kSumsColumns.size());
    }

    // A month before 1 March 1900 has no date number of its own: its text is written.
    static void writeMonth(RowWriter& row, char column, const MonthRow& sum) {
        if (sum.month < 0)
            return;
        if (sum.firstDay >= kFirstTrueDateNumber) {
            row.integer(column, sum.firstDay, Month);
            return;
        }
        char text[16];
        std::snprintf(text, sizeof text, "%02d.%04d", static_cast<int>(sum.month % 12 + 1),
                      static_cast<int>(sum.month / 12));
        row.ownText(column, text);
    }

    const Store& m_store;
    const EntryGroups& m_groups;
    SheetCaptions m_captions;
    DocumentCounts m_counts = groupCounts(m_groups);
};

} // namespace

DocumentCounts writeXlsxDocument(const Store& store, const EntryGroups& groups,
                                 const DocumentOptions&, DocumentSink& sink) {
    WorkbookWriter writer(store, groups);
    return writer.write(sink);
}

} // namespace kvconv
