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

std::string replacedCharactersText(std::uint64_t count, std::string_view format) {
    // The CSV replaces the same control characters that XML 1.0 forbids.
    if (format == "csv")
        return std::to_string(count) + " Steuerzeichen durch U+FFFD ersetzt";
    return std::to_string(count) + " Zeichen, die XML 1.0 nicht erlaubt, durch U+FFFD ersetzt";
}

std::string cutTextsText(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " Text" : " Texte") +
           " auf 32767 Zeichen gek\xC3\xBCrzt (mehr fasst eine Zelle nicht)";
}

std::string unavailableFormatText(std::string_view format) {
    return "Das Format " + std::string(format) +
           " kann diese Ausgabe von kvconv nicht schreiben (ohne libxlsxwriter gebaut)";
}

std::string sameTargetText(const std::string& firstSource, const std::string& secondSource,
                           const std::string& target) {
    return firstSource + " und " + secondSource + " ergeben dasselbe Ziel " + target +
           "; nichts geschrieben";
}

} // namespace kvconv
