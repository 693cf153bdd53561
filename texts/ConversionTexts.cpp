#include "texts/ConversionTexts.h"

#include <new>
#include <stdexcept>

#include "base/ConversionError.h"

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

std::string replacedCharactersText(std::uint64_t count, std::string_view replaced) {
    return groupedCount(count) + " " + std::string(replaced) + " durch U+FFFD ersetzt";
}

std::string cutTextsText(std::uint64_t count) {
    return counted(count, "Text", "Texte") +
           " auf 32767 Zeichen gek\xC3\xBCrzt, mehr fasst eine Zelle nicht.";
}

std::string unavailableFormatText(std::string_view format, std::string_view libraries) {
    return "Das Format " + std::string(format) + " kann diese Ausgabe von kvconv nicht schreiben " +
           "(ohne " + std::string(libraries) + " gebaut)";
}

namespace {

// The description of an option of the help: from column 27 on, its words
// wrapped before they would reach column 80.
std::string helpOption(std::string_view option, std::string_view description) {
    constexpr std::size_t kDescriptionColumn = 26;
    constexpr std::size_t kLastColumn = 79;
    std::string text(option);
    text.resize(kDescriptionColumn, ' ');
    std::size_t characters = kDescriptionColumn;
    bool lineStart = true;
    while (!description.empty()) {
        const std::size_t space = description.find(' ');
        const std::string_view word = description.substr(0, space);
        description.remove_prefix(space == std::string_view::npos ? description.size() : space + 1);
        // Characters, not bytes: a UTF-8 character's continuation bytes do not count.
        std::size_t length = 0;
        for (const char byte : word)
            length += (static_cast<unsigned char>(byte) & 0xC0) == 0x80 ? 0 : 1;
        if (!lineStart && characters + 1 + length > kLastColumn) {
            text += '\n';
            text.append(kDescriptionColumn, ' ');
            characters = kDescriptionColumn;
            lineStart = true;
        }
        if (!lineStart) {
            text += ' ';
            ++characters;
        }
        text += word;
        characters += length;
        lineStart = false;
    }
    return text + '\n';
}

// "a, b oder c".
std::string listed(const std::vector<std::string_view>& items) {
    std::string text;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (index > 0)
            text += index + 1 == items.size() ? " oder " : ", ";
        text += items[index];
    }
    return text;
}

} // namespace

std::string cliUsageText(const std::vector<FormatInHelp>& formats) {
    const FormatInHelp& first = formats.front();
    std::vector<std::string_view> others;
    for (std::size_t index = 1; index < formats.size(); ++index)
        others.push_back(formats[index].extension);
    std::string otherExtensions;
    for (std::string_view extension : others)
        otherExtensions += (otherExtensions.empty() ? "" : ", ") + std::string(extension);
    std::vector<std::string_view> names;
    for (const FormatInHelp& format : formats)
        names.push_back(format.name);
    const std::string defaultName = std::string(first.name) + " (Vorgabe)";
    names.front() = defaultName;
    return "Aufruf: kvconv-cli QUELLE ZIEL\n"
           "  oder: kvconv-cli OPTIONEN QUELLE ZIEL\n"
           "  oder: kvconv-cli [OPTIONEN] -o ORDNER QUELLE...\n"
           "Wandelt die Kalvor-Datei QUELLE (.kvf) in das Dokument ZIEL um (" +
           std::string(first.extension) +
           " oder\n"
           "ein anderes Format, siehe --format); ein vorhandenes ZIEL wird ersetzt.\n"
           "\"-\" als QUELLE liest die Standardeingabe, als ZIEL schreibt es die\n"
           "Standardausgabe (eine Datei namens - ist ./-).\n"
           "\n" +
           helpOption("  -o, --output-dir=ORDNER",
                      "jede QUELLE nach ORDNER/NAME" + std::string(first.extension) + " (" +
                          otherExtensions + "), alle Prozessoren, eine Zeile je QUELLE") +
           helpOption("  -f, --format=FORMAT", listed(names) +
                                                   "; ohne die Option w\xC3\xA4hlt ein ZIEL auf " +
                                                   listed(others) + " das Format") +
           "      --csv-separator=,   CSV mit Komma und Dezimalpunkt statt ; und Dezimalkomma\n"
           "      --csv-raw           CSV-Texte unver\xC3\xA4ndert, auch solche, die eine\n"
           "                          Tabellenkalkulation als Formel n\xC3\xA4hme\n"
           "      --from=JJJJ-MM-TT   nur Eintr\xC3\xA4ge, die an oder nach diesem Tag beginnen\n"
           "      --to=JJJJ-MM-TT     nur Eintr\xC3\xA4ge, die an oder vor diesem Tag beginnen\n"
           "      --project=N         nur Eintr\xC3\xA4ge des Projekts N (0: ohne Projekt), "
           "mehrfach\n"
           "      --name=NAME         PDF: NAME im Kopf jedes Stundennachweises (ohne die\n"
           "                          Option eine Linie, ihn von Hand einzutragen)\n"
           "  -q, --quiet             meldet \"Konvertierung fertig\" nicht\n"
           "  -h, --help              zeigt diese Hilfe\n"
           "  -V, --version           zeigt die Version\n"
           "  --                      alles Folgende sind Pfade, auch wenn sie mit \"-\" beginnen\n"
           "\n"
           "Exit-Status: 0 Ziel geschrieben, 1 Quelle abgelehnt, 2 Fehler,\n"
           "  3 geschrieben, aber unvollst\xC3\xA4ndig, 64 falscher Aufruf, 141 Leser der\n"
           "  Standardausgabe fort; mit -o der Status der schlechtesten Quelle, in der\n"
           "  Folge 2, 1, 3, 0 (nicht geschrieben vor unvollst\xC3\xA4ndig geschrieben).\n";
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
