/*
 * Builds the sentences the user reads, as UTF-8 strings: refusals, warnings about what was left
 * out or altered, closing lines, the command-line help and the advice on file errors. Most are
 * German, with umlauts written as hex escapes. Counts go through groupedCount, directly or by way
 * of counted, which also picks singular or plural. For a failure, failureText has exceptionText
 * find the message of the exception and errorBoxText close it with a period. The functions keep no
 * state between calls, so they can be called in any order.
 */
#include "kvconv/UserTexts.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include "base/ConversionError.h"

namespace kvconv {

std::string groupedCount(std::uint64_t count) {
    const std::string digits = std::to_string(count);
    std::string grouped;
    for (std::size_t index = 0; index < digits.size(); ++index) {
        // Looks at the digits still to come, so that the groups of three count from the right: in
        // 1234567 a space goes before index 1 (6 digits left) and index 4 (3 left), which gives 1
        // 234 567. Without the test for index 0, the number 123 would start with a space.
        if (index > 0 && (digits.size() - index) % 3 == 0)
            grouped += ' ';
        grouped += digits[index];
    }
    return grouped;
}

namespace {

// "1 Eintrag", "20 Eintr\xC3\xA4gen": a count with its noun in the right number.
std::string counted(std::uint64_t count, const char* one, const char* many) {
    // Only 1 takes the singular; 0 reads as a plural, as in "0 Texte". The caller picks the
    // grammatical case by the words it passes: after "von" the plural has to be "Projekten", not
    // "Projekte".
    return groupedCount(count) + " " + (count == 1 ? one : many);
}

// A plain pointer, so its users wrap it in std::string before the first +; two C strings cannot be
// added.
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

// Ends without a period. When the text passes through failureText, errorBoxText adds one; a caller
// that shows it directly gets it as it stands.
std::string sameFileText(const std::string& source, const std::string& target) {
    return "Quelle " + source + " und Ziel " + target + " sind dieselbe Datei; nichts geschrieben";
}

std::string sourceIsTerminalText(const std::string& path) {
    return "Die Quelle " + path + " ist ein Terminal; sie braucht eine Datei oder eine Pipe";
}

std::string replacedCharactersText(std::uint64_t count, std::string_view replaced) {
    // The noun comes from the caller and is inserted as it is, so `replaced` has to be in a form
    // that fits the count.
    return groupedCount(count) + " " + std::string(replaced) + " durch U+FFFD ersetzt";
}

std::string cutTextsText(std::uint64_t count) {
    // The limit is a literal part of the sentence and no parameter, as are the 1024 and 4
    // characters and the three lines in the next two texts. Whoever changes such a limit where the
    // cutting or breaking is done has to change the sentence too.
    return counted(count, "Text", "Texte") +
           " auf 32767 Zeichen gek\xC3\xBCrzt, mehr fasst eine Zelle nicht.";
}

std::string longWordsBrokenText(std::uint64_t count) {
    return counted(count, "Wort", "W\xC3\xB6rter") +
           " mit mehr als 1024 Zeichen ohne Leerzeichen alle 4 Zeichen umbrochen.";
}

std::string cutHeadsText(std::uint64_t count) {
    return counted(count, "Stundennachweis", "Stundennachweise") +
           " mit gek\xC3\xBCrztem Kopf: Projekt oder Name hatten mehr als drei Zeilen.";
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
    // Fills offsets 0 to 25 with the option, so that the description starts at offset 26. A
    // shorter option is padded, but one of more than 26 bytes would be cut, and one of exactly 26
    // would touch the description. The -o line, with 25 bytes, is the longest passed here and
    // keeps one space.
    text.resize(kDescriptionColumn, ' ');
    std::size_t characters = kDescriptionColumn;
    bool lineStart = true;
    while (!description.empty()) {
        // The last word has no space behind it: find then gives npos and substr takes the whole
        // rest. The removal below needs its own case for this, because npos + 1 wraps to 0,
        // nothing would be removed and the loop would not end.
        const std::size_t space = description.find(' ');
        const std::string_view word = description.substr(0, space);
        description.remove_prefix(space == std::string_view::npos ? description.size() : space + 1);
        // Characters, not bytes: a UTF-8 character's continuation bytes do not count.
        std::size_t length = 0;
        // Continuation bytes have the form 10xxxxxx, which the mask 0xC0 picks out. An umlaut is
        // two bytes and so adds 1; counted in bytes, lines with umlauts would wrap too early.
        for (const char byte : word)
            length += (static_cast<unsigned char>(byte) & 0xC0) == 0x80 ? 0 : 1;
        // The 1 is the space that would go before the word. A line has room for 53 characters of
        // description (79 - 26). A longer word still goes out, on a line of its own: a word at the
        // start of a line is not wrapped again, so no blank line arises.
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
        // With three items, index 1 gets the comma (2 is not 3) and index 2, the last, gets " oder
        // ". Two items are joined by " oder " alone, and a single one stands without a separator.
        if (index > 0)
            text += index + 1 == items.size() ? " oder " : ", ";
        text += items[index];
    }
    return text;
}

} // namespace

std::string cliUsageText(const std::vector<FormatInHelp>& formats) {
    // The first format is the default, so the order of `formats` matters, and the list must not be
    // empty: front() of an empty vector is undefined. Its extension stands in the main
    // description, while the others appear as the alternatives a target can choose.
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
    // `names` holds views and no copies, so the composed name needs a variable that lives until
    // listed() has read it. A temporary assigned to names.front() would leave the view dangling.
    const std::string defaultName = std::string(first.name) + " (Vorgabe)";
    names.front() = defaultName;
    // Only the two options whose text depends on `formats` go through helpOption; the others are
    // wrapped by hand to the same offset 26, which has to be kept when a line is edited. Some
    // literals are split right after an escape, as in "pr\xC3\xBC" and "ft": a hex escape swallows
    // all hex digits that follow it, so an f, b or e straight after it would be read as part of
    // the number.
    return "Aufruf: kvconv-cli QUELLE ZIEL\n"
           "  oder: kvconv-cli OPTIONEN QUELLE ZIEL\n"
           "  oder: kvconv-cli [OPTIONEN] -o ORDNER QUELLE...\n"
           "  oder: kvconv-cli [OPTIONEN] --split -o ORDNER QUELLE\n"
           "  oder: kvconv-cli --list-projects QUELLE\n"
           "  oder: kvconv-cli --check [--longest=STUNDEN] [--working-time] QUELLE\n"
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
           "                          (auch TT.MM.JJJJ)\n"
           "      --to=JJJJ-MM-TT     nur Eintr\xC3\xA4ge, die an oder vor diesem Tag beginnen\n"
           "                          (auch TT.MM.JJJJ)\n"
           "      --month=JJJJ-MM     nur Eintr\xC3\xA4ge dieses Monats; JJJJ-MM..JJJJ-MM: dieser\n"
           "                          Monate (statt --from und --to)\n"
           "      --project=PROJEKT   nur Eintr\xC3\xA4ge des Projekts mit dieser Nummer (0: ohne\n"
           "                          Projekt) oder Bezeichnung, mehrfach\n"
           "      --list-projects QUELLE  zeigt die Projekte der QUELLE: Nummer, Eintr\xC3\xA4ge,\n"
           "                          erster und letzter Tag, Stunden, Bezeichnung\n"
           "      --split             mit -o ORDNER: eine Datei je Projekt und Monat, benannt\n"
           "                          zum Versenden (\"Stundennachweis 2023-03 Kunde.pdf\")\n"
           "      --name=NAME         PDF: NAME im Kopf jedes Stundennachweises (ohne die\n"
           "                          Option eine Linie, ihn von Hand einzutragen)\n"
           "      --round=MINUTEN[:ART]  Zeiten je Eintrag auf MINUTEN runden: im PDF; in\n"
           "                          CSV, xlsx und ods in eigenen Spalten. ART:\n"
           "                          beginn-ab-ende-auf (Vorgabe), naechste, ab, auf\n"
           "      --rate=BETRAG       Stundensatz in Euro (85, 85,50 oder 85.50): Betrag im\n"
           "                          PDF und in einer eigenen Spalte von CSV, xlsx und ods\n"
           "      --check             pr\xC3\xBC"
           "ft nur die Eintr\xC3\xA4ge der QUELLE und schreibt den\n"
           "                          Bericht (\xC3\x9C"
           "berschneidungen, Doppel, zu lange und\n"
           "                          unm\xC3\xB6gliche Zeiten); jede Konvertierung meldet\n"
           "                          das Gefundene in einer Zeile je Art\n"
           "      --longest=STUNDEN   Eintr\xC3\xA4ge l\xC3\xA4nger als STUNDEN melden (Vorgabe "
           "12)\n"
           "      --working-time      auch das Arbeitszeitgesetz pr\xC3\xBC"
           "fen: mehr als 10 Stunden\n"
           "                          am Tag, zu kurze Pausen, Ruhezeit unter 11 Stunden,\n"
           "                          Sonntagsarbeit\n"
           "      --timezone=ZONE     ics, timewarrior: die Zeiten der Quelle sind die Uhrzeit\n"
           "                          der Zeitzone ZONE (IANA-Name wie Europe/Berlin; ohne\n"
           "                          die Option die des Systems)\n"
           "  -q, --quiet             meldet \"Konvertierung fertig\" nicht\n"
           "  -h, --help              zeigt diese Hilfe\n"
           "  -V, --version           zeigt die Version\n"
           "  --                      alles Folgende sind Pfade, auch wenn sie mit \"-\" beginnen\n"
           "\n"
           "Exit-Status: 0 Ziel geschrieben, 1 Quelle abgelehnt, 2 Fehler,\n"
           "  3 geschrieben, aber unvollst\xC3\xA4ndig, 64 falscher Aufruf, 141 Leser der\n"
           "  Standardausgabe fort; mit -o der Status der schlechtesten Quelle, in der\n"
           "  Folge 2, 1, 3, 0 (nicht geschrieben vor unvollst\xC3\xA4ndig geschrieben);\n"
           "  --check: 0 nichts gefunden, 4 etwas gefunden, 1, 2 und 3 wie oben.\n";
}

std::string sameTargetText(const std::string& firstSource, const std::string& secondSource,
                           const std::string& target) {
    return firstSource + " und " + secondSource + " ergeben dasselbe Ziel " + target +
           "; nichts geschrieben";
}

std::string folderNotOpenedText(const std::string& folder) {
    // Split before "ffnet" because f is a hex digit and would otherwise belong to the escape \xB6,
    // as explained in cliUsageText. The same holds below for words that go on with e or c after an
    // escape.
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
    // The plural is fixed here, so the sentence suits counts of two or more.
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
    // `shownName` is inserted unchanged into a UTF-8 sentence, so the caller has to pass a
    // printable form of the name that is valid UTF-8, not the raw bytes that were refused.
    return "Der Name \"" + shownName +
           "\" ist kein UTF-8-Text; die Datei kann nicht ge\xC3\xB6"
           "ffnet werden.";
}

} // namespace kvconv

namespace kvconv {

std::string entriesCutShortText(std::uint64_t read, std::uint64_t announced,
                                bool lastWithoutComment) {
    // The noun follows the announced number, not the number read, and stands in the dative after
    // "von": for 5 and 1200 the text says 5 von 1 200, then the plural. Both counts have the same
    // type, so swapped arguments compile without a word.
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
    // A single entry gets a sentence of its own, because verb, possessive and pronoun all change
    // with the number, not just the noun that counted could handle.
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

std::string doneLineText(std::uint64_t count, std::string_view formatName,
                         const std::string& target, bool toStandardOutput) {
    // With `toStandardOutput` set, `target` is not looked at, so its value does not matter then.
    return std::string(kTextConversionDone) + ": " + counted(count, "Eintrag", "Eintr\xC3\xA4ge") +
           " als " + std::string(formatName) +
           (toStandardOutput ? std::string(" auf die Standardausgabe") : " nach " + target) +
           " geschrieben.";
}

std::string batchDoneLineText(std::uint64_t sources, std::uint64_t entries,
                              const std::string& folder) {
    // The sentence names the entries before the sources, the reverse of the parameter order.
    return std::string(kTextConversionDone) + ": " +
           counted(entries, "Eintrag", "Eintr\xC3\xA4ge") + " aus " +
           counted(sources, "Quelle", "Quellen") + " nach " + folder + " geschrieben.";
}

std::string entriesCountText(std::uint64_t count) {
    // Gives callers elsewhere the phrase that counted builds, which is local to this file.
    return counted(count, "Eintrag", "Eintr\xC3\xA4ge");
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
    // Step None gets no help, and neither does, at the very end, an unknown cause outside reading
    // and writing. Callers have to cope with an empty text.
    if (error.step == Step::None)
        return {};
    const bool target = error.isTargets();
    // The file, as the object of "f\xC3\xBCr" and "in" (accusative), and of "aus" (dative).
    std::string file = "\"" + error.path + "\"";
    std::string fromFile = file;
    // For a standard stream the path is dropped from the text, whatever it holds. Both wordings
    // are replaced together, so that no sentence mixes a quoted path with a stream.
    if (error.isStandardStream) {
        file = target ? "die Standardausgabe" : "die Standardeingabe";
        fromFile = "der Standardeingabe";
    }
    // A cause with a sentence of its own returns straight from here. Only Unknown breaks out, to
    // the general sentences below that go by the step.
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
    // What is missing depends on the role: a target file may well be new, so there the folder is
    // named, whereas a source has to exist itself.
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
    // The cause that TargetReaderGone carries. Without this case its step, WriteTarget, would lead
    // to the general sentence about a system error while writing.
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

std::string entriesEndBeforeStartText(std::uint64_t count, std::string_view extension) {
    const std::string format(extension);
    // One entry again needs its own sentence, for "sein" and "ihn" instead of "ihr" and "sie".
    if (count == 1)
        return "1 Eintrag nicht geschrieben: sein Ende liegt vor seinem Beginn, und " + format +
               " hat f\xC3\xBCr ihn keinen Platz.";
    return groupedCount(count) +
           " Eintr\xC3\xA4ge nicht geschrieben: ihr Ende liegt vor ihrem Beginn, und " + format +
           " hat f\xC3\xBCr sie keinen Platz.";
}

std::string entriesWithoutDateLeftOutText(std::uint64_t count, std::string_view extension) {
    const std::string format(extension);
    // The same split as in the two texts above that name a format without room for the entry.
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
    // The verb has to agree with the count as well, which counted does not cover: 1 takes
    // "beginnt", every other number "beginnen".
    const std::string begins = count == 1 ? " beginnt" : " beginnen";
    // The period is added here, so `consequence` comes without one. `first` and `earlier` are
    // ready-made descriptions of the two entries and go in unchanged.
    return counted(count, "Eintrag", "Eintr\xC3\xA4ge") + begins +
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
    // Negates in unsigned arithmetic, where wrapping is defined: -seconds would overflow for the
    // smallest std::int64_t, while 0 - x gives its magnitude 2^63 correctly.
    const std::uint64_t magnitude =
        seconds < 0 ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
    // For -3725 the magnitude 3725 gives 62 % 60 = 2 minutes, 5 seconds and 3725 / 3600 = 1 hour,
    // so "-1:02:05". Hours are not wrapped at a day: 90000 seconds read 25:00:00.
    const std::uint64_t minutes = magnitude / 60 % 60;
    const std::uint64_t rest = magnitude % 60;
    return (seconds < 0 ? "-" : "") + std::to_string(magnitude / 3600) + ":" +
           (minutes < 10 ? "0" : "") + std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") +
           std::to_string(rest);
}

} // namespace

std::string clockChangeText(std::uint64_t count, const std::string& zone,
                            std::int64_t wallClockSeconds, std::int64_t realSeconds) {
    // An entry from 1:00 to 4:00 in a night when the clock jumps forward an hour has 10800 seconds
    // by the clock but 7200 in reality, shown as 3:00:00 and 2:00:00.
    return counted(count, "Eintrag", "Eintr\xC3\xA4ge") +
           (count == 1 ? " ber\xC3\xBChrt" : " ber\xC3\xBChren") + " eine Zeitumstellung in " +
           zone + ": nach der Uhr " + clockText(wallClockSeconds) +
           ", tats\xC3\xA4"
           "chlich " +
           clockText(realSeconds) + ".";
}

std::string unknownProjectText(std::int32_t project) {
    return "Die Quelle hat kein Projekt " + std::to_string(project) + ".";
}

std::string fromAfterToText(const std::string& from, const std::string& to) {
    // Names the two options as they are typed, and both dates in the form the caller passes.
    return "--from " + from + " liegt nach --to " + to;
}

std::string errorBoxText(const std::string& message) {
    // Compares by character code: letters, digits and the bytes of umlauts lie above '.', so
    // "Cannot open file a.kvf" gets a period, while a text ending in '.', '!' or ')' stays as it
    // is. The cast matters where char is signed, since bytes from 0x80 on would be negative there
    // and get no period. The test for empty has to come first, as back() needs a character.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

std::string exceptionText(std::exception_ptr error) {
    try {
        // Rethrowing is the way to reach the type behind an exception_ptr, which must not be null
        // here. The handlers go from special to general: bad_alloc and length_error derive from
        // std::exception, and after its handler they would never be reached and would show their
        // technical what().
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return kTextOutOfMemory;
    } catch (const std::length_error&) {
        // Strings and vectors throw this when asked to grow beyond their max_size, so to the user
        // it is the same as running out of memory.
        return kTextOutOfMemory;
    } catch (const std::exception& other) {
        // A ConversionError arrives here, as its base is std::runtime_error; its what() is the
        // user's text already.
        return other.what();
    } catch (...) {
        // Anything that is no std::exception ends here. That includes ConversionCancelled, so a
        // requested stop has to be caught before its exception is handed to this function.
        return kTextUnknownError;
    }
}

std::string failureText(std::exception_ptr error) noexcept {
    try {
        // Building the message allocates and so may itself throw, most likely when memory has
        // already run out. As the function is noexcept, an exception that got past the handler
        // below would end the program.
        return errorBoxText(exceptionText(error));
    } catch (...) {
        // The fixed text fits the string's own room and needs no memory.
        return kTextOutOfMemoryBox;
    }
}

std::string unknownProjectCaptionText(const std::string& caption) {
    return "Die Quelle hat kein Projekt \xE2\x80\x9E" + caption + "\xE2\x80\x9C.";
}

std::string ambiguousProjectCaptionText(const std::string& caption,
                                        const std::vector<std::int32_t>& numbers) {
    std::string listedNumbers;
    // The test for the first number has to precede the one for the last: a lone number is both and
    // would otherwise start with " und ". The numbers 3, 8 and 12 become "3, 8 und 12".
    for (std::size_t at = 0; at < numbers.size(); ++at)
        listedNumbers += (at == 0                    ? ""
                          : at + 1 == numbers.size() ? " und "
                                                     : ", ") +
                         std::to_string(numbers[at]);
    return "Mehrere Projekte der Quelle hei\xC3\x9F"
           "en \xE2\x80\x9E" +
           caption + "\xE2\x80\x9C (Nummern " + listedNumbers + ").";
}

std::string undatedEntriesNotSplitText(std::uint64_t count) {
    return counted(count, "Eintrag", "Eintr\xC3\xA4ge") +
           " ohne Datum (Beginn au\xC3\x9F"
           "erhalb der Jahre 1 bis 9999) in keiner Datei: sie geh\xC3\xB6ren in keinen Monat.";
}

std::string splitFilesWrittenText(std::uint64_t count, std::string_view formatName) {
    return counted(count, "Datei", "Dateien") + " (" + std::string(formatName) +
           ", je Projekt und Monat) geschrieben.";
}

// The number is the project's name and no count, so it is not grouped: "Projekt 12345".
std::string projectNumberText(std::int32_t number) { return "Projekt " + std::to_string(number); }

std::string decimalHoursText(std::int64_t seconds) {
    // The magnitude is taken as in clockText. One hundredth of an hour is 36 seconds, and adding
    // 18 before dividing rounds: 5400 seconds give 5418 / 36 = 150, so "1,50"; 17 seconds give 0
    // and 18 give 1.
    const std::uint64_t magnitude =
        seconds < 0 ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
    // Hundredths of an hour, halves away from zero.
    const std::uint64_t hundredths = (magnitude + 18) / 36;
    // The sign depends on the rounded value, so that -17 seconds read "0,00" and not "-0,00"; -18
    // seconds read "-0,01".
    std::string text = seconds < 0 && hundredths > 0 ? "-" : "";
    text += std::to_string(hundredths / 100) + ",";
    // The two decimals are written digit by digit to keep leading zeros: 105 hundredths give '0'
    // and '5' after the comma, where to_string(5) would turn 1,05 into 1,5.
    text += static_cast<char>('0' + hundredths % 100 / 10);
    text += static_cast<char>('0' + hundredths % 10);
    return text;
}

std::string germanDateText(const std::string& digits) {
    // Expects year, month and day without separators: "20230314" becomes "14.03.2023". Only the
    // length is tested, not whether these are digits or a real date; text of another length comes
    // back unchanged.
    if (digits.size() != 8)
        return digits;
    return digits.substr(6, 2) + "." + digits.substr(4, 2) + "." + digits.substr(0, 4);
}

std::string monthNameText(int month) {
    static const char* const kNames[12] = {"Januar",    "Februar", "M\xC3\xA4rz", "April",
                                           "Mai",       "Juni",    "Juli",        "August",
                                           "September", "Oktober", "November",    "Dezember"};
    // Months count from 1, the table from 0. Outside 1 to 12 the result is empty and the table is
    // not touched.
    return month >= 1 && month <= 12 ? kNames[month - 1] : std::string();
}

std::string invalidDateText(const std::string& value) {
    return "Ung\xC3\xBCltiges Datum: " + value + " (erwartet JJJJ-MM-TT oder TT.MM.JJJJ)";
}

std::string dayNotInCalendarText(const std::string& value, int year, int month) {
    // Room for the longest output: two ints of up to 11 characters each, the hyphen and the final
    // zero make 24. Year 2023 and month 2 give "2023-02", which the text offers as a value for
    // --month.
    char monthDigits[32];
    std::snprintf(monthDigits, sizeof monthDigits, "%04d-%02d", year, month);
    return "Ung\xC3\xBCltiges Datum: " + value + " (diesen Tag hat der " + monthNameText(month) +
           " " + std::to_string(year) + " nicht; --month=" + monthDigits +
           " w\xC3\xA4hlt den ganzen Monat)";
}

std::string invalidMonthText(const std::string& value) {
    return "Ung\xC3\xBCltiger Monat: " + value + " (erwartet JJJJ-MM oder JJJJ-MM..JJJJ-MM)";
}

std::string monthRangeBackwardsText(const std::string& value) {
    return "Ung\xC3\xBCltiger Monat: " + value + " (der erste Monat liegt nach dem letzten)";
}

std::string invalidRoundingText(const std::string& value) {
    // The range and the kinds are literals here, and the kinds stand in the help of cliUsageText
    // as well, so a new kind has to be added in both.
    return "Ung\xC3\xBCltige Rundung: " + value +
           " (erwartet MINUTEN oder MINUTEN:ART, 1 bis 1440 Minuten; ART: beginn-ab-ende-auf, "
           "naechste, ab, auf)";
}

std::string invalidRateText(const std::string& value) {
    // The three spellings are also given for --rate in cliUsageText; keep the two in step.
    return "Ung\xC3\xBCltiger Stundensatz: " + value +
           " (erwartet Euro je Stunde wie 85, 85,50 oder 85.50)";
}

} // namespace kvconv
