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

// The formats for other programs (document/exchange/). Timeclock keeps the
// wall clock; iCalendar and Timewarrior hold UTC moments and need the zone
// rules of the system's tz database, which the Windows build has not.
DocumentCounts writeTimeclockDocument(const Store&, const EntryGroups&, const DocumentOptions&,
                                      DocumentSink&);
#if defined(KVCONV_HAVE_TIME_ZONES)
DocumentCounts writeIcsDocument(const Store&, const EntryGroups&, const DocumentOptions&,
                                DocumentSink&);
DocumentCounts writeTimewarriorDocument(const Store&, const EntryGroups&, const DocumentOptions&,
                                        DocumentSink&);
constexpr DocumentWriterFunction kIcsWriter = writeIcsDocument;
constexpr DocumentWriterFunction kTimewarriorWriter = writeTimewarriorDocument;
#else
constexpr DocumentWriterFunction kIcsWriter = nullptr;
constexpr DocumentWriterFunction kTimewarriorWriter = nullptr;

bool isKnownTimeZone(std::string_view) { return false; }
std::string systemTimeZoneName() { return {}; }
#endif

namespace {

const std::array<DocumentFormat, 10> kFormats = {{
    // name, extension, dialog filter, shown name, writer, standard, replaced characters,
    // opens on desktop, binary, libraries the writer needs, shows the check's findings
    {"kvx", ".kvx", kTextFilterKvx, kTextNameKvx, writeKvxDocument, false, "", false, false, ""},
    {"xml", ".xml", kTextFilterXml, kTextNameXml, writeXmlDocument, true, kTextControlCharacters,
     false, false, ""},
    {"csv", ".csv", kTextFilterCsv, kTextNameCsv, writeCsvDocument, true, kTextControlCharacters,
     true, false, ""},
    {"json", ".json", kTextFilterJson, kTextNameJson, writeJsonDocument, true,
     kTextControlCharacters, false, false, ""},
    {"xlsx", ".xlsx", kTextFilterXlsx, kTextNameXlsx, kXlsxWriter, true, kTextControlCharacters,
     true, true, "zlib", true},
    // The timesheet's font draws no control character, DEL and C1 included.
    {"pdf", ".pdf", kTextFilterPdf, kTextNamePdf, kTimesheetWriter, true, kTextControlCharacters,
     true, true, "cairo und pango", true},
    {"ods", ".ods", kTextFilterOds, kTextNameOds, kOdsWriter, true, kTextControlCharacters, true,
     true, "zlib", true},
    // In time order, for other programs; each holds entries of unlisted projects too.
    {"timeclock", ".timeclock", kTextFilterTimeclock, kTextNameTimeclock, writeTimeclockDocument,
     true, kTextControlCharacters, false, false, ""},
    {"ics", ".ics", kTextFilterIcs, kTextNameIcs, kIcsWriter, true, kTextControlCharacters, false,
     false, "die Zeitzonen-Datenbank"},
    // One extension: ".timew.json" would be taken for JSON wherever the last
    // extension decides (this table, the save dialog, file managers).
    {"timewarrior", ".timew", kTextFilterTimewarrior, kTextNameTimewarrior, kTimewarriorWriter,
     true, kTextControlCharacters, false, false, "die Zeitzonen-Datenbank"},
}};

bool equalIgnoringCase(std::string_view one, std::string_view other) {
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

const DocumentFormat* findDocumentFormatOfPath(std::string_view path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t separator = path.find_last_of("/\\");
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator))
        return nullptr;
    for (const DocumentFormat& format : kFormats)
        if (equalIgnoringCase(path.substr(dot), format.extension))
            return &format;
    return nullptr;
}

} // namespace kvconv
