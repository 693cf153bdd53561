// Every text the user may see, in one place: the German ones of the programs
// and the English error texts kept from the old program. UTF-8.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace kvconv {

// What a message of a written document tells, so that each program shows it its own way.
enum class MessageKind {
    Recovery, // the version-1 body could be read only up to a failure
    Done,     // the target document has been written
};

struct FileError;

// A count as the texts write it: groups of three digits from the right, a
// space between them ("262 144", "1 000 000").
std::string groupedCount(std::uint64_t count);

// --- Messages of a conversion ---
inline const char* const kTextConversionDone = "Konvertierung fertig";
// The line under "Konvertierung fertig" in the window: how many entries went
// into the document, and the format's name ("Excel-Arbeitsmappe").
std::string writtenEntriesText(std::uint64_t count, std::string_view formatName);
// kvconv-cli's line of a written document: "Konvertierung fertig: 28 Eintraege als
// Excel-Arbeitsmappe nach TARGET geschrieben." (the target as it is to be shown), or
// "... auf die Standardausgabe geschrieben."
std::string doneLineText(std::uint64_t count, std::string_view formatName,
                         const std::string& target, bool toStandardOutput);
// The same for a batch: the entries of every source written, and the folder.
std::string batchDoneLineText(std::uint64_t sources, std::uint64_t entries,
                              const std::string& folder);
// "1 Eintrag", "28 Eintraege" (with the umlaut).
std::string entriesCountText(std::uint64_t count);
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
// A source whose reading the memory cut short: entries read of those
// announced, or, when all entries fitted, projects read of those announced.
std::string memoryRanOutInEntriesText(std::uint64_t read, std::uint64_t announced);
std::string memoryRanOutInProjectsText(std::uint64_t read, std::uint64_t announced);
std::string legacyRecordCutShortText(std::uint64_t entriesRead, std::uint64_t bytesOfLastRecord,
                                     std::uint64_t recordSize);
// Entries whose project number names no project of the source, in a format
// that has no place for them (`extension` names the format: ".kvx").
std::string entriesOfNoListedProjectText(std::uint64_t count, std::string_view extension);
std::string timesWithoutDateText(std::uint64_t count);
// Characters the document's format cannot hold, written as U+FFFD; `replaced`
// names them as the format's row of the table does.
inline const char* const kTextControlCharacters = "Steuerzeichen";
std::string replacedCharactersText(std::uint64_t count, std::string_view replaced);
// Texts longer than a workbook's cell holds.
std::string cutTextsText(std::uint64_t count);
// The timesheet's words too long to be broken by its layout alone.
std::string longWordsBrokenText(std::uint64_t count);
// Timesheets whose head was cut (a caption or name of more lines than it shows).
std::string cutHeadsText(std::uint64_t count);
// The formats for other programs: entries they cannot hold, left out
// (`extension` names the format: ".ics"), characters they would read
// otherwise, entries that overlap, the zone of the wall clock and the entries
// over a change of its clocks.
std::string entriesEndBeforeStartText(std::uint64_t count, std::string_view extension);
std::string entriesWithoutDateLeftOutText(std::uint64_t count, std::string_view extension);
std::string adaptedCharactersText(std::uint64_t count, std::string_view kind);
inline const char* const kTextAdaptedForTimeclock =
    "Zeilenumbr\xC3\xBC"
    "che, Tabulatoren und Folgen von Leerzeichen durch ein Leerzeichen, \xE2\x80\x9E;\xE2\x80\x9C "
    "durch \xE2\x80\x9E,\xE2\x80\x9C (hledger und Ledger lesen eine Zeile, und "
    "\xE2\x80\x9E;\xE2\x80\x9C "
    "beginnt bei ihnen eine Notiz)";
inline const char* const kTextAdaptedForTimewarrior =
    "Zeilenumbr\xC3\xBC"
    "che, Tabulatoren und Folgen von Leerzeichen durch ein Leerzeichen, \xE2\x80\x9E\\\xE2\x80\x9C "
    "durch \xE2\x80\x9E/\xE2\x80\x9C (Timewarrior verdirbt an einem Zeilenumbruch seine Daten, "
    "und timew import scheitert an einem \xE2\x80\x9E\\\xE2\x80\x9C)";
std::string overlappingEntriesText(std::uint64_t count, const std::string& first,
                                   const std::string& earlier, std::string_view consequence);
inline const char* const kTextOverlapInTimeclock =
    "hledger 1.25 und Ledger 3.3 lesen die Datei und z\xC3\xA4hlen die gemeinsame Zeit bei "
    "beiden Eintr\xC3\xA4gen, also doppelt";
inline const char* const kTextOverlapInTimewarrior =
    "timew import bricht an der ersten \xC3\x9C"
    "berschneidung ab und nimmt kein Intervall der Datei auf; mit "
    "\xE2\x80\x9Etimew import \xE2\x80\xA6 :adjust\xE2\x80\x9C passt Timewarrior die sich "
    "\xC3\xBC"
    "berschneidenden Intervalle an, oder die \xC3\x9C"
    "berschneidungen in der Quelle beheben";
std::string timeZoneText(const std::string& zone, bool isSystemZone);
std::string clockChangeText(std::uint64_t count, const std::string& zone,
                            std::int64_t wallClockSeconds, std::int64_t realSeconds);
// An entry of no project, as the formats for other programs name it.
inline const char* const kTextWithoutProject = "ohne Projekt";
// A selection's number the source lacks (a refusal), and a selection that lets
// nothing through (no failure: an empty result is a result).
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
// The message of an error as the user is told it, for every program and the
// conversion alike: running out of memory (std::bad_alloc, and
// std::length_error, asking for more than a container holds) reads
// "Out of memory", any other std::exception its what(), anything else
// "Unknown error". It may itself raise std::bad_alloc.
std::string exceptionText(std::exception_ptr error);
// The error box's text of any exception (exceptionText, errorBoxText); with
// too little memory even for that, the fixed "Out of memory.".
std::string failureText(std::exception_ptr error) noexcept;
std::string cannotOpenFileText(const std::string& path);
std::string cannotCreateFileText(const std::string& path);
// The German line below such an error: what it means and what to do, naming the
// file; empty for an error that is no file's or whose cause says nothing more.
std::string fileErrorHelpText(const FileError& error);

// --- Refusals before a conversion begins ---
std::string sameFileText(const std::string& source, const std::string& target);
std::string sourceIsTerminalText(const std::string& path);

// --- The save dialog's filter of each document format, patterns included ---
inline const char* const kTextFilterKvx = "Kalvor XML File (*.kvx)";
inline const char* const kTextFilterXml = "XML-Dokument (*.xml)";
inline const char* const kTextFilterCsv = "CSV-Tabelle (*.csv)";
inline const char* const kTextFilterJson = "JSON-Dokument (*.json)";
inline const char* const kTextFilterXlsx = "Excel-Arbeitsmappe (*.xlsx)";
inline const char* const kTextFilterPdf = "Stundennachweis (*.pdf)";
inline const char* const kTextFilterOds = "OpenDocument-Tabelle (*.ods)";
inline const char* const kTextFilterTimeclock =
    "timeclock-Datei f\xC3\xBCr hledger und Ledger (*.timeclock)";
inline const char* const kTextFilterIcs = "iCalendar-Kalender (*.ics)";
inline const char* const kTextFilterTimewarrior = "Timewarrior-Import (*.timew)";
// --- The name of each document format in a sentence ---
inline const char* const kTextNameKvx = "Kalvor-XML-Dokument";
inline const char* const kTextNameXml = "XML-Dokument";
inline const char* const kTextNameCsv = "CSV-Tabelle";
inline const char* const kTextNameJson = "JSON-Dokument";
inline const char* const kTextNameXlsx = "Excel-Arbeitsmappe";
inline const char* const kTextNamePdf = "PDF-Stundennachweis";
inline const char* const kTextNameOds = "OpenDocument-Tabelle";
inline const char* const kTextNameTimeclock = "timeclock-Datei";
inline const char* const kTextNameIcs = "iCalendar-Kalender";
inline const char* const kTextNameTimewarrior = "Timewarrior-Import";
// A format this build cannot write, named but refused.
std::string unavailableFormatText(std::string_view format, std::string_view libraries);

// --- kvconv-cli ---
// A document format as the help names it: its name for --format, its extension.
struct FormatInHelp {
    std::string_view name;
    std::string_view extension;
};
// kvconv-cli's help; `formats` in the order of the table of formats, the default first.
std::string cliUsageText(const std::vector<FormatInHelp>& formats);
inline const char* const kTextHelpHint = "Hilfe: kvconv-cli --help";
inline const char* const kTextWrongPathCount = "Erwartet: QUELLE ZIEL, oder -o ORDNER QUELLE...";
inline const char* const kTextOptionWithoutValue = "Option ohne Wert: ";
inline const char* const kTextUnknownFormat = "Unbekanntes Format: ";
inline const char* const kTextInvalidDate = "Ung\xC3\xBCltiges Datum: ";
inline const char* const kTextInvalidLongest =
    "Ung\xC3\xBCltige Stundenzahl f\xC3\xBCr --longest: ";
inline const char* const kTextCheckPathCount = "Erwartet: --check QUELLE (eine Quelle, kein Ziel)";
inline const char* const kTextInvalidProject = "Ung\xC3\xBCltige Projektnummer: ";
std::string fromAfterToText(const std::string& from, const std::string& to);
inline const char* const kTextUnknownSeparator = "Unbekanntes Trennzeichen: ";
inline const char* const kTextUnknownTimeZone = "Unbekannte Zeitzone: ";
// A build without the zone rules (Windows) asked for a zone.
inline const char* const kTextNoTimeZones =
    "Diese Ausgabe von kvconv kennt keine Zeitzonen (ohne die Zeitzonen-Datenbank gebaut): ";
inline const char* const kTextUnknownOption = "Unbekannte Option: ";
inline const char* const kTextFolderWithoutSource = "Mit -o fehlt die QUELLE";
inline const char* const kTextStandardInputInFolderCall = "Mit -o ist - keine Quelle";
inline const char* const kTextStandardInputIsTerminal =
    "Die Standardeingabe ist ein Terminal; QUELLE - braucht eine Umleitung (< DATEI) oder eine "
    "Pipe";
std::string sameTargetText(const std::string& firstSource, const std::string& secondSource,
                           const std::string& target);
// A binary document (`format`: "xlsx") asked for on standard output that is a terminal.
std::string binaryOnTerminalText(std::string_view format);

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
// The button that opens the written document itself, for formats a desktop program opens.
inline const char* const kTextOpenFile = "\xC3\x96"
                                         "ffnen";
std::string folderNotOpenedText(const std::string& folder);
std::string fileNotOpenedText(const std::string& file);
// The progress box of a conversion that takes a while, and what it says once stopped.
inline const char* const kTextCancel = "Abbrechen";
inline const char* const kTextConversionCancelled =
    "Konvertierung abgebrochen; das Ziel ist unver\xC3\xA4ndert.";
// Why the path the window was started with cannot be its source.
std::string sourceNotFoundText(const std::string& path);
std::string sourceIsFolderText(const std::string& path);
std::string sourceNotLocalText(const std::string& address);
std::string sourceNameNotUtf8Text(const std::string& shownName);
// Why a drop was not taken (besides the reasons above).
std::string severalFilesDroppedText(std::uint64_t count);
std::string targetFolderNotFoundText(const std::string& folder);
// kvconv --help.
inline const char* const kTextWindowUsage =
    "Aufruf: kvconv [DATEI]\n"
    "\xC3\x96"
    "ffnet das Fenster des Kalvor Converters; DATEI (ein Pfad oder eine\n"
    "file://-Adresse dieses Rechners) wird die Quelle.\n"
    "\n"
    "  -h, --help              zeigt diese Hilfe\n"
    "  -V, --version           zeigt die Version\n"
    "\n"
    "Ohne Fenster konvertiert kvconv-cli (siehe kvconv-cli --help).\n";

// --- Choosing projects and months, timesheets one file each ---
// A selection by caption that names no project of the source, or several.
std::string unknownProjectCaptionText(const std::string& caption);
std::string ambiguousProjectCaptionText(const std::string& caption,
                                        const std::vector<std::int32_t>& numbers);
// Entries without a date (outside the years 1 to 9999) belong to no month,
// so a document per project and month has no place for them.
std::string undatedEntriesNotSplitText(std::uint64_t count);
// How many files a document per project and month made, and where.
std::string splitFilesWrittenText(std::uint64_t count, std::string_view formatName);
// A number no project has, where a caption is shown.
std::string projectNumberText(std::int32_t number); // "Projekt 7"
// Decimal hours with two places and a decimal comma ("162,50").
std::string decimalHoursText(std::int64_t seconds);
// "TT.MM.JJJJ" of "YYYYMMDD" digits; empty for empty digits.
std::string germanDateText(const std::string& digits);
// The German name of a month ("März") and a month as the choice shows it ("März 2023").
std::string monthNameText(int month);

// kvconv-cli's wrong calls of these options.
std::string invalidDateText(const std::string& value);
std::string dayNotInCalendarText(const std::string& value, int year, int month);
std::string invalidMonthText(const std::string& value);
std::string monthRangeBackwardsText(const std::string& value);
inline const char* const kTextMonthWithDates = "--month und --from/--to schlie\xC3\x9F"
                                               "en einander aus";
std::string invalidRoundingText(const std::string& value);
std::string invalidRateText(const std::string& value);
inline const char* const kTextSplitWithoutFolder = "--split schreibt in einen Ordner: -o ORDNER";
inline const char* const kTextSplitWithSeveralSources = "--split nimmt eine QUELLE";
inline const char* const kTextListProjectsCall = "Erwartet: kvconv-cli --list-projects QUELLE";
inline const char* const kTextOverviewIncomplete =
    "Die Quelle ist unvollstÃ¤ndig; die Liste zeigt, was gelesen werden konnte.";
inline const char* const kTextProjectsOfSource = "Die Projekte der Quelle:";
inline const char* const kTextNoProjects =
    "Die Quelle hat keine Projekte und keine Eintr\xC3\xA4ge.";

} // namespace kvconv
