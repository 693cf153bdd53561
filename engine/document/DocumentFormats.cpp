/*
 * Keeps the fixed table of document formats and finds a row by format name or by the extension of
 * a path. Each row joins a format's texts and flags to the function that writes it, so a caller
 * that holds a DocumentFormat needs no switch over formats. A writer whose library the build lacks
 * is a null pointer; checkFormatWritable turns that into a refusal before the pointer is called.
 * Both searches return a pointer into the table, or null when no row matches.
 */
#include "kvconv/DocumentFormats.h"

#include "kvconv/UserTexts.h"

#include <array>

namespace kvconv {

// One writer file per format.
DocumentCounts writeKvxDocument(const Store&, const EntryGroups&, const DocumentOptions&,
                                DocumentSink&);
DocumentCounts writeXmlDocument(const Store&, const EntryGroups&, const DocumentOptions&,
                                DocumentSink&);
DocumentCounts writeCsvDocument(const Store&, const EntryGroups&, const DocumentOptions&,
                                DocumentSink&);
DocumentCounts writeJsonDocument(const Store&, const EntryGroups&, const DocumentOptions&,
                                 DocumentSink&);
#if defined(KVCONV_HAVE_XLSX)
DocumentCounts writeXlsxDocument(const Store&, const EntryGroups&, const DocumentOptions&,
                                 DocumentSink&);
// The table names this constant and not the function, so its rows read the same in builds with and
// without the library.
constexpr DocumentWriterFunction kXlsxWriter = writeXlsxDocument;
DocumentCounts writeOdsDocument(const Store&, const EntryGroups&, const DocumentOptions&,
                                DocumentSink&);
constexpr DocumentWriterFunction kOdsWriter = writeOdsDocument;
#else
// Built without zlib (a Windows build whose cross compiler has none): named, but refused.
constexpr DocumentWriterFunction kXlsxWriter = nullptr;
constexpr DocumentWriterFunction kOdsWriter = nullptr;
#endif
#if defined(KVCONV_HAVE_PDF)
DocumentCounts writeTimesheetDocument(const Store&, const EntryGroups&, const DocumentOptions&,
                                      DocumentSink&);
constexpr DocumentWriterFunction kTimesheetWriter = writeTimesheetDocument;
#else
// Built without cairo and pango (the Windows cross build): named, but refused.
constexpr DocumentWriterFunction kTimesheetWriter = nullptr;
#endif

namespace {

// The fields are filled by position, and the .kvx row must stay first because kvxDocumentFormat
// takes the front. The standard flag also steers EntryGroups: without it, entries of no listed
// project are left out.
const std::array<DocumentFormat, 7> kFormats = {{
    // name, extension, dialog filter, shown name, writer, standard, replaced characters,
    // opens on desktop, binary, libraries the writer needs
    {"kvx", ".kvx", kTextFilterKvx, kTextNameKvx, writeKvxDocument, false, "", false, false, ""},
    {"xml", ".xml", kTextFilterXml, kTextNameXml, writeXmlDocument, true, kTextControlCharacters,
     false, false, ""},
    {"csv", ".csv", kTextFilterCsv, kTextNameCsv, writeCsvDocument, true, kTextControlCharacters,
     true, false, ""},
    {"json", ".json", kTextFilterJson, kTextNameJson, writeJsonDocument, true,
     kTextControlCharacters, false, false, ""},
    {"xlsx", ".xlsx", kTextFilterXlsx, kTextNameXlsx, kXlsxWriter, true, kTextControlCharacters,
     true, true, "zlib"},
    // The timesheet's font draws no control character, DEL and C1 included.
    {"pdf", ".pdf", kTextFilterPdf, kTextNamePdf, kTimesheetWriter, true, kTextControlCharacters,
     true, true, "cairo und pango"},
    {"ods", ".ods", kTextFilterOds, kTextNameOds, kOdsWriter, true, kTextControlCharacters, true,
     true, "zlib"},
}};

// Folds only the ASCII letters A to Z, whatever the locale; all other bytes must match exactly.
// "CSV" equals "csv", but an umlaut in UTF-8 equals only its own case.
bool equalIgnoringCase(std::string_view one, std::string_view other) {
    // Equal lengths also keep other[index] within bounds in the loop.
    if (one.size() != other.size())
        return false;
    for (std::size_t index = 0; index < one.size(); ++index) {
        char left = one[index];
        char right = other[index];
        if (left >= 'A' && left <= 'Z')
            left = static_cast<char>(left - 'A' + 'a');
        if (right >= 'A' && right <= 'Z')
            right = static_cast<char>(right - 'A' + 'a');
        if (left != right)
            return false;
    }
    return true;
}

} // namespace

const DocumentFormat& kvxDocumentFormat() { return kFormats.front(); }

std::span<const DocumentFormat> documentFormats() { return kFormats; }

const DocumentFormat* findDocumentFormat(std::string_view name) {
    for (const DocumentFormat& format : kFormats)
        if (equalIgnoringCase(name, format.name))
            return &format;
    return nullptr;
}

// Only the last extension counts: "out/Data.CSV" has its dot at 8 and its separator at 3, so
// ".CSV" finds the csv row, while "data.csv.bak" finds none.
const DocumentFormat* findDocumentFormatOfPath(std::string_view path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t separator = path.find_last_of("/\\");
    // A dot before the last separator belongs to a folder: "a.b/report" has its dot at 1 and its
    // separator at 3, so it has no extension.
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator))
        return nullptr;
    for (const DocumentFormat& format : kFormats)
        if (equalIgnoringCase(path.substr(dot), format.extension))
            return &format;
    return nullptr;
}

} // namespace kvconv
