// The OpenDocument spreadsheet: the sheets of SheetLists.h with the xlsx workbook's
// columns and sums, dates and times as date values, durations and hours as
// numbers with their display styles, every text a string, never a formula.
//
// The package is a zip archive, its media type first and stored, written by
// the spreadsheets' skeleton (SpreadsheetWriter.h). Every table is in one
// member, content.xml, which the package begins before the first sheet's
// rows and ends after the last one's.
#include "document/Billing.h"
#include "document/FormatWriters.h"
#include "document/spreadsheet/OdsPackageParts.h"
#include "document/spreadsheet/OdsSheetXml.h"
#include "document/spreadsheet/SpreadsheetWriter.h"
#include "kvconv/DocumentFormats.h"

#include <span>
#include <string>
#include <vector>

namespace kvconv {

namespace {

class OdsPackage {
public:
    using Cells = OdsCells;
    static constexpr SheetCaptions::TextBound kTextBound = odsTextBound;
    static constexpr bool kMemberPerSheet = false;

    explicit OdsPackage(const DocumentOptions& options)
        : m_title(options.sourceName), m_withAmounts(billingCharges(options.billing)) {}

    static std::uint64_t rowBytes(std::size_t columns) { return 128 * std::uint64_t(columns); }

    void begin(ZipArchive& archive, std::span<const PlannedSheet>) const {
        writeOdsMimetype(archive);
        archive.beginMember("content.xml");
        std::string text;
        appendContentHead(text, m_withAmounts);
        appendPart(archive, text, false);
    }

    static std::string member(const PlannedSheet&) { return {}; }

    static void appendHead(std::string& out, const PlannedSheet& sheet) {
        appendTableHead(out, sheet.name, sheet.list->heads());
    }

    static void appendTail(std::string& out, const PlannedSheet&) { appendTableTail(out); }

    void end(ZipArchive& archive, std::span<const PlannedSheet> sheets) {
        std::vector<OdsTable> tables;
        std::vector<std::string> names;
        for (const PlannedSheet& sheet : sheets) {
            tables.push_back({sheet.name, sheet.filtered, sheet.columns()});
            names.push_back(sheet.name);
        }
        std::string text;
        appendContentTail(text, tables);
        appendPart(archive, text, true);
        archive.endMember();
        writeOdsParts(archive, names, m_title);
    }

private:
    // Deflates a short text as one part on the calling thread. endsMember must be true for the
    // last part of the member and for no other.
    static void appendPart(ZipArchive& archive, const std::string& text, bool endsMember) {
        PartDeflater deflater;
        MemberPart part;
        deflater.deflate(text, endsMember, part);
        archive.append(part);
    }

    std::string m_title;
    bool m_withAmounts;
};

} // namespace

DocumentCounts writeOdsDocument(const Store& store, const EntryGroups& groups,
                                const DocumentOptions& options, DocumentSink& sink) {
    OdsPackage package(options);
    return writeSpreadsheet(package, store, groups, options, sink);
}

} // namespace kvconv
