/*
 * Builds the sentences shown to the user, most of them German, by joining fixed wording with the
 * paths, counts and format names passed in. Each function returns a new string and keeps no state,
 * so calls may come in any order. Sentences that count things mostly go through one helper that
 * picks singular or plural, and those about a source that stops too soon share one opening.
 * Umlauts and sharp s are written as UTF-8 byte escapes, so the result does not depend on the
 * compiler's source encoding.
 */
#include "UserTexts.h"

namespace kvconv {

namespace {

// "1 Eintrag", "20 Eintr\xC3\xA4gen": a count with its noun in the right number.
std::string counted(std::uint64_t count, const char* one, const char* many) {
    // Only exactly 1 takes the singular; 0 takes the plural. The caller passes the plural in the
    // case its sentence needs: "Eintr\xC3\xA4gen" after "von", "Eintr\xC3\xA4ge" where the count
    // stands alone.
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Users wrap this in std::string first, because + cannot join two plain character pointers.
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

// The format is compared exactly, in lower case; any name other than these two gets the XML
// wording.
std::string replacedCharactersText(std::uint64_t count, std::string_view format) {
    // The CSV replaces the same control characters that XML 1.0 forbids; the
    // timesheet those and the ones no font draws.
    if (format == "csv" || format == "pdf")
        return std::to_string(count) + " Steuerzeichen durch U+FFFD ersetzt";
    return std::to_string(count) + " Zeichen, die XML 1.0 nicht erlaubt, durch U+FFFD ersetzt";
}

std::string cutTextsText(std::uint64_t count) {
    // The limit is part of the literal, so a limit changed elsewhere does not reach this sentence.
    return counted(count, "Text", "Texte") +
           " auf 32767 Zeichen gek\xC3\xBCrzt, mehr fasst eine Zelle nicht.";
}

// Any format but "pdf" is explained by the missing zlib, so a further optional library needs its
// own case here.
std::string unavailableFormatText(std::string_view format) {
    // The workbook needs zlib, the timesheet cairo and pango.
    return "Das Format " + std::string(format) + " kann diese Ausgabe von kvconv nicht schreiben " +
           (format == "pdf" ? "(ohne cairo und pango gebaut)" : "(ohne zlib gebaut)");
}

std::string sameTargetText(const std::string& firstSource, const std::string& secondSource,
                           const std::string& target) {
    return firstSource + " und " + secondSource + " ergeben dasselbe Ziel " + target +
           "; nichts geschrieben";
}

// The literal is split after \xB6 because a hex escape takes in every hex digit that follows: the
// "ff" of "ffnet" would otherwise become part of the escape.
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

namespace kvconv {

// The noun follows the announced count, not the read one: 3 of 20 gives "3 von 20 Eintr\xC3\xA4gen
// gelesen.", 0 of 1 gives "0 von 1 Eintrag gelesen."
std::string entriesCutShortText(std::uint64_t read, std::uint64_t announced,
                                bool lastWithoutComment) {
    return std::string(kEndsEarly) + std::to_string(read) + " von " +
           counted(announced, "Eintrag", "Eintr\xC3\xA4gen") + " gelesen" +
           (lastWithoutComment ? ", der letzte ohne seinen Kommentar." : ".");
}

std::string projectListMissingText(std::uint64_t entriesRead) {
    return std::string(kEndsEarly) + "alle " + counted(entriesRead, "Eintrag", "Eintr\xC3\xA4ge") +
           " gelesen, die Projekte fehlen.";
}

std::string projectsCutShortText(std::uint64_t read, std::uint64_t announced) {
    return std::string(kEndsEarly) + std::to_string(read) + " von " +
           counted(announced, "Projekt", "Projekten") + " gelesen.";
}

// With 5 entries, 10 bytes and a record size of 64 the text ends "5 Eintr\xC3\xA4ge gelesen, der
// letzte Datensatz hat nur 10 von 64 Bytes."
std::string legacyRecordCutShortText(std::uint64_t entriesRead, std::uint64_t bytesOfLastRecord,
                                     std::uint64_t recordSize) {
    return std::string(kEndsEarly) + counted(entriesRead, "Eintrag", "Eintr\xC3\xA4ge") +
           " gelesen, der letzte Datensatz hat nur " + std::to_string(bytesOfLastRecord) + " von " +
           std::to_string(recordSize) + " Bytes.";
}

std::string entriesOfNoListedProjectText(std::uint64_t count, std::string_view extension) {
    const std::string format(extension);
    // One entry needs its own sentence, since the possessive and the pronoun change along with the
    // noun.
    if (count == 1)
        return "1 Eintrag nicht geschrieben: seine Projektnummer nennt kein Projekt der Quelle, "
               "und " +
               format + " hat f\xC3\xBCr ihn keinen Platz.";
    return std::to_string(count) +
           " Eintr\xC3\xA4ge nicht geschrieben: ihre Projektnummer nennt kein Projekt der "
           "Quelle, und " +
           format + " hat f\xC3\xBCr sie keinen Platz.";
}

// Split before "erhalb" for the same reason as in folderNotOpenedText: "e" is a hex digit too.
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
