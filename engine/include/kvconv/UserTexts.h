// Every text the user may see, in one place: the German ones of the programs
// and the English error texts kept from the old program. UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvconv {

// What a message of a conversion tells, so that each program shows it its own way.
enum class MessageKind {
    Refusal,  // the source file was refused; nothing is written
    Recovery, // the version-1 body could be read only up to a failure
    Done,     // the target document has been written
};

// --- Messages of a conversion ---
inline const char* const kTextConversionDone = "Konvertierung fertig";
inline const char* const kTextRecovery = "Fehler beim \xC3\x96"
                                         "ffnen. Datei wurde bis zur fehlerhaften Stelle gelesen.";
std::string unsupportedFormatText(const std::string& path);
std::string unsupportedVersionText(const std::string& path);

// --- What a written document lacks of its source, one line each ---
// A source whose data ends before its own counts are met.
inline const char* const kTextEntryCountMissing =
    "Die Quelle endet vorzeitig: die Zahl der Eintr\xC3\xA4ge fehlt.";
std::string entriesCutShortText(std::uint64_t read, std::uint64_t announced,
                                bool lastWithoutComment);
std::string projectListMissingText(std::uint64_t entriesRead);
std::string projectsCutShortText(std::uint64_t read, std::uint64_t announced);
inline const char* const kTextDefaultProjectMissing =
    "Die Quelle endet vorzeitig: das Standardprojekt fehlt.";
std::string legacyRecordCutShortText(std::uint64_t entriesRead, std::uint64_t bytesOfLastRecord,
                                     std::uint64_t recordSize);
// Entries whose project number names no project of the source, in a format
// that has no place for them (`extension` names the format: ".kvx").
std::string entriesOfNoListedProjectText(std::uint64_t count, std::string_view extension);
std::string timesWithoutDateText(std::uint64_t count);
// Characters the document's format (`format`: "xml") cannot hold, written as U+FFFD.
std::string replacedCharactersText(std::uint64_t count, std::string_view format);
// Texts longer than a workbook's cell holds.
std::string cutTextsText(std::uint64_t count);
// Hints of a selection: no failure, an empty result is a result.
std::string unknownProjectText(std::int32_t project);
inline const char* const kTextNothingMatched = "Kein Eintrag entspricht der Auswahl.";

// --- Errors, in the words of the old program's platform ---
inline const char* const kTextStreamReadError = "Stream read error";
inline const char* const kTextStreamWriteError = "Stream write error";
inline const char* const kTextOutOfMemoryExpanding = "Out of memory while expanding memory stream";
inline const char* const kTextOutOfMemory = "Out of memory";
inline const char* const kTextInvalidFloat = "Invalid floating point operation";
// What the error box shows for an error: the message, with "." appended when
// its last character's code lies above that of "." (bytes of multi-byte
// characters all do, so comparing the last byte is enough).
std::string errorBoxText(const std::string& message);
std::string cannotOpenFileText(const std::string& path);
std::string cannotCreateFileText(const std::string& path);

// --- Refusals before a conversion begins ---
std::string sameFileText(const std::string& source, const std::string& target);
std::string sourceIsTerminalText(const std::string& path);

// --- The save dialog's filter of each document format, patterns included ---
inline const char* const kTextFilterKvx = "Kalvor XML File (*.kvx)";
inline const char* const kTextFilterXml = "XML-Dokument (*.xml)";
inline const char* const kTextFilterCsv = "CSV-Tabelle (*.csv)";
inline const char* const kTextFilterJson = "JSON-Dokument (*.json)";
inline const char* const kTextFilterXlsx = "Excel-Arbeitsmappe (*.xlsx)";
// A format this build cannot write, named but refused.
std::string unavailableFormatText(std::string_view format);

// --- kvconv-cli ---
inline const char* const kTextCliUsage =
    "Aufruf: kvconv-cli QUELLE ZIEL\n"
    "  oder: kvconv-cli OPTIONEN QUELLE ZIEL\n"
    "  oder: kvconv-cli [OPTIONEN] -o ORDNER QUELLE...\n"
    "Wandelt die Kalvor-Datei QUELLE (.kvf) in das Dokument ZIEL um (.kvx oder\n"
    "ein anderes Format, siehe --format); ein vorhandenes ZIEL wird ersetzt.\n"
    "\"-\" als QUELLE liest die Standardeingabe, als ZIEL schreibt es die\n"
    "Standardausgabe (eine Datei namens - ist ./-).\n"
    "\n"
    "  -o, --output-dir=ORDNER jede QUELLE nach ORDNER/NAME.kvx (.xml, .csv, .json,\n"
    "                          .xlsx), alle Prozessoren, eine Zeile je QUELLE\n"
    "  -f, --format=FORMAT     kvx (Vorgabe), xml, csv, json oder xlsx; ohne die\n"
    "                          Option w\xC3\xA4hlt ein ZIEL auf .xml, .csv, .json oder\n"
    "                          .xlsx das Format\n"
    "      --csv-separator=,   CSV mit Komma und Dezimalpunkt statt ; und Dezimalkomma\n"
    "      --csv-raw           CSV-Texte unver\xC3\xA4ndert, auch solche, die eine\n"
    "                          Tabellenkalkulation als Formel n\xC3\xA4hme\n"
    "      --from=JJJJ-MM-TT   nur Eintr\xC3\xA4ge, die an oder nach diesem Tag beginnen\n"
    "      --to=JJJJ-MM-TT     nur Eintr\xC3\xA4ge, die an oder vor diesem Tag beginnen\n"
    "      --project=N         nur Eintr\xC3\xA4ge des Projekts N (0: ohne Projekt), mehrfach\n"
    "  -q, --quiet             meldet \"Konvertierung fertig\" nicht\n"
    "  -h, --help              zeigt diese Hilfe\n"
    "  -V, --version           zeigt die Version\n"
    "  --                      alles Folgende sind Pfade, auch wenn sie mit \"-\" beginnen\n"
    "\n"
    "Exit-Status: 0 Ziel geschrieben, 1 Quelle abgelehnt, 2 Fehler,\n"
    "  3 geschrieben, aber unvollst\xC3\xA4ndig, 64 falscher Aufruf, 141 Leser der\n"
    "  Standardausgabe fort; mit -o der h\xC3\xB6"
    "chste Status aller Quellen.\n";
inline const char* const kTextHelpHint = "Hilfe: kvconv-cli --help";
inline const char* const kTextWrongPathCount = "Erwartet: QUELLE ZIEL, oder -o ORDNER QUELLE...";
inline const char* const kTextOptionWithoutValue = "Option ohne Wert: ";
inline const char* const kTextUnknownFormat = "Unbekanntes Format: ";
inline const char* const kTextInvalidDate = "Ung\xC3\xBCltiges Datum: ";
inline const char* const kTextInvalidProject = "Ung\xC3\xBCltige Projektnummer: ";
std::string fromAfterToText(const std::string& from, const std::string& to);
inline const char* const kTextUnknownSeparator = "Unbekanntes Trennzeichen: ";
inline const char* const kTextUnknownOption = "Unbekannte Option: ";
inline const char* const kTextFolderWithoutSource = "Mit -o fehlt die QUELLE";
inline const char* const kTextStandardInputInFolderCall = "Mit -o ist - keine Quelle";
inline const char* const kTextStandardInputIsTerminal =
    "Die Standardeingabe ist ein Terminal; QUELLE - braucht eine Umleitung (< DATEI) oder eine "
    "Pipe";
std::string sameTargetText(const std::string& firstSource, const std::string& secondSource,
                           const std::string& target);

// --- kvconv, the window ---
inline const char* const kTextApplicationTitle = "Kalvor Converter";
inline const char* const kTextSourceLabel = "Quelle:";
inline const char* const kTextTargetLabel = "Ziel:";
inline const char* const kTextBrowse = "Durchsuchen...";
inline const char* const kTextConvert = "Konvertieren";
inline const char* const kTextQuit = "Beenden";
// What screen readers call the controls.
inline const char* const kTextSourceName = "Quelle";
inline const char* const kTextTargetName = "Ziel";
inline const char* const kTextBrowseSourceName = "Quelle durchsuchen";
inline const char* const kTextBrowseTargetName = "Ziel durchsuchen";
// The source dialog's filters; "(*)" after the visible text is the pattern really used.
inline const char* const kTextSourceFilter = "Kalvor File (*.kvf) (*.kvf)";
inline const char* const kTextAllFilesFilter = "Alle Dateien (*.*) (*)";
// The error box's text when even the error's own text cannot be had.
inline const char* const kTextOutOfMemoryBox = "Out of memory.";
inline const char* const kTextUnknownError = "Unknown error";
// A line of the box that follows "Konvertierung fertig", then the path of the document.
inline const char* const kTextWrittenFile = "Geschrieben: ";
inline const char* const kTextOpenFolder = "Ordner \xC3\xB6"
                                           "ffnen";
std::string folderNotOpenedText(const std::string& folder);
// The progress box of a conversion that takes a while, and what it says once stopped.
inline const char* const kTextCancel = "Abbrechen";
inline const char* const kTextConversionCancelled =
    "Konvertierung abgebrochen; das Ziel ist unver\xC3\xA4ndert.";
// Why the path the window was started with cannot be its source.
std::string sourceNotFoundText(const std::string& path);
std::string sourceIsFolderText(const std::string& path);
std::string sourceNotLocalText(const std::string& address);
std::string sourceNameNotUtf8Text(const std::string& shownName);

} // namespace kvconv
