#include "UserTexts.h"

namespace kvconv {

std::string unsupportedFormatText(const std::string& path) {
    return "Dateiformat der Datei \"" + path + "\" wird nicht unterst\xC3\xBCtzt!";
}

std::string unsupportedVersionText(const std::string& path) {
    return "Version des Dateiformates der Datei \"" + path + "\" wird nicht unterst\xC3\xBCtzt!";
}

std::string cannotOpenFileText(const std::string& path) { return "Cannot open file " + path; }

std::string cannotCreateFileText(const std::string& path) { return "Cannot create file " + path; }

std::string replacedCharactersText(std::uint64_t count) {
    return std::to_string(count) + " Zeichen, die XML 1.0 nicht erlaubt, durch U+FFFD ersetzt";
}

std::string sameTargetText(const std::string& firstSource, const std::string& secondSource,
                           const std::string& target) {
    return firstSource + " und " + secondSource + " ergeben dasselbe Ziel " + target +
           "; nichts geschrieben";
}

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

std::string sourceNameNotUtf8Text(const std::string& shownName) {
    return "Der Name \"" + shownName +
           "\" ist kein UTF-8-Text; die Datei kann nicht ge\xC3\xB6"
           "ffnet werden.";
}

} // namespace kvconv
