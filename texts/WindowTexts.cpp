/*
 * Builds the German messages for opening, dropping and converting files in a window. Each function
 * puts its arguments into a fixed sentence and returns it, with counts formatted by the helpers of
 * the conversion texts.
 */
#include "texts/WindowTexts.h"

#include "texts/ConversionTexts.h"

namespace kvconv {

std::string writtenEntriesText(std::uint64_t count, std::string_view formatName) {
    return countedText(count, "Eintrag", "Eintr\xC3\xA4ge") + " als " + std::string(formatName) +
           " geschrieben.";
}

// The literal is split after \xB6 because the f that follows is a hexadecimal digit.
std::string folderNotOpenedText(const std::string& folder) {
    return "Der Ordner \"" + folder +
           "\" konnte nicht ge\xC3\xB6"
           "ffnet werden.";
}

std::string sourceNotFoundText(const std::string& path) {
    return "Die Datei \"" + path + "\" gibt es nicht.";
}

std::string sourceIsFolderText(const std::string& path) {
    return "\"" + path + "\" ist ein Ordner, keine Datei.";
}

std::string sourceNotLocalText(const std::string& address) {
    return "\"" + address + "\" ist keine Datei auf diesem Rechner.";
}

std::string fileNotOpenedText(const std::string& file) {
    return "Die Datei \"" + file +
           "\" konnte nicht ge\xC3\xB6"
           "ffnet werden.";
}

// The plural is fixed, so the sentence suits counts other than 1.
std::string severalFilesDroppedText(std::uint64_t count) {
    return groupedCount(count) + " Dateien abgelegt; es wird eine Datei auf einmal konvertiert.";
}

std::string targetFolderNotFoundText(const std::string& folder) {
    return "Den Ordner \"" + folder + "\" gibt es nicht.";
}

// The name is inserted as passed, so the caller has to supply a form that can be displayed.
std::string sourceNameNotUtf8Text(const std::string& shownName) {
    return "Der Name \"" + shownName +
           "\" ist kein UTF-8-Text; die Datei kann nicht ge\xC3\xB6"
           "ffnet werden.";
}

} // namespace kvconv
