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
// Texts longer than a spreadsheet's cell holds.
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

} // namespace kvconv
