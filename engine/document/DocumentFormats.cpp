#include "kvconv/DocumentFormats.h"

#include "document/FormatWriters.h"
#include "texts/ConversionTexts.h"

namespace kvconv {

#if !defined(KVCONV_HAVE_TIME_ZONES)
// Without the zone rules of the system's tz database (the Windows build) no zone is known.
bool isKnownTimeZone(std::string_view) { return false; }
std::string systemTimeZoneName() { return {}; }
#endif

namespace {

constexpr DocumentWriter kKvxWriter{writeKvxDocument};
constexpr DocumentWriter kXmlWriter{writeXmlDocument};
constexpr DocumentWriter kCsvWriter{writeCsvDocument};
constexpr DocumentWriter kJsonWriter{writeJsonDocument};
#if defined(KVCONV_HAVE_XLSX)
constexpr DocumentWriter kXlsxWriterRow{writeXlsxDocument};
constexpr const DocumentWriter* kXlsxWriter = &kXlsxWriterRow;
constexpr DocumentWriter kOdsWriterRow{writeOdsDocument};
constexpr const DocumentWriter* kOdsWriter = &kOdsWriterRow;
#else
// Built without zlib (a Windows build whose cross compiler has none): named, but refused.
constexpr const DocumentWriter* kXlsxWriter = nullptr;
constexpr const DocumentWriter* kOdsWriter = nullptr;
#endif
#if defined(KVCONV_HAVE_PDF)
constexpr DocumentWriter kTimesheetWriterRow{writeTimesheetDocument};
constexpr const DocumentWriter* kTimesheetWriter = &kTimesheetWriterRow;
#else
// Built without cairo and pango (the Windows cross build): named, but refused.
constexpr const DocumentWriter* kTimesheetWriter = nullptr;
#endif
// The formats for other programs (document/exchange/). Timeclock keeps the
// wall clock; iCalendar and Timewarrior hold UTC moments and need the zone
// rules of the system's tz database, which the Windows build has not.
constexpr DocumentWriter kTimeclockWriter{writeTimeclockDocument};
#if defined(KVCONV_HAVE_TIME_ZONES)
constexpr DocumentWriter kIcsWriterRow{writeIcsDocument};
constexpr const DocumentWriter* kIcsWriter = &kIcsWriterRow;
constexpr DocumentWriter kTimewarriorWriterRow{writeTimewarriorDocument};
constexpr const DocumentWriter* kTimewarriorWriter = &kTimewarriorWriterRow;
#else
constexpr const DocumentWriter* kIcsWriter = nullptr;
constexpr const DocumentWriter* kTimewarriorWriter = nullptr;
#endif

// The table: as many formats as rows.
const DocumentFormat kFormats[] = {
    // name, extension, dialog filter, shown name, writer, standard, replaced characters,
    // opens on desktop, binary, libraries the writer needs, shows the check's findings
    {"kvx", ".kvx", "Kalvor XML File (*.kvx)", "Kalvor-XML-Dokument", &kKvxWriter, false, "", false,
     false, ""},
    {"xml", ".xml", "XML-Dokument (*.xml)", "XML-Dokument", &kXmlWriter, true,
     kTextControlCharacters, false, false, ""},
    {"csv", ".csv", "CSV-Tabelle (*.csv)", "CSV-Tabelle", &kCsvWriter, true, kTextControlCharacters,
     true, false, ""},
    {"json", ".json", "JSON-Dokument (*.json)", "JSON-Dokument", &kJsonWriter, true,
     kTextControlCharacters, false, false, ""},
    {"xlsx", ".xlsx", "Excel-Arbeitsmappe (*.xlsx)", "Excel-Arbeitsmappe", kXlsxWriter, true,
     kTextControlCharacters, true, true, "zlib", true},
    // The timesheet's font draws no control character, DEL and C1 included.
    {"pdf", ".pdf", "Stundennachweis (*.pdf)", "PDF-Stundennachweis", kTimesheetWriter, true,
     kTextControlCharacters, true, true, "cairo und pango", true},
    {"ods", ".ods", "OpenDocument-Tabelle (*.ods)", "OpenDocument-Tabelle", kOdsWriter, true,
     kTextControlCharacters, true, true, "zlib", true},
    // In time order, for other programs; each holds entries of unlisted projects too.
    {"timeclock", ".timeclock", "timeclock-Datei f\xC3\xBCr hledger und Ledger (*.timeclock)",
     "timeclock-Datei", &kTimeclockWriter, true, kTextControlCharacters, false, false, ""},
    {"ics", ".ics", "iCalendar-Kalender (*.ics)", "iCalendar-Kalender", kIcsWriter, true,
     kTextControlCharacters, false, false, "die Zeitzonen-Datenbank"},
    // One extension: ".timew.json" would be taken for JSON wherever the last
    // extension decides (this table, the save dialog, file managers).
    {"timewarrior", ".timew", "Timewarrior-Import (*.timew)", "Timewarrior-Import",
     kTimewarriorWriter, true, kTextControlCharacters, false, false, "die Zeitzonen-Datenbank"},
};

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

const DocumentFormat& kvxDocumentFormat() { return kFormats[0]; }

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
