// The words of the window kvconv: its controls, boxes and help. UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvconv {

// The line under "Konvertierung fertig" in the window: how many entries went
// into the document, and the format's name ("Excel-Arbeitsmappe").
std::string writtenEntriesText(std::uint64_t count, std::string_view formatName);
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
