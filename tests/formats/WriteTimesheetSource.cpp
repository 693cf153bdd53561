// Writes the sources of the timesheet test (tests/formats/pdf_timesheet_test.py):
//   kvconv_test_timesheet_source hostile FILE   a month of work, comments of
//                                               32 767 characters and of one
//                                               5 000-character word, control
//                                               characters, every byte 0x80 to
//                                               0x9F, entries over midnight,
//                                               times without a date, project
//                                               numbers the source does not list
//   kvconv_test_timesheet_source month FILE N   N entries in March 2004
//   kvconv_test_timesheet_source long FILE N    one entry whose comment has N
//                                               bytes, words of 5 to 12 letters
//   kvconv_test_timesheet_source layout FILE    a caption of 60 lines, a week
//                                               on call (168 hours with
//                                               seconds, every end the next
//                                               day with seconds), and 60
//                                               months of 20 to 79 entries,
//                                               one of which fills its last
//                                               page to the total
#include "SourceBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using kvconv::testsupport::SourceEntry;
using kvconv::testsupport::Version1Content;

// Date numbers count days from 30 December 1899; 1 March 2004 was a Monday.
constexpr double kFirstOfMarch2004 = 38047;

void add(Version1Content& content, double start, double end, std::int32_t project,
         std::string comment) {
    SourceEntry entry;
    entry.startTime = start;
    entry.endTime = end;
    entry.project = project;
    entry.comment = std::move(comment);
    content.entries.push_back(std::move(entry));
}

Version1Content hostileContent() {
    Version1Content content;
    content.captions = {"Beratung M\xFCller & S\xF6hne \x80", "Entwicklung \x84Kalvor\x93",
                        std::string("Tab\tNull\0Ende", 13)};
    content.defaultProject = 1;
    // A month of working days, in the order they were typed: not by date.
    for (int day = 30; day >= 0; --day) {
        const double date = kFirstOfMarch2004 + day;
        const int weekday = day % 7; // 0: Monday
        if (weekday >= 5)
            continue;
        add(content, date + 9.0 / 24, date + 12.5 / 24, 1,
            "Stra\xDF"
            "enplanung, \x84"
            "Entwurf\x93 f\xFC"
            "r 120 \x80");
        add(content, date + 13.0 / 24, date + (17.0 + day % 3 * 0.25) / 24, 1,
            day % 4 == 0 ? "" : "Besprechung\r\nProtokoll geschrieben");
    }
    std::string words;
    while (words.size() < 32767)
        words += "Wort" + std::to_string(words.size()) + " ";
    words.resize(32767);
    const double april = kFirstOfMarch2004 + 31;
    add(content, april + 8.0 / 24, april + 9.0 / 24, 2, words);
    add(content, april + 1 + 8.0 / 24, april + 1 + 9.0 / 24, 2, std::string(5000, 'W'));
    add(content, april + 2 + 8.0 / 24, april + 2 + 9.0 / 24, 2,
        std::string("Null\0Byte\x01\x1F\x7F Ende\tTab", 21));
    std::string high = "Hoch:";
    for (int byte = 0x80; byte < 0xA0; ++byte)
        high += static_cast<char>(byte);
    add(content, april + 3 + 8.0 / 24, april + 3 + 9.0 / 24, 2, high);
    // Over midnight, over two nights, backwards over midnight, with seconds.
    add(content, april + 4 + 22.0 / 24, april + 5 + 2.0 / 24, 2, "Nachtschicht");
    add(content, april + 6 + 20.0 / 24, april + 8 + 6.0 / 24, 2, "Messe");
    add(content, april + 9 + 1.0 / 24, april + 8 + 23.0 / 24, 2,
        "r\xFC"
        "ckw\xE4rts");
    add(content, april + 10 + (9 * 3600 + 30) / 86400.0, april + 10 + 9.75 / 24, 2, "mit Sekunden");
    // Times without a date: before year 1, after year 9999.
    add(content, -693594.5, april + 0.5, 2, "vor dem Jahr 1");
    add(content, april + 0.5, 2958466.5, 2, "nach dem Jahr 9999");
    add(content, april + 11 + 0.5, april + 11 + 0.6, 0, "ohne Projekt");
    add(content, april + 12 + 0.5, april + 12 + 0.6, 99, "Projekt 99");
    add(content, april + 13 + 0.5, april + 13 + 0.6, -1, "Projekt -1");
    add(content, april + 14 + 0.5, april + 14 + 0.6, 3, "Januar davor");
    // New Year's week: 1 January 2005 belongs to week 53 of 2004.
    add(content, kFirstOfMarch2004 + 305 + 0.5, kFirstOfMarch2004 + 305 + 0.6, 3, "Silvester");
    add(content, kFirstOfMarch2004 + 306 + 0.5, kFirstOfMarch2004 + 306 + 0.6, 3, "Neujahr");
    return content;
}

Version1Content monthContent(long count) {
    Version1Content content;
    content.captions = {"Eins"};
    for (long index = 0; index < count; ++index) {
        const double start = kFirstOfMarch2004 + static_cast<double>(index % 31) +
                             (6.0 + static_cast<double>(index / 31 % 96) / 6) / 24;
        add(content, start, start + 7.0 / 1440, 1, "Eintrag " + std::to_string(index));
    }
    return content;
}

Version1Content layoutContent() {
    Version1Content content;
    std::string lines;
    for (int line = 1; line <= 60; ++line)
        lines += "Zeile " + std::to_string(line) + "\r\n";
    content.captions = {lines, "Bereitschaft"};
    for (int day = 0; day < 5; ++day)
        add(content, kFirstOfMarch2004 + day + 0.375, kFirstOfMarch2004 + day + 0.5, 1, "Kopf");
    // A week on call: from each midnight to one second past the next.
    for (int day = 0; day < 7; ++day)
        add(content, kFirstOfMarch2004 + 7 + day, kFirstOfMarch2004 + 8 + day + 1.0 / 86400, 2,
            "Bereitschaft");
    for (int project = 3; project < 63; ++project) {
        content.captions.push_back("Kunde " + std::to_string(project));
        for (int index = 0; index < project + 17; ++index) {
            const int laterHours = index / 31;
            const double start = kFirstOfMarch2004 + index % 31 + (8.0 + laterHours) / 24;
            add(content, start, start + 0.5 / 24, project, "Arbeit");
        }
    }
    return content;
}

} // namespace

int main(int argc, char** argv) {
    const std::string kind = argc > 2 ? argv[1] : "";
    Version1Content content;
    if (kind == "hostile" && argc == 3) {
        content = hostileContent();
    } else if (kind == "month" && argc == 4) {
        content = monthContent(std::atol(argv[3]));
    } else if (kind == "layout" && argc == 3) {
        content = layoutContent();
    } else if (kind == "long" && argc == 4) {
        std::string comment;
        const auto size = static_cast<std::size_t>(std::atol(argv[3]));
        for (std::size_t word = 0; comment.size() < size; ++word)
            comment += std::string(5 + word % 8, static_cast<char>('a' + word % 26)) + ' ';
        comment.resize(size);
        add(content, kFirstOfMarch2004 + 0.375, kFirstOfMarch2004 + 0.5, 0, std::move(comment));
    } else {
        std::fputs(
            "usage: kvconv_test_timesheet_source hostile FILE | month FILE N | long FILE N | "
            "layout FILE\n",
            stderr);
        return 64;
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    const std::string bytes = kvconv::testsupport::version1File(content);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.good() ? 0 : 1;
}
