#include "texts/ConversionTexts.h"

#include <new>
#include <stdexcept>

namespace kvconv {

std::string groupedCount(std::uint64_t count) {
    const std::string digits = std::to_string(count);
    std::string grouped;
    for (std::size_t index = 0; index < digits.size(); ++index) {
        if (index > 0 && (digits.size() - index) % 3 == 0)
            grouped += ' ';
        grouped += digits[index];
    }
    return grouped;
}

std::string countedText(std::uint64_t count, const char* one, const char* many) {
    return groupedCount(count) + " " + (count == 1 ? one : many);
}

namespace {

constexpr const char* kEndsEarly = "Die Quelle endet vorzeitig: ";

} // namespace

std::string unsupportedFormatText(const std::string& path) {
    return "Dateiformat der Datei \"" + path + "\" wird nicht unterst\xC3\xBCtzt!";
}

std::string unsupportedVersionText(const std::string& path) {
    return "Version des Dateiformates der Datei \"" + path + "\" wird nicht unterst\xC3\xBCtzt!";
}

std::string cannotOpenFileText(const std::string& path) { return "Cannot open file " + path; }

std::string cannotCreateFileText(const std::string& path) { return "Cannot create file " + path; }

std::string sameFileText(const std::string& source, const std::string& target) {
    return "Quelle " + source + " und Ziel " + target + " sind dieselbe Datei; nichts geschrieben";
}

std::string sourceIsTerminalText(const std::string& path) {
    return "Die Quelle " + path + " ist ein Terminal; sie braucht eine Datei oder eine Pipe";
}

std::string replacedCharactersText(std::uint64_t count, std::string_view replaced) {
    return groupedCount(count) + " " + std::string(replaced) + " durch U+FFFD ersetzt";
}

std::string cutTextsText(std::uint64_t count) {
    return countedText(count, "Text", "Texte") +
           " auf 32767 Zeichen gek\xC3\xBCrzt, mehr fasst eine Zelle nicht.";
}

std::string cutHeadsText(std::uint64_t count) {
    return countedText(count, "Stundennachweis", "Stundennachweise") +
           " mit gek\xC3\xBCrztem Kopf: Projekt oder Name hatten mehr als drei Zeilen.";
}

std::string longWordsBrokenText(std::uint64_t count) {
    return countedText(count, "Wort", "W\xC3\xB6rter") +
           " mit mehr als 1024 Zeichen ohne Leerzeichen alle 4 Zeichen umbrochen.";
}

std::string unavailableFormatText(std::string_view format, std::string_view libraries) {
    return "Das Format " + std::string(format) + " kann diese Ausgabe von kvconv nicht schreiben " +
           "(ohne " + std::string(libraries) + " gebaut)";
}

std::string sameTargetText(const std::string& firstSource, const std::string& secondSource,
                           const std::string& target) {
    return firstSource + " und " + secondSource + " ergeben dasselbe Ziel " + target +
           "; nichts geschrieben";
}

std::string entriesCutShortText(std::uint64_t read, std::uint64_t announced,
                                bool lastWithoutComment) {
    return std::string(kEndsEarly) + groupedCount(read) + " von " +
           countedText(announced, "Eintrag", "Eintr\xC3\xA4gen") + " gelesen" +
           (lastWithoutComment ? ", der letzte ohne seinen Kommentar." : ".");
}

std::string projectListMissingText(std::uint64_t entriesRead) {
    return std::string(kEndsEarly) + "alle " +
           countedText(entriesRead, "Eintrag", "Eintr\xC3\xA4ge") +
           " gelesen, die Projekte fehlen.";
}

std::string projectsCutShortText(std::uint64_t read, std::uint64_t announced) {
    return std::string(kEndsEarly) + groupedCount(read) + " von " +
           countedText(announced, "Projekt", "Projekten") + " gelesen.";
}

std::string legacyRecordCutShortText(std::uint64_t entriesRead, std::uint64_t bytesOfLastRecord,
                                     std::uint64_t recordSize) {
    return std::string(kEndsEarly) + countedText(entriesRead, "Eintrag", "Eintr\xC3\xA4ge") +
           " gelesen, der letzte Datensatz hat nur " + groupedCount(bytesOfLastRecord) + " von " +
           groupedCount(recordSize) + " Bytes.";
}

std::string entriesOfNoListedProjectText(std::uint64_t count, std::string_view extension) {
    const std::string format(extension);
    if (count == 1)
        return "1 Eintrag nicht geschrieben: seine Projektnummer nennt kein Projekt der Quelle, "
               "und " +
               format + " hat f\xC3\xBCr ihn keinen Platz.";
    return groupedCount(count) +
           " Eintr\xC3\xA4ge nicht geschrieben: ihre Projektnummer nennt kein Projekt der "
           "Quelle, und " +
           format + " hat f\xC3\xBCr sie keinen Platz.";
}

std::string memoryRanOutInEntriesText(std::uint64_t read, std::uint64_t announced) {
    return "Der Arbeitsspeicher reichte nicht: " + groupedCount(read) + " von " +
           countedText(announced, "Eintrag", "Eintr\xC3\xA4gen") + " gelesen.";
}

std::string memoryRanOutInProjectsText(std::uint64_t read, std::uint64_t announced) {
    return "Der Arbeitsspeicher reichte nicht: " + groupedCount(read) + " von " +
           countedText(announced, "Projekt", "Projekten") + " gelesen.";
}

std::string timesWithoutDateText(std::uint64_t count) {
    return countedText(count, "Zeit", "Zeiten") + " au\xC3\x9F"
                                                  "erhalb der Jahre 1 bis 9999 leer geschrieben.";
}

std::string entriesEndBeforeStartText(std::uint64_t count, std::string_view extension) {
    const std::string format(extension);
    if (count == 1)
        return "1 Eintrag nicht geschrieben: sein Ende liegt vor seinem Beginn, und " + format +
               " hat f\xC3\xBCr ihn keinen Platz.";
    return groupedCount(count) +
           " Eintr\xC3\xA4ge nicht geschrieben: ihr Ende liegt vor ihrem Beginn, und " + format +
           " hat f\xC3\xBCr sie keinen Platz.";
}

std::string entriesWithoutDateLeftOutText(std::uint64_t count, std::string_view extension) {
    const std::string format(extension);
    if (count == 1)
        return "1 Eintrag nicht geschrieben: eine seiner Zeiten liegt au\xC3\x9F"
               "erhalb der Jahre 1 bis 9999, und " +
               format + " hat f\xC3\xBCr ihn keinen Platz.";
    return groupedCount(count) +
           " Eintr\xC3\xA4ge nicht geschrieben: eine ihrer Zeiten liegt au\xC3\x9F"
           "erhalb der Jahre 1 bis 9999, und " +
           format + " hat f\xC3\xBCr sie keinen Platz.";
}

std::string adaptedCharactersText(std::uint64_t count, std::string_view kind) {
    return groupedCount(count) + " Zeichen ersetzt: " + std::string(kind) + ".";
}

std::string overlappingEntriesText(std::uint64_t count, const std::string& first,
                                   const std::string& earlier, std::string_view consequence) {
    const std::string begins = count == 1 ? " beginnt" : " beginnen";
    return countedText(count, "Eintrag", "Eintr\xC3\xA4ge") + begins +
           " vor dem Ende eines fr\xC3\xBCheren, zuerst " + first + " in " + earlier + ": " +
           std::string(consequence) + ".";
}

std::string timeZoneText(const std::string& zone, bool isSystemZone) {
    return "Zeiten aus der Zeitzone " + zone +
           (isSystemZone ? " (die des Systems)" : " (angegeben)") + " in UTC umgerechnet.";
}

namespace {

// Seconds as "[-]h:mm:ss".
std::string clockText(std::int64_t seconds) {
    const std::uint64_t magnitude =
        seconds < 0 ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
    const std::uint64_t minutes = magnitude / 60 % 60;
    const std::uint64_t rest = magnitude % 60;
    // Appended piece by piece: GCC 12 warns of an overlap in the chain of operator+ here (a
    // false report).
    std::string text = seconds < 0 ? "-" : "";
    text += std::to_string(magnitude / 3600);
    text += minutes < 10 ? ":0" : ":";
    text += std::to_string(minutes);
    text += rest < 10 ? ":0" : ":";
    text += std::to_string(rest);
    return text;
}

} // namespace

std::string clockChangeText(std::uint64_t count, const std::string& zone,
                            std::int64_t wallClockSeconds, std::int64_t realSeconds) {
    return countedText(count, "Eintrag", "Eintr\xC3\xA4ge") +
           (count == 1 ? " ber\xC3\xBChrt" : " ber\xC3\xBChren") + " eine Zeitumstellung in " +
           zone + ": nach der Uhr " + clockText(wallClockSeconds) +
           ", tats\xC3\xA4"
           "chlich " +
           clockText(realSeconds) + ".";
}

std::string unknownProjectText(std::int32_t project) {
    return "Die Quelle hat kein Projekt " + std::to_string(project) + ".";
}

std::string errorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

std::string exceptionText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return kTextOutOfMemory;
    } catch (const std::length_error&) {
        return kTextOutOfMemory;
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return kTextUnknownError;
    }
}

std::string failureText(std::exception_ptr error) noexcept {
    try {
        return errorBoxText(exceptionText(error));
    } catch (...) {
        // The fixed text fits the string's own room and needs no memory.
        return kTextOutOfMemoryBox;
    }
}

} // namespace kvconv
