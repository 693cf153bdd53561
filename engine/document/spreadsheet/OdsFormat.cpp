// The OpenDocument spreadsheet: the sheets of Sheets.h with the xlsx workbook's
// columns and sums, dates and times as date values, durations and hours as
// numbers with their display styles, every text a string, never a formula.
//
// The package is a zip archive, its media type first and stored, written
// straight to the sink. Every table is in one member, content.xml: its rows
// are formatted and deflated in pieces on all processors and handed on in
// order, as the xlsx workbook's sheets are.
#include "document/EntryGroups.h"
#include "document/FormatWriters.h"
#include "document/spreadsheet/MonthlySums.h"
#include "document/spreadsheet/OdsPackageParts.h"
#include "document/spreadsheet/OdsSheetXml.h"
#include "document/spreadsheet/SheetCaptions.h"
#include "document/spreadsheet/SheetPieces.h"
#include "document/spreadsheet/Sheets.h"
#include "document/spreadsheet/XlsxSheetXml.h"
#include "document/spreadsheet/ZipArchive.h"
#include "kvconv/DocumentFormats.h"

#include <string>
#include <vector>

namespace kvconv {

namespace {

// What a row takes besides its texts, at most.
constexpr std::uint64_t kEntryRowBytes = 1024;
constexpr std::uint64_t kSumsRowBytes = 768;

class OdsWriter {
public:
    OdsWriter(const Store& store, const EntryGroups& groups)
        : m_store(store), m_groups(groups), m_captions(store, odsTextBound) {}

    DocumentCounts write(DocumentSink& sink) {
        ZipArchive archive(sink);
        writeOdsMimetype(archive);
        const std::size_t entries = m_groups.size();
        const std::size_t entrySheets = sheetsFor(entries);

        const std::vector<MonthRow> months = sumMonths(m_groups);
        const std::size_t sumsSheets = sheetsFor(months.size());

        // The entries' tables; the pieces are cut by a bound of each row's XML.
        std::vector<SheetPiece> pieces;
        for (std::size_t sheet = 0; sheet < entrySheets; ++sheet) {
            const std::size_t first = sheet * rowsPerSheet();
            cutSheet(
                sheet, rowsOfSheet(entries, sheet),
                [&](std::size_t row) {
                    const Entry& entry = m_groups.entry(first + row);
                    return kEntryRowBytes + m_captions.bound(entry.project) +
                           odsTextBound(entry.comment.size());
                },
                pieces);
        }
        archive.beginMember("content.xml");
        std::string text;
        appendContentHead(text);
        appendPart(archive, text, false);
        const std::vector<TextCounts> entryLocals = writeSheetPieces<TextCounts>(
            archive, sink, continuing(pieces), {},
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
                sheet, rowsOfSheet(months.size(), sheet),
                [&](std::size_t row) {
                    return kSumsRowBytes + m_captions.bound(months[first + row].project);
                },
                pieces);
        }
        const std::vector<TextCounts> sumLocals = writeSheetPieces<TextCounts>(
            archive, sink, continuing(pieces), {},
            [&](const SheetPiece& piece, std::string& out, TextCounts& local) {
                formatSumsPiece(piece, months, out, local);
            },
            [entries](const SheetPiece&) { return entries; });
        addTextCounts(m_counts, sumLocals);

        std::vector<OdsTable> tables;
        std::vector<std::string> names;
        for (std::size_t sheet = 0; sheet < entrySheets; ++sheet)
            tables.push_back(
                {entriesSheetName(sheet), rowsOfSheet(entries, sheet), kEntriesColumns.size()});
        for (std::size_t sheet = 0; sheet < sumsSheets; ++sheet)
            tables.push_back(
                {sumsSheetName(sheet), rowsOfSheet(months.size(), sheet), kSumsColumns.size()});
        for (const OdsTable& table : tables)
            names.push_back(table.name);
        text.clear();
        appendContentTail(text, tables);
        appendPart(archive, text, true);
        archive.endMember();
        writeOdsParts(archive, names);
        archive.finish();

        return m_counts;
    }

private:
    // The pieces as parts of content.xml, which is begun before them and
    // ended after them: none begins or ends the member. A piece still
    // begins or ends its table where its rows do.
    static std::vector<SheetPiece> continuing(std::vector<SheetPiece> pieces) {
        for (SheetPiece& piece : pieces) {
            piece.first = false;
            piece.last = false;
        }
        return pieces;
    }

    static void appendPart(ZipArchive& archive, const std::string& text, bool endsMember) {
        PartDeflater deflater;
        MemberPart part;
        deflater.deflate(text, endsMember, part);
        archive.append(part);
    }

    void writeCaption(OdsRowWriter& row, std::int64_t project, TextCounts& counts) const {
        if (!m_captions.hasCaption(project)) {
            row.skip();
            return;
        }
        CaptionRoom room;
        row.storeText(m_captions.caption(project, room), counts);
    }

    void formatEntryPiece(const SheetPiece& piece, std::string& out, TextCounts& texts) const {
        const std::size_t first = piece.sheet * rowsPerSheet();
        const std::size_t rows = rowsOfSheet(m_groups.size(), piece.sheet);
        if (piece.begin == 0)
            appendTableHead(out, entriesSheetName(piece.sheet), headsOf(kEntriesColumns));
        for (std::size_t at = piece.begin; at < piece.end; ++at) {
            const Entry& entry = m_groups.entry(first + at);
            const std::int64_t project = entry.project;
            const ShownTime start = showTime(entry.startTime);
            const ShownTime end = showTime(entry.endTime);
            std::int64_t seconds = 0;
            const bool hasDuration = shownDuration(start, end, seconds);
            OdsRowWriter row(out);
            for (const FieldColumn<EntryField>& column : kEntriesColumns) {
                switch (column.field) {
                case EntryField::ProjectNumber:
                    row.integer(project);
                    break;
                case EntryField::Caption:
                    writeCaption(row, project, texts);
                    break;
                case EntryField::Date:
                    row.date(start);
                    break;
                case EntryField::Start:
                    row.dateTime(start);
                    break;
                case EntryField::End:
                    row.dateTime(end);
                    break;
                case EntryField::Duration:
                    if (hasDuration)
                        row.duration(seconds);
                    else
                        row.skip();
                    break;
                case EntryField::Hours:
                    if (hasDuration)
                        row.hours(seconds);
                    else
                        row.skip();
                    break;
                case EntryField::Comment:
                    row.storeText(entry.comment, texts);
                    break;
                case EntryField::IsDefaultProject:
                    row.integer(project > 0 && static_cast<std::size_t>(project) ==
                                                   documentDefaultProject(m_store));
                    break;
                }
            }
            row.finish();
        }
        if (piece.end == rows)
            appendTableTail(out);
    }

    // Piece `piece` of the sums' table piece.sheet (counted from 0 among them).
    void formatSumsPiece(const SheetPiece& piece, const std::vector<MonthRow>& months,
                         std::string& out, TextCounts& texts) const {
        const std::size_t first = piece.sheet * rowsPerSheet();
        const std::size_t rows = rowsOfSheet(months.size(), piece.sheet);
        if (piece.begin == 0)
            appendTableHead(out, sumsSheetName(piece.sheet), headsOf(kSumsColumns));
        for (std::size_t at = piece.begin; at < piece.end; ++at) {
            const MonthRow& sum = months[first + at];
            OdsRowWriter row(out);
            for (const FieldColumn<MonthField>& column : kSumsColumns) {
                switch (column.field) {
                case MonthField::ProjectNumber:
                    row.integer(sum.project);
                    break;
                case MonthField::Caption:
                    writeCaption(row, sum.project, texts);
                    break;
                case MonthField::Month:
                    if (sum.month >= 0)
                        row.month(sum.month / 12, sum.month % 12 + 1);
                    else
                        row.skip();
                    break;
                case MonthField::Entries:
                    row.integer(static_cast<std::int64_t>(sum.entries));
                    break;
                case MonthField::Duration:
                    row.duration(sum.seconds);
                    break;
                case MonthField::Hours:
                    row.hours(sum.seconds);
                    break;
                }
            }
            row.finish();
        }
        if (piece.end == rows)
            appendTableTail(out);
    }

    const Store& m_store;
    const EntryGroups& m_groups;
    SheetCaptions m_captions;
    DocumentCounts m_counts = groupCounts(m_groups);
};

} // namespace

DocumentCounts writeOdsDocument(const Store& store, const EntryGroups& groups,
                                const DocumentOptions&, DocumentSink& sink) {
    OdsWriter writer(store, groups);
    return writer.write(sink);
}

} // namespace kvconv
