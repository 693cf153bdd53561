// Large source files of both formats, made from a fixed seed so that every
// run gets the same bytes: for the benchmarks, the fuzzers' seeds and the
// tests that need more than a handful of records. Standard C++ only.
#pragma once

#include "SourceBuilder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kvconv::testsupport {

// A small linear congruential generator: the same numbers on every platform.
class SourceRandom {
public:
    explicit SourceRandom(std::uint64_t seed) : m_state(seed) {}
    std::uint32_t next() {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(m_state >> 33);
    }
    std::uint32_t below(std::uint32_t bound) { return next() % bound; }

private:
    std::uint64_t m_state;
};

// Comments as people write them: a quarter empty, the rest from a few words
// up to a short paragraph, now and then with umlauts (Windows-1252) and CR LF.
inline std::string generatedComment(SourceRandom& random) {
    static const char* const kWords[] = {"Besprechung",
                                         "Angebot",
                                         "geschrieben",
                                         "Kunde",
                                         "Telefonat",
                                         "Review",
                                         "Fehlersuche",
                                         "Planung",
                                         "Dokumentation",
                                         "Test",
                                         "Abnahme",
                                         "Rechnung",
                                         "Schulung",
                                         "Wartung",
                                         "Migration",
                                         "Support",
                                         "Pr\xFC"
                                         "fung",
                                         "Ma\xDF"
                                         "nahme"};
    constexpr std::uint32_t kWordCount = sizeof kWords / sizeof kWords[0];
    const std::uint32_t kind = random.below(8);
    if (kind < 2)
        return {};
    const std::uint32_t count = kind < 6 ? 1 + random.below(4) : 5 + random.below(20);
    std::string comment;
    for (std::uint32_t index = 0; index < count; ++index) {
        if (index > 0)
            comment += random.below(12) == 0 ? "\r\n" : " ";
        comment += kWords[random.below(kWordCount)];
    }
    return comment;
}

// Start and end of the index-th entry: working days from 2004 on, quarter-hour
// starts, half an hour to four hours long, with odd seconds now and then.
inline void generatedTimes(SourceRandom& random, std::uint64_t index, double& start, double& end) {
    const std::uint64_t workingDay = index / 6;
    const double day = 38000.0 + static_cast<double>(workingDay);
    const double startMinutes = 7 * 60 + 15.0 * random.below(40) + random.below(3) / 60.0;
    const double length = 30.0 + 15.0 * random.below(15) + random.below(60) / 60.0;
    start = day + startMinutes / 1440.0;
    end = day + (startMinutes + length) / 1440.0;
}

// One version-1 entry record with generated times, extra bytes and comment.
inline void appendGeneratedEntry(std::string& bytes, SourceRandom& random, std::uint64_t index,
                                 std::int32_t project) {
    double start = 0;
    double end = 0;
    generatedTimes(random, index, start, end);
    appendDouble(bytes, start);
    appendDouble(bytes, end);
    appendInt32(bytes, project);
    appendUInt32(bytes, random.next()); // the four bytes nobody interprets
    const std::string comment = generatedComment(random);
    appendInt32(bytes, static_cast<std::int32_t>(comment.size()));
    bytes += comment;
}

// A signed version-1 file: `entries` entries spread over project 0 and the
// `projects` stored projects, each project with a caption, default project 1.
inline std::string generatedSignedFile(std::uint32_t entries, std::uint32_t projects) {
    std::string bytes;
    bytes.reserve(std::size_t(entries) * 60 + std::size_t(projects) * 24 + 64);
    SourceRandom random(entries * 31ULL + projects);
    bytes += signedHeader();
    appendUInt32(bytes, entries);
    for (std::uint32_t index = 0; index < entries; ++index)
        appendGeneratedEntry(bytes, random, index,
                             static_cast<std::int32_t>(random.below(projects + 1)));
    appendUInt32(bytes, projects);
    for (std::uint32_t number = 1; number <= projects; ++number)
        bytes += projectRecord("Projekt " + std::to_string(number) + " Kunde " +
                               std::to_string(random.below(1000)));
    appendInt32(bytes, projects > 0 ? 1 : 0);
    return bytes;
}

// A signed file without project records whose entries use project numbers up
// to `highestProject` (the last entry uses it), so that the reader generates
// `highestProject` captions.
inline std::string generatedCaptionsFile(std::uint32_t entries, std::int32_t highestProject) {
    std::string bytes;
    SourceRandom random(7);
    bytes += signedHeader();
    appendUInt32(bytes, entries);
    for (std::uint32_t index = 0; index < entries; ++index) {
        const bool last = index + 1 == entries;
        appendGeneratedEntry(bytes, random, index,
                             last ? highestProject : static_cast<std::int32_t>(index % 3));
    }
    appendUInt32(bytes, 0);
    appendInt32(bytes, 0);
    return bytes;
}

// A signed file of `entries` one-hour entries in as many different months
// of `projects` listed projects: entry i is project 1 + i % projects's in the
// (i / projects)-th month from January 1900. A workbook's sums have a row
// for each.
inline std::string generatedMonthsFile(std::uint32_t entries, std::uint32_t projects) {
    std::string bytes;
    bytes.reserve(std::size_t(entries) * 28 + std::size_t(projects) * 16 + 64);
    bytes += signedHeader();
    appendUInt32(bytes, entries);
    std::uint32_t month = 0;
    double firstDay = 2; // 1 January 1900
    for (std::uint32_t index = 0; index < entries; ++index) {
        const std::uint32_t wanted = index / projects;
        for (; month < wanted; ++month) {
            static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            const std::uint32_t year = 1900 + month / 12;
            const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
            firstDay += kDays[month % 12] + (month % 12 == 1 && leap ? 1 : 0);
        }
        appendDouble(bytes, firstDay + 0.375);
        appendDouble(bytes, firstDay + 0.375 + 1.0 / 24);
        appendInt32(bytes, static_cast<std::int32_t>(1 + index % projects));
        appendUInt32(bytes, 0);
        appendInt32(bytes, 0);
    }
    appendUInt32(bytes, projects);
    for (std::uint32_t number = 1; number <= projects; ++number)
        bytes += projectRecord("P" + std::to_string(number));
    appendInt32(bytes, 1);
    return bytes;
}

// A signed file of `projects` listed projects without captions, `entries`
// of them with one entry each, spread evenly over the list.
inline std::string generatedProjectsFile(std::uint32_t entries, std::uint32_t projects) {
    std::string bytes;
    bytes.reserve(std::size_t(entries) * 28 + std::size_t(projects) * 4 + 64);
    bytes += signedHeader();
    appendUInt32(bytes, entries);
    for (std::uint32_t index = 0; index < entries; ++index) {
        const double start = 38000.375 + index;
        appendDouble(bytes, start);
        appendDouble(bytes, start + 1.0 / 24);
        appendInt32(bytes,
                    static_cast<std::int32_t>(1 + std::uint64_t(index) * projects / entries));
        appendUInt32(bytes, 0);
        appendInt32(bytes, 0);
    }
    appendUInt32(bytes, projects);
    for (std::uint32_t number = 1; number <= projects; ++number)
        bytes += projectRecord("");
    appendInt32(bytes, 0);
    return bytes;
}

// A legacy file of `records` records; the bytes after each comment are noise.
inline std::string generatedLegacyFile(std::uint32_t records) {
    std::string bytes;
    bytes.reserve(std::size_t(records) * kLegacyRecordBytes);
    SourceRandom random(records);
    for (std::uint32_t index = 0; index < records; ++index) {
        double start = 0;
        double end = 0;
        generatedTimes(random, index, start, end);
        appendDouble(bytes, start);
        appendDouble(bytes, end);
        appendUInt32(bytes, random.next());
        appendUInt32(bytes, random.next());
        std::string comment = generatedComment(random);
        if (comment.size() > 255)
            comment.resize(255);
        bytes.push_back(static_cast<char>(comment.size()));
        comment.resize(255, 'x');
        bytes += comment;
    }
    return bytes;
}

// Writes generated bytes to `path`; false, with the system's reason on
// standard error, when that fails.
inline bool writeGeneratedFile(const std::string& path, const std::string& bytes) {
    std::FILE* const file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) == 0 && written)
        return true;
    std::perror(path.c_str());
    return false;
}

} // namespace kvconv::testsupport
