/*
 * Builds the messages about a conversion: rejected or truncated sources, characters and entries
 * that could not be written as they were, invalid option values, and failures caught as
 * exceptions. Counts pass through groupedCount, or through countedText where a noun has to agree
 * with them; durations go through clockText or decimalHoursText. For exceptions, failureText calls
 * exceptionText to choose the wording and errorBoxText to finish the sentence. The functions keep
 * no state and need no order of calls. They allocate the strings they return, so running out of
 * memory can make them throw; failureText alone is noexcept and falls back to a fixed text.
 */
#include "texts/ConversionTexts.h"

#include <cstdio>
#include <new>
#include <stdexcept>

namespace kvconv {

// Puts a space before each group of three digits, counted from the right. For 1234567 the
// remaining length is 6 at index 1 and 3 at index 4, which gives "1 234 567".
std::string groupedCount(std::uint64_t count) {
    const std::string digits = std::to_string(count);
    std::string grouped;
    for (std::size_t index = 0; index < digits.size(); ++index) {
        // Without the index > 0 test, a number of 3, 6 or 9 digits would start with a space.
        if (index > 0 && (digits.size() - index) % 3 == 0)
            grouped += ' ';
        grouped += digits[index];
    }
    return grouped;
}

// Only exactly 1 takes the singular, so 0 gives "0 Eintr\xC3\xA4ge". The caller passes the plural
// in the case its sentence needs, for example "Eintr\xC3\xA4gen" after "von".
std::string countedText(std::uint64_t count, const char* one, const char* many) {
    return groupedCount(count) + " " + (count == 1 ? one : many);
}

namespace {

// Common beginning of the four messages about a truncated source, so that they read alike.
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

// The caller supplies the noun phrase, which must already agree with count; only the number is
// formatted here.
std::string replacedCharactersText(std::uint64_t count, std::string_view replaced) {
    return groupedCount(count) + " " + std::string(replaced) + " durch U+FFFD ersetzt";
}

// The limit of 32767 is part of the literal and has to be kept equal to the one the cutting code
// uses. The same holds for the three lines in cutHeadsText and for the 1024 and 4 characters in
// longWordsBrokenText.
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

// Both names are inserted unchanged; libraries may name several, already joined by the caller.
std::string unavailableFormatText(std::string_view format, std::string_view libraries) {
    return "Das Format " + std::string(format) + " kann diese Ausgabe von kvconv nicht schreiben " +
           "(ohne " + std::string(libraries) + " gebaut)";
}

std::string sameTargetText(const std::string& firstSource, const std::string& secondSource,
                           const std::string& target) {
    return firstSource + " und " + secondSource + " ergeben dasselbe Ziel " + target +
           "; nichts geschrieben";
}

// The noun follows announced, not read: 3 of 10 gives "3 von 10 Eintr\xC3\xA4gen gelesen.", 0 of 1
// gives "0 von 1 Eintrag gelesen." The flag replaces the full stop by a clause about the last
// entry's comment.
std::string entriesCutShortText(std::uint64_t read, std::uint64_t announced,
                                bool lastWithoutComment) {
    return std::string(kEndsEarly) + groupedCount(read) + " von " +
           countedText(announced, "Eintrag", "Eintr\xC3\xA4gen") + " gelesen" +
           (lastWithoutComment ? ", der letzte ohne seinen Kommentar." : ".");
}

std::string projectListMissingText(std::uint64_t entriesRead) {
    // The conversion to std::string is required here, since the next operand is a literal and two
    // character pointers cannot be added.
    return std::string(kEndsEarly) + "alle " +
           countedText(entriesRead, "Eintrag", "Eintr\xC3\xA4ge") +
           " gelesen, die Projekte fehlen.";
}

std::string projectsCutShortText(std::uint64_t read, std::uint64_t announced) {
    return std::string(kEndsEarly) + groupedCount(read) + " von " +
           countedText(announced, "Projekt", "Projekten") + " gelesen.";
}

// The first count is of entries, the other two are of bytes: how much of the last record was there
// and how much a full record takes.
std::string legacyRecordCutShortText(std::uint64_t entriesRead, std::uint64_t bytesOfLastRecord,
                                     std::uint64_t recordSize) {
    return std::string(kEndsEarly) + countedText(entriesRead, "Eintrag", "Eintr\xC3\xA4ge") +
           " gelesen, der letzte Datensatz hat nur " + groupedCount(bytesOfLastRecord) + " von " +
           groupedCount(recordSize) + " Bytes.";
}

std::string entriesOfNoListedProjectText(std::uint64_t count, std::string_view extension) {
    const std::string format(extension);
    // One entry has a sentence of its own because pronouns change along with the noun ("seine" and
    // "ihn" against "ihre" and "sie"), which countedText cannot do. The two texts have to be
    // changed together.
    if (count == 1)
        return "1 Eintrag nicht geschrieben: seine Projektnummer nennt kein Projekt der Quelle, "
               "und " +
               format + " hat f\xC3\xBCr ihn keinen Platz.";
    return groupedCount(count) +
           " Eintr\xC3\xA4ge nicht geschrieben: ihre Projektnummer nennt kein Projekt der "
           "Quelle, und " +
           format + " hat f\xC3\xBCr sie keinen Platz.";
}

// Worded like entriesCutShortText but with another cause: here memory ended, not the source.
std::string memoryRanOutInEntriesText(std::uint64_t read, std::uint64_t announced) {
    return "Der Arbeitsspeicher reichte nicht: " + groupedCount(read) + " von " +
           countedText(announced, "Eintrag", "Eintr\xC3\xA4gen") + " gelesen.";
}

std::string memoryRanOutInProjectsText(std::uint64_t read, std::uint64_t announced) {
    return "Der Arbeitsspeicher reichte nicht: " + groupedCount(read) + " von " +
           countedText(announced, "Projekt", "Projekten") + " gelesen.";
}

std::string timesWithoutDateText(std::uint64_t count) {
    // The literal is split after \x9F because the following e is a hexadecimal digit and would be
    // read as part of the escape.
    return countedText(count, "Zeit", "Zeiten") + " au\xC3\x9F"
                                                  "erhalb der Jahre 1 bis 9999 leer geschrieben.";
}

// As in entriesOfNoListedProjectText, the singular is a separate sentence; a count of 0 would take
// the plural.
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

// "Zeichen" is the same in singular and plural, so groupedCount is enough.
std::string adaptedCharactersText(std::uint64_t count, std::string_view kind) {
    return groupedCount(count) + " Zeichen ersetzt: " + std::string(kind) + ".";
}

std::string overlappingEntriesText(std::uint64_t count, const std::string& first,
                                   const std::string& earlier, std::string_view consequence) {
    // The verb has to agree with the count as well: "1 Eintrag beginnt", "2 Eintr\xC3\xA4ge
    // beginnen".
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
    // Negating after the conversion to unsigned is defined for the smallest int64_t too, whereas
    // -seconds would overflow there.
    const std::uint64_t magnitude =
        seconds < 0 ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
    // For -3725 the magnitude is 3725: 62 minutes leave 2, the rest is 5 and the hours are 1,
    // giving "-1:02:05".
    const std::uint64_t minutes = magnitude / 60 % 60;
    const std::uint64_t rest = magnitude % 60;
    // Appended piece by piece: GCC 12 warns of an overlap in the chain of operator+ here (a
    // false report).
    std::string text = seconds < 0 ? "-" : "";
    // Hours are neither padded nor wrapped at a day, so 90000 seconds give "25:00:00".
    text += std::to_string(magnitude / 3600);
    text += minutes < 10 ? ":0" : ":";
    text += std::to_string(minutes);
    text += rest < 10 ? ":0" : ":";
    text += std::to_string(rest);
    return text;
}

} // namespace

// Takes the duration by the clock first and the real one second. Where clocks jump from 2 to 3, an
// entry from 1:30 to 3:30 has 7200 and 3600 seconds and is shown as 2:00:00 and 1:00:00.
std::string clockChangeText(std::uint64_t count, const std::string& zone,
                            std::int64_t wallClockSeconds, std::int64_t realSeconds) {
    return countedText(count, "Eintrag", "Eintr\xC3\xA4ge") +
           (count == 1 ? " ber\xC3\xBChrt" : " ber\xC3\xBChren") + " eine Zeitumstellung in " +
           zone + ": nach der Uhr " + clockText(wallClockSeconds) +
           ", tats\xC3\xA4"
           "chlich " +
           clockText(realSeconds) + ".";
}

// The number is an identifier, so it is written without the grouping used for counts.
std::string unknownProjectText(std::int32_t project) {
    return "Die Quelle hat kein Projekt " + std::to_string(project) + ".";
}

std::string errorBoxText(const std::string& message) {
    // Adds a full stop when the last byte is above '.', as letters, digits and UTF-8 bytes are.
    // Endings such as '.', '!' and ')' are not above it and stay as they are. Without the cast,
    // UTF-8 bytes would be negative where char is signed and would get no full stop. The empty
    // test must come first because back() needs a character.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

// Rethrows the exception to sort it by type. The pointer must not be null, as rethrow_exception
// requires an exception. The two memory cases must stand before std::exception, their base class,
// or it would catch them first.
std::string exceptionText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return kTextOutOfMemory;
    } catch (const std::length_error&) {
        // Thrown when a string or vector is asked to grow beyond its maximum size, which is
        // reported as lack of memory as well.
        return kTextOutOfMemory;
    } catch (const std::exception& other) {
        // The text is copied into the returned string while the exception still exists.
        return other.what();
    } catch (...) {
        return kTextUnknownError;
    }
}

// Building the message may itself run out of memory. That second exception is caught here, because
// one leaving a noexcept function would end the program.
std::string failureText(std::exception_ptr error) noexcept {
    try {
        return errorBoxText(exceptionText(error));
    } catch (...) {
        // The fixed text fits the string's own room and needs no memory.
        return kTextOutOfMemoryBox;
    }
}

// The caption is set in German quotation marks, U+201E and U+201C, written as UTF-8 bytes.
std::string unknownProjectCaptionText(const std::string& caption) {
    return "Die Quelle hat kein Projekt \xE2\x80\x9E" + caption + "\xE2\x80\x9C.";
}

std::string ambiguousProjectCaptionText(const std::string& caption,
                                        const std::vector<std::int32_t>& numbers) {
    std::string listedNumbers;
    // Joins the numbers as "3, 7 und 12"; a single number gets no separator because the first
    // position is tested first.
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
    return countedText(count, "Eintrag", "Eintr\xC3\xA4ge") +
           " ohne Datum (Beginn au\xC3\x9F"
           "erhalb der Jahre 1 bis 9999) in keiner Datei: sie geh\xC3\xB6ren in keinen Monat.";
}

std::string splitFilesWrittenText(std::uint64_t count, std::string_view formatName) {
    return countedText(count, "Datei", "Dateien") + " (" + std::string(formatName) +
           ", je Projekt und Monat) geschrieben.";
}

std::string projectNumberText(std::int32_t number) { return "Projekt " + std::to_string(number); }

// Gives hours with two decimals and a comma. A hundredth of an hour is 36 seconds, so adding 18
// before the division rounds: 5400 seconds give 150 and "1,50", 18 give "0,01", 17 give "0,00".
std::string decimalHoursText(std::int64_t seconds) {
    const std::uint64_t magnitude =
        seconds < 0 ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
    // Hundredths of an hour, halves away from zero.
    const std::uint64_t hundredths = (magnitude + 18) / 36;
    // The sign depends on the rounded value, so -17 seconds give "0,00" and not "-0,00".
    std::string text = seconds < 0 && hundredths > 0 ? "-" : "";
    text += std::to_string(hundredths / 100) + ",";
    // Evaluated from left to right: 150 % 100 / 10 is 5. Both decimals are always written, so 3600
    // seconds give "1,00".
    text += static_cast<char>('0' + hundredths % 100 / 10);
    text += static_cast<char>('0' + hundredths % 10);
    return text;
}

// Turns "20230401" into "01.04.2023". Only the length is checked; a text of another length, the
// empty one included, comes back unchanged.
std::string germanDateText(const std::string& digits) {
    if (digits.size() != 8)
        return digits;
    return digits.substr(6, 2) + "." + digits.substr(4, 2) + "." + digits.substr(0, 4);
}

std::string monthNameText(int month) {
    static const char* const kNames[12] = {"Januar",    "Februar", "M\xC3\xA4rz", "April",
                                           "Mai",       "Juni",    "Juli",        "August",
                                           "September", "Oktober", "November",    "Dezember"};
    // A month outside 1 to 12 gives an empty name instead of reading past the table.
    return month >= 1 && month <= 12 ? kNames[month - 1] : std::string();
}

std::string invalidDateText(const std::string& value) {
    return "Ung\xC3\xBCltiges Datum: " + value + " (erwartet JJJJ-MM-TT oder TT.MM.JJJJ)";
}

// For days such as 2023-02-30: the text names "Februar 2023" and offers --month=2023-02. The month
// must be 1 to 12, or its name stays empty.
std::string dayNotInCalendarText(const std::string& value, int year, int month) {
    char monthDigits[32];
    // Pads year and month to the JJJJ-MM form that the help gives for --month. Two int values of
    // any size, the dash and the terminator fit into the 32 bytes.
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

// The accepted range and the kinds of rounding are spelled out here and again in the help of
// --round, so both texts need the same change.
std::string invalidRoundingText(const std::string& value) {
    return "Ung\xC3\xBCltige Rundung: " + value +
           " (erwartet MINUTEN oder MINUTEN:ART, 1 bis 1440 Minuten; ART: beginn-ab-ende-auf, "
           "naechste, ab, auf)";
}

std::string invalidRateText(const std::string& value) {
    return "Ung\xC3\xBCltiger Stundensatz: " + value +
           " (erwartet Euro je Stunde wie 85, 85,50 oder 85.50)";
}

} // namespace kvconv
