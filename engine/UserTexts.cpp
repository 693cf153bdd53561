#include "UserTexts.h"

#include "ConversionError.h"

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

namespace {

// "1 Eintrag", "20 Eintr\xC3\xA4gen": a count with its noun in the right number.
std::string counted(std::uint64_t count, const char* one, const char* many) {
    return groupedCount(count) + " " + (count == 1 ? one : many);
}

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

std::string replacedCharactersText(std::uint64_t count, std::string_view format) {
    // The CSV replaces the same control characters that XML 1.0 forbids.
    if (format == "csv")
        return groupedCount(count) + " Steuerzeichen durch U+FFFD ersetzt";
    return groupedCount(count) + " Zeichen, die XML 1.0 nicht erlaubt, durch U+FFFD ersetzt";
}

std::string cutTextsText(std::uint64_t count) {
    return counted(count, "Text", "Texte") +
           " auf 32767 Zeichen gek\xC3\xBCrzt, mehr fasst eine Zelle nicht.";
}

std::string unavailableFormatText(std::string_view format) {
    return "Das Format " + std::string(format) +
           " kann diese Ausgabe von kvconv nicht schreiben (ohne zlib gebaut)";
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

std::string fileNotOpenedText(const std::string& file) {
    return "Die Datei \"" + file +
           "\" konnte nicht ge\xC3\xB6"
           "ffnet werden.";
}

std::string severalFilesDroppedText(std::uint64_t count) {
    return groupedCount(count) + " Dateien abgelegt; es wird eine Datei auf einmal konvertiert.";
}

std::string targetFolderNotFoundText(const std::string& folder) {
    return "Den Ordner \"" + folder + "\" gibt es nicht.";
}

std::string binaryOnTerminalText(std::string_view format) {
    return "Die Standardausgabe ist ein Terminal; das Format " + std::string(format) +
           " ist bin\xC3\xA4r, ZIEL - braucht eine Umleitung (> DATEI) oder eine Pipe";
}

std::string sourceNameNotUtf8Text(const std::string& shownName) {
    return "Der Name \"" + shownName +
           "\" ist kein UTF-8-Text; die Datei kann nicht ge\xC3\xB6"
           "ffnet werden.";
}

} // namespace kvconv

namespace kvconv {

std::string entriesCutShortText(std::uint64_t read, std::uint64_t announced,
                                bool lastWithoutComment) {
    return std::string(kEndsEarly) + groupedCount(read) + " von " +
           counted(announced, "Eintrag", "Eintr\xC3\xA4gen") + " gelesen" +
           (lastWithoutComment ? ", der letzte ohne seinen Kommentar." : ".");
}

std::string projectListMissingText(std::uint64_t entriesRead) {
    return std::string(kEndsEarly) + "alle " + counted(entriesRead, "Eintrag", "Eintr\xC3\xA4ge") +
           " gelesen, die Projekte fehlen.";
}

std::string projectsCutShortText(std::uint64_t read, std::uint64_t announced) {
    return std::string(kEndsEarly) + groupedCount(read) + " von " +
           counted(announced, "Projekt", "Projekten") + " gelesen.";
}

std::string legacyRecordCutShortText(std::uint64_t entriesRead, std::uint64_t bytesOfLastRecord,
                                     std::uint64_t recordSize) {
    return std::string(kEndsEarly) + counted(entriesRead, "Eintrag", "Eintr\xC3\xA4ge") +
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

std::string writtenEntriesText(std::uint64_t count, std::string_view formatName) {
    return counted(count, "Eintrag", "Eintr\xC3\xA4ge") + " als " + std::string(formatName) +
           " geschrieben.";
}

std::string memoryRanOutInEntriesText(std::uint64_t read, std::uint64_t announced) {
    return "Der Arbeitsspeicher reichte nicht: " + groupedCount(read) + " von " +
           counted(announced, "Eintrag", "Eintr\xC3\xA4gen") + " gelesen.";
}

std::string memoryRanOutInProjectsText(std::uint64_t read, std::uint64_t announced) {
    return "Der Arbeitsspeicher reichte nicht: " + groupedCount(read) + " von " +
           counted(announced, "Projekt", "Projekten") + " gelesen.";
}

std::string fileErrorHelpText(const FileError& error) {
    using Cause = FileError::Cause;
    using Step = FileError::Step;
    if (error.step == Step::None)
        return {};
    const bool target = error.isTargets();
    // The file, as the object of "f\xC3\xBCr" and "in" (accusative), and of "aus" (dative).
    std::string file = "\"" + error.path + "\"";
    std::string fromFile = file;
    if (error.isStandardStream) {
        file = target ? "die Standardausgabe" : "die Standardeingabe";
        fromFile = "der Standardeingabe";
    }
    switch (error.cause) {
    case Cause::NoSpace:
        return "Kein Platz mehr f\xC3\xBCr " + file +
               ": der Datentr\xC3\xA4ger ist voll oder das Kontingent ersch\xC3\xB6pft. Platz "
               "schaffen oder ein Ziel auf einem anderen Datentr\xC3\xA4ger w\xC3\xA4hlen.";
    case Cause::NoPermission:
        return target ? "Keine Schreibrechte f\xC3\xBCr " + file +
                            ": ein Ziel in einem eigenen Ordner w\xC3\xA4hlen."
                      : "Keine Leserechte f\xC3\xBCr " + file +
                            ": den Besitzer der Datei um Leserechte bitten oder eine lesbare "
                            "Kopie w\xC3\xA4hlen.";
    case Cause::ReadOnly:
        return "Der Datentr\xC3\xA4ger f\xC3\xBCr " + file +
               " ist schreibgesch\xC3\xBCtzt: ein Ziel auf einem beschreibbaren "
               "Datentr\xC3\xA4ger w\xC3\xA4hlen.";
    case Cause::Vanished:
        return target ? "Den Ordner f\xC3\xBCr " + file +
                            " gibt es nicht (mehr): ein Ziel in einem vorhandenen Ordner "
                            "w\xC3\xA4hlen."
                      : "Die Datei " + file +
                            " gibt es nicht (mehr): wurde sie verschoben, umbenannt oder "
                            "gel\xC3\xB6scht?";
    case Cause::NameTooLong:
        return "Der Name " + file +
               " ist zu lang f\xC3\xBCr das Dateisystem: einen k\xC3\xBCrzeren Namen oder Pfad "
               "w\xC3\xA4hlen.";
    case Cause::ReaderGone:
        return "Das Programm, das " + file +
               " las, hat vor dem Ende des Dokuments aufgeh\xC3\xB6rt zu lesen.";
    case Cause::Unknown:
        break;
    }
    // "Cannot open file ..." and "Cannot create file ..." name the file themselves.
    if (error.step == Step::WriteTarget)
        return "Beim Schreiben in " + file + " meldete das System einen Fehler.";
    if (error.step == Step::ReadSource)
        return "Beim Lesen aus " + fromFile + " meldete das System einen Fehler.";
    return {};
}

std::string timesWithoutDateText(std::uint64_t count) {
    return counted(count, "Zeit", "Zeiten") + " au\xC3\x9F"
                                              "erhalb der Jahre 1 bis 9999 leer geschrieben.";
}

std::string unknownProjectText(std::int32_t project) {
    return "Die Quelle hat kein Projekt " + std::to_string(project) + ".";
}

std::string fromAfterToText(const std::string& from, const std::string& to) {
    return "--from " + from + " liegt nach --to " + to;
}

} // namespace kvconv
