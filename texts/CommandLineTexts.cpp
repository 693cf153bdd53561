/*
 * Builds the German texts of the command line: the usage help, two complaints about arguments and
 * the closing lines of a run. The help is the elaborate part: cliUsageText derives its format
 * names and extensions from the list passed in, joins them with listed, and lets helpOption wrap
 * the two descriptions whose length depends on that list. The closing lines take their numbers and
 * singular or plural nouns from countedText. The functions only return strings and keep no state,
 * so printing and exit codes are left to the caller.
 */
#include "texts/CommandLineTexts.h"

#include "texts/ConversionTexts.h"

namespace kvconv {

namespace {

// The description of an option of the help: from column 27 on, its words
// wrapped before they would reach column 80.
std::string helpOption(std::string_view option, std::string_view description) {
    // Both limits count characters: 26 stand before the description, and a line holds at most 79,
    // which leaves 53 for words.
    constexpr std::size_t kDescriptionColumn = 26;
    constexpr std::size_t kLastColumn = 79;
    std::string text(option);
    // Pads the option to the description column, but would also cut one longer than 26 characters.
    // "  -o, --output-dir=ORDNER" has 25, so a single space still separates it from its
    // description.
    text.resize(kDescriptionColumn, ' ');
    std::size_t characters = kDescriptionColumn;
    bool lineStart = true;
    while (!description.empty()) {
        // Takes one word per pass. Without a further space, find returns npos, substr yields the
        // whole rest and the view is then emptied, which ends the loop.
        const std::size_t space = description.find(' ');
        const std::string_view word = description.substr(0, space);
        description.remove_prefix(space == std::string_view::npos ? description.size() : space + 1);
        // Characters, not bytes: a UTF-8 character's continuation bytes do not count.
        std::size_t length = 0;
        // "w\xC3\xA4hlt" has 6 bytes but counts as 5, so umlauts do not make a line break early.
        for (const char byte : word)
            length += (static_cast<unsigned char>(byte) & 0xC0) == 0x80 ? 0 : 1;
        // The 1 is the space that would precede the word: at 70 characters a word of 8 still fits
        // (79), one of 9 moves to the next line. At a line start there is no test, so a word
        // longer than 53 characters is written over the limit instead of causing empty lines.
        if (!lineStart && characters + 1 + length > kLastColumn) {
            text += '\n';
            text.append(kDescriptionColumn, ' ');
            characters = kDescriptionColumn;
            lineStart = true;
        }
        // The separating space is added only once the word is known to stay on this line, so
        // wrapped lines carry no trailing space.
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
    // The last separator is " oder ", the earlier ones are commas. Two items give "a oder b", one
    // item stands alone, and an empty list gives an empty text.
    std::string text;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (index > 0)
            text += index + 1 == items.size() ? " oder " : ", ";
        text += items[index];
    }
    return text;
}

} // namespace

// The list must not be empty, because front() is called on it and on the names made from it. Its
// first element is the default format: its extension appears in the description of ZIEL and its
// name gets "(Vorgabe)". Reordering the list therefore changes which format the help calls the
// default.
std::string cliUsageText(const std::vector<FormatInHelp>& formats) {
    const FormatInHelp& first = formats.front();
    // The extensions after the first are needed twice: comma-separated in the brackets of
    // --output-dir, and joined with "oder" in the sentence about --format.
    std::vector<std::string_view> others;
    for (std::size_t index = 1; index < formats.size(); ++index)
        others.push_back(formats[index].extension);
    std::string otherExtensions;
    for (std::string_view extension : others)
        otherExtensions += (otherExtensions.empty() ? "" : ", ") + std::string(extension);
    std::vector<std::string_view> names;
    for (const FormatInHelp& format : formats)
        names.push_back(format.name);
    // Kept in a named variable because names holds only views. A view of a temporary string would
    // dangle by the time listed reads it in the return statement.
    const std::string defaultName = std::string(first.name) + " (Vorgabe)";
    names.front() = defaultName;
    // The other options are wrapped by hand, so new text must keep to the same columns:
    // descriptions from column 27, lines of at most 79 characters. Umlauts are written as UTF-8
    // bytes, and a literal is split where the next letter is a hexadecimal digit: in "pr\xC3\xBC"
    // "ft" the f would otherwise become part of the escape. Defaults and limits such as the 12
    // hours of --longest are typed into the text and do not follow a change made in the code that
    // applies them.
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

// Both values appear exactly as passed, so the caller decides in which notation the dates are
// shown.
std::string fromAfterToText(const std::string& from, const std::string& to) {
    return "--from " + from + " liegt nach --to " + to;
}

// The format is copied into a std::string because operator+ does not join a string with a
// string_view.
std::string binaryOnTerminalText(std::string_view format) {
    return "Die Standardausgabe ist ein Terminal; das Format " + std::string(format) +
           " ist bin\xC3\xA4r, ZIEL - braucht eine Umleitung (> DATEI) oder eine Pipe";
}

// With toStandardOutput set, target is ignored and may hold anything. One entry gives "1 Eintrag
// als ...", 1200 give "1 200 Eintr\xC3\xA4ge als ...".
std::string doneLineText(std::uint64_t count, std::string_view formatName,
                         const std::string& target, bool toStandardOutput) {
    return std::string(kTextConversionDone) + ": " +
           countedText(count, "Eintrag", "Eintr\xC3\xA4ge") + " als " + std::string(formatName) +
           (toStandardOutput ? std::string(" auf die Standardausgabe") : " nach " + target) +
           " geschrieben.";
}

// The sources come first among the parameters but second in the sentence. Both counts have the
// same type, so a call with them swapped compiles and reports wrong numbers.
std::string batchDoneLineText(std::uint64_t sources, std::uint64_t entries,
                              const std::string& folder) {
    return std::string(kTextConversionDone) + ": " +
           countedText(entries, "Eintrag", "Eintr\xC3\xA4ge") + " aus " +
           countedText(sources, "Quelle", "Quellen") + " nach " + folder + " geschrieben.";
}

// Just number and noun, without a full stop, for use inside another text.
std::string entriesCountText(std::uint64_t count) {
    return countedText(count, "Eintrag", "Eintr\xC3\xA4ge");
}

} // namespace kvconv
