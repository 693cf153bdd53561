// What a conversion says, in the engine's words, for the engine and every
// program alike: its messages, what a written document lacks, refusals, and
// the error texts, the English ones kept from the old program. UTF-8. The
// programs' own words are in CommandLineTexts.h and WindowTexts.h.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace kvconv {

// A count as the texts write it: groups of three digits from the right, a
// space between them ("262 144", "1 000 000").
std::string groupedCount(std::uint64_t count);
// "1 Eintrag", "20 Eintr\xC3\xA4gen": a grouped count with its noun in the right number.
std::string countedText(std::uint64_t count, const char* one, const char* many);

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
// The timesheet's words too long to be broken by its layout alone.
std::string longWordsBrokenText(std::uint64_t count);
// Timesheets whose head was cut (a caption or name of more lines than it shows).
std::string cutHeadsText(std::uint64_t count);
// The timesheet's words too long to be broken by its layout alone.
std::string longWordsBrokenText(std::uint64_t count);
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
// A zone the rules do not know, and one asked for in a build without the
// zone rules (Windows).
inline const char* const kTextUnknownTimeZone = "Unbekannte Zeitzone: ";
inline const char* const kTextNoTimeZones =
    "Diese Ausgabe von kvconv kennt keine Zeitzonen (ohne die Zeitzonen-Datenbank gebaut): ";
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
// The error box's text when even the error's own text cannot be had.
inline const char* const kTextOutOfMemoryBox = "Out of memory.";
inline const char* const kTextUnknownError = "Unknown error";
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

// --- Refusals before a conversion begins ---
std::string sameFileText(const std::string& source, const std::string& target);
std::string sourceIsTerminalText(const std::string& path);
// Standard input as the source, when it is a terminal.
inline const char* const kTextStandardInputIsTerminal =
    "Die Standardeingabe ist ein Terminal; QUELLE - braucht eine Umleitung (< DATEI) oder eine "
    "Pipe";
// Two sources of a batch that would give the same target.
std::string sameTargetText(const std::string& firstSource, const std::string& secondSource,
                           const std::string& target);

// A format this build cannot write, named but refused.
std::string unavailableFormatText(std::string_view format, std::string_view libraries);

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
