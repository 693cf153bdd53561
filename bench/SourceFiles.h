// Large source files for the benchmarks, built in memory with a fixed seed so
// that every run measures the same bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kvconv::bench {

class ByteWriter {
public:
    explicit ByteWriter(std::string& bytes) : m_bytes(bytes) {}

    void putUInt32(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    void putInt32(std::int32_t value) { putUInt32(static_cast<std::uint32_t>(value)); }
    void putDouble(double value) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        putUInt32(static_cast<std::uint32_t>(bits));
        putUInt32(static_cast<std::uint32_t>(bits >> 32));
    }
    void putText(const std::string& text) { m_bytes += text; }

private:
    std::string& m_bytes;
};

// A small linear congruential generator: the same numbers on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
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
inline std::string makeComment(Random& random) {
    static const char* const words[] = {"Besprechung",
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
    constexpr std::uint32_t wordCount = sizeof words / sizeof words[0];
    const std::uint32_t kind = random.below(8);
    if (kind < 2)
        return {};
    const std::uint32_t count = kind < 6 ? 1 + random.below(4) : 5 + random.below(20);
    std::string comment;
    for (std::uint32_t index = 0; index < count; ++index) {
        if (index > 0)
            comment += random.below(12) == 0 ? "\r\n" : " ";
        comment += words[random.below(wordCount)];
    }
    return comment;
}

// Start and end of the Index-th entry: working days from 2004 on, quarter-hour
// starts, half an hour to four hours long, with odd seconds now and then.
inline void makeTimes(Random& random, std::uint64_t index, double& start, double& end) {
    const double day = 38000.0 + static_cast<double>(index / 6);
    const double startMinutes = 7 * 60 + 15.0 * random.below(40) + random.below(3) / 60.0;
    const double length = 30.0 + 15.0 * random.below(15) + random.below(60) / 60.0;
    start = day + startMinutes / 1440.0;
    end = day + (startMinutes + length) / 1440.0;
}

inline void putEntry(ByteWriter& out, Random& random, std::uint64_t index, std::int32_t project) {
    double start = 0;
    double end = 0;
    makeTimes(random, index, start, end);
    out.putDouble(start);
    out.putDouble(end);
    out.putInt32(project);
    out.putUInt32(random.next()); // the four bytes nobody interprets
    const std::string comment = makeComment(random);
    out.putInt32(static_cast<std::int32_t>(comment.size()));
    out.putText(comment);
}

inline void putSignedHeader(ByteWriter& out) { out.putText(std::string("\x03kvf\x01\x00", 6)); }

// A signed version-1 file: Entries entries spread over project 0 and the
// Projects stored projects, each project with a caption, default project 1.
inline std::string makeSignedFile(std::uint32_t entries, std::uint32_t projects) {
    std::string bytes;
    bytes.reserve(std::size_t(entries) * 60 + std::size_t(projects) * 24 + 64);
    ByteWriter out(bytes);
    Random random(entries * 31ULL + projects);
    putSignedHeader(out);
    out.putUInt32(entries);
    for (std::uint32_t index = 0; index < entries; ++index)
        putEntry(out, random, index, static_cast<std::int32_t>(random.below(projects + 1)));
    out.putUInt32(projects);
    for (std::uint32_t number = 1; number <= projects; ++number) {
        const std::string caption =
            "Projekt " + std::to_string(number) + " Kunde " + std::to_string(random.below(1000));
        out.putInt32(static_cast<std::int32_t>(caption.size()));
        out.putText(caption);
    }
    out.putInt32(projects > 0 ? 1 : 0);
    return bytes;
}

// A signed file without project records whose entries use project numbers up
// to HighestProject (the last entry uses it), so that the reader generates
// HighestProject captions.
inline std::string makeGeneratedProjectsFile(std::uint32_t entries, std::int32_t highestProject) {
    std::string bytes;
    ByteWriter out(bytes);
    Random random(7);
    putSignedHeader(out);
    out.putUInt32(entries);
    for (std::uint32_t index = 0; index < entries; ++index) {
        const bool last = index + 1 == entries;
        putEntry(out, random, index, last ? highestProject : static_cast<std::int32_t>(index % 3));
    }
    out.putUInt32(0);
    out.putInt32(0);
    return bytes;
}

constexpr std::size_t kLegacyRecordBytes = 280;

// A legacy file of Records 280-byte records; bytes after the comment are noise.
inline std::string makeLegacyFile(std::uint32_t records) {
    std::string bytes;
    bytes.reserve(std::size_t(records) * kLegacyRecordBytes);
    ByteWriter out(bytes);
    Random random(records);
    for (std::uint32_t index = 0; index < records; ++index) {
        double start = 0;
        double end = 0;
        makeTimes(random, index, start, end);
        out.putDouble(start);
        out.putDouble(end);
        out.putUInt32(random.next());
        out.putUInt32(random.next());
        std::string comment = makeComment(random);
        if (comment.size() > 255)
            comment.resize(255);
        bytes.push_back(static_cast<char>(comment.size()));
        comment.resize(255, 'x');
        out.putText(comment);
    }
    return bytes;
}

} // namespace kvconv::bench
