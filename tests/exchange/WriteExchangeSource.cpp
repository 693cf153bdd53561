// Writes the sources of the test of the formats for other programs
// (tests/exchange/exchange_formats_test.py):
//   kvconv_test_exchange_source clean FILE    entries that never overlap:
//       captions that hledger, Ledger and Timewarrior could read otherwise,
//       comments with line breaks, ";", "," and "\", entries over midnight
//       and over the end of a month, at the edges of the changes of clocks of
//       2024 (31 March, 27 October, as in Europe/Berlin), twins of equal
//       times and texts, every duration a whole hundredth of an hour
//   kvconv_test_exchange_source faulty FILE   the same with entries that
//       overlap, an end before its start and a time without a date
#include "SourceBuilder.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using kvconv::testsupport::SourceEntry;
using kvconv::testsupport::Version1Content;

// The date number (days since 30 December 1899) of a day of the Gregorian calendar.
double dateNumber(int year, int month, int day) {
    // Days from 1 March of year 0, the way the proleptic calendar counts them.
    const int shifted = month <= 2 ? year - 1 : year;
    const int era = shifted / 400;
    const int yearOfEra = shifted - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long days = static_cast<long>(era) * 146097 + dayOfEra - 719468; // from 1970-01-01
    return static_cast<double>(days + 25569);
}

double at(int year, int month, int day, int hour, int minute, int second = 0) {
    return dateNumber(year, month, day) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

void add(Version1Content& content, double start, double end, std::int32_t project,
         std::string comment) {
    SourceEntry entry;
    entry.startTime = start;
    entry.endTime = end;
    entry.project = project;
    entry.comment = std::move(comment);
    content.entries.push_back(std::move(entry));
}

Version1Content cleanContent() {
    Version1Content content;
    content.captions = {"Beratung M\xFC"
                        "ller & S\xF6hne \x80",
                        "Kunde: Projekt A;B (x) [y]", "  Tab\tund  zwei  Leerzeichen ",
                        "Back\\slash \"zitiert\"", ""};
    content.defaultProject = 1;
    // Typed out of order: the documents put them in time order.
    add(content, at(2024, 3, 5, 13, 0), at(2024, 3, 5, 17, 15), 2,
        "Besprechung; Protokoll\r\ngeschrieben, verschickt");
    add(content, at(2024, 3, 5, 9, 0), at(2024, 3, 5, 12, 30), 1,
        "Stra\xDF"
        "enplanung, \x84"
        "Entwurf\x93 f\xFC"
        "r 120 \x80");
    add(content, at(2024, 3, 4, 22, 0), at(2024, 3, 5, 2, 0, 36), 3, "Nachtschicht\tmit Tab");
    add(content, at(2024, 2, 29, 20, 0), at(2024, 3, 1, 6, 0), 4, "Monatsende C:\\Pfad\\Datei");
    add(content, at(2024, 3, 6, 8, 0), at(2024, 3, 6, 9, 0), 0, "ohne Projekt");
    add(content, at(2024, 3, 7, 8, 0), at(2024, 3, 7, 9, 0), 5, "leere Beschriftung");
    add(content, at(2024, 3, 8, 8, 0), at(2024, 3, 8, 9, 0), 9,
        "Projekt 9 steht nicht in der Liste");
    add(content, at(2024, 3, 9, 8, 0), at(2024, 3, 9, 8, 30), 1, "");
    // A long comment: folded into many lines of the calendar, every one of 75 octets at most.
    std::string words;
    while (words.size() < 600)
        words += "Wort\xE4\xF6\xFC\x80 ";
    add(content, at(2024, 3, 10, 8, 0), at(2024, 3, 10, 9, 0), 2, words);
    // Twins: the same times, project and comment, twice.
    add(content, at(2024, 3, 11, 8, 0), at(2024, 3, 11, 9, 0), 1, "doppelt");
    add(content, at(2024, 3, 11, 9, 0), at(2024, 3, 11, 10, 0), 1, "danach");
    // The spring change (02:00 becomes 03:00 on 31 March 2024): two hours
    // by the wall clock, one in reality.
    add(content, at(2024, 3, 30, 23, 0), at(2024, 3, 31, 1, 30), 1, "bis vor die Umstellung");
    add(content, at(2024, 3, 31, 1, 30), at(2024, 3, 31, 3, 30), 3,
        "\xFC"
        "ber die Umstellung im Fr\xFC"
        "hjahr");
    add(content, at(2024, 3, 31, 3, 30), at(2024, 3, 31, 4, 30), 2, "danach");
    // The autumn change (03:00 becomes 02:00 on 27 October 2024): two hours
    // by the wall clock, three in reality.
    add(content, at(2024, 10, 27, 0, 30), at(2024, 10, 27, 1, 30), 1, "bis vor die Umstellung");
    add(content, at(2024, 10, 27, 1, 30), at(2024, 10, 27, 3, 30), 3,
        "\xFC"
        "ber die Umstellung im Herbst");
    add(content, at(2024, 10, 27, 3, 30), at(2024, 10, 27, 4, 0), 2, "danach");
    add(content, at(2024, 10, 27, 23, 0), at(2024, 10, 28, 1, 0), 3,
        "\xFC"
        "ber Mitternacht");
    return content;
}

Version1Content faultyContent() {
    Version1Content content = cleanContent();
    // Twins of equal times overlap each other as well.
    add(content, at(2024, 3, 11, 8, 0), at(2024, 3, 11, 9, 0), 1, "doppelt");
    add(content, at(2024, 3, 5, 11, 0), at(2024, 3, 5, 14, 0), 3,
        "\xFC"
        "berschneidet zwei");
    add(content, at(2024, 4, 2, 10, 0), at(2024, 4, 2, 9, 0), 1,
        "r\xFC"
        "ckw\xE4rts");
    add(content, -693594.5, at(2024, 4, 3, 9, 0), 1, "vor dem Jahr 1");
    // In the spring gap: the offset before it (01:15 to 01:45 UTC); and
    // from the gap to past it, which ends before it starts in UTC (01:45 to
    // 01:06): the wall clock keeps it, the UTC formats leave it out.
    add(content, at(2024, 3, 31, 2, 15), at(2024, 3, 31, 2, 45), 2,
        "ganz in der L\xFC"
        "cke");
    add(content, at(2024, 3, 31, 2, 45), at(2024, 3, 31, 3, 6), 2,
        "aus der L\xFC"
        "cke");
    // In the hour the clocks show twice: its first occurrence (00:00 to 00:30 UTC).
    add(content, at(2024, 10, 27, 2, 0), at(2024, 10, 27, 2, 30), 2, "in der doppelten Stunde");
    add(content, at(2024, 4, 4, 9, 0), 2958466.5, 2, "nach dem Jahr 9999");
    return content;
}

} // namespace

int main(int argc, char** argv) {
    const std::string kind = argc == 3 ? argv[1] : "";
    if (kind != "clean" && kind != "faulty") {
        std::fputs("usage: kvconv_test_exchange_source clean|faulty FILE\n", stderr);
        return 64;
    }
    const Version1Content content = kind == "clean" ? cleanContent() : faultyContent();
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    const std::string bytes = kvconv::testsupport::version1File(content);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.good() ? 0 : 1;
}
