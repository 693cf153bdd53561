// The words of kvconv-cli: its help and what it says of a wrong call. UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvconv {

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
inline const char* const kTextUnknownOption = "Unbekannte Option: ";
inline const char* const kTextFolderWithoutSource = "Mit -o fehlt die QUELLE";
inline const char* const kTextStandardInputInFolderCall = "Mit -o ist - keine Quelle";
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
// A binary document (`format`: "xlsx") asked for on standard output that is a terminal.
std::string binaryOnTerminalText(std::string_view format);

} // namespace kvconv
