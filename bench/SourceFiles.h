// Large source files for the benchmarks, built in memory with a fixed seed so
// that every run measures the same bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kvconv::bench {

class TByteWriter {
public:
    explicit TByteWriter(std::string& Bytes) : Bytes(Bytes) {}

    void PutUInt32(std::uint32_t Value) {
        for (int Shift = 0; Shift < 32; Shift += 8)
            Bytes.push_back(static_cast<char>((Value >> Shift) & 0xFF));
    }
    void PutInt32(std::int32_t Value) { PutUInt32(static_cast<std::uint32_t>(Value)); }
    void PutDouble(double Value) {
        const auto Bits = std::bit_cast<std::uint64_t>(Value);
        PutUInt32(static_cast<std::uint32_t>(Bits));
        PutUInt32(static_cast<std::uint32_t>(Bits >> 32));
    }
    void PutText(const std::string& Text) { Bytes += Text; }

private:
    std::string& Bytes;
};

// A small linear congruential generator: the same numbers on every platform.
class TRandom {
public:
    explicit TRandom(std::uint64_t Seed) : State(Seed) {}
    std::uint32_t Next() {
        State = State * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(State >> 33);
    }
    std::uint32_t Below(std::uint32_t Bound) { return Next() % Bound; }

private:
    std::uint64_t State;
};

// Comments as people write them: a quarter empty, the rest from a few words
// up to a short paragraph, now and then with umlauts (Windows-1252) and CR LF.
inline std::string MakeComment(TRandom& Random) {
    static const char* const Words[] = {"Besprechung",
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
    constexpr std::uint32_t WordCount = sizeof Words / sizeof Words[0];
    const std::uint32_t Kind = Random.Below(8);
    if (Kind < 2)
        return {};
    const std::uint32_t Count = Kind < 6 ? 1 + Random.Below(4) : 5 + Random.Below(20);
    std::string Comment;
    for (std::uint32_t Index = 0; Index < Count; ++Index) {
        if (Index > 0)
            Comment += Random.Below(12) == 0 ? "\r\n" : " ";
        Comment += Words[Random.Below(WordCount)];
    }
    return Comment;
}

// Start and end of the Index-th entry: working days from 2004 on, quarter-hour
// starts, half an hour to four hours long, with odd seconds now and then.
inline void MakeTimes(TRandom& Random, std::uint64_t Index, double& Start, double& End) {
    const double Day = 38000.0 + static_cast<double>(Index / 6);
    const double StartMinutes = 7 * 60 + 15.0 * Random.Below(40) + Random.Below(3) / 60.0;
    const double Length = 30.0 + 15.0 * Random.Below(15) + Random.Below(60) / 60.0;
    Start = Day + StartMinutes / 1440.0;
    End = Day + (StartMinutes + Length) / 1440.0;
}

inline void PutEntry(TByteWriter& Out, TRandom& Random, std::uint64_t Index, std::int32_t Project) {
    double Start = 0;
    double End = 0;
    MakeTimes(Random, Index, Start, End);
    Out.PutDouble(Start);
    Out.PutDouble(End);
    Out.PutInt32(Project);
    Out.PutUInt32(Random.Next()); // the four bytes nobody interprets
    const std::string Comment = MakeComment(Random);
    Out.PutInt32(static_cast<std::int32_t>(Comment.size()));
    Out.PutText(Comment);
}

inline void PutSignedHeader(TByteWriter& Out) { Out.PutText(std::string("\x03kvf\x01\x00", 6)); }

// A signed version-1 file: Entries entries spread over project 0 and the
// Projects stored projects, each project with a caption, default project 1.
inline std::string MakeSignedFile(std::uint32_t Entries, std::uint32_t Projects) {
    std::string Bytes;
    Bytes.reserve(std::size_t(Entries) * 60 + std::size_t(Projects) * 24 + 64);
    TByteWriter Out(Bytes);
    TRandom Random(Entries * 31ULL + Projects);
    PutSignedHeader(Out);
    Out.PutUInt32(Entries);
    for (std::uint32_t Index = 0; Index < Entries; ++Index)
        PutEntry(Out, Random, Index, static_cast<std::int32_t>(Random.Below(Projects + 1)));
    Out.PutUInt32(Projects);
    for (std::uint32_t Number = 1; Number <= Projects; ++Number) {
        const std::string Caption =
            "Projekt " + std::to_string(Number) + " Kunde " + std::to_string(Random.Below(1000));
        Out.PutInt32(static_cast<std::int32_t>(Caption.size()));
        Out.PutText(Caption);
    }
    Out.PutInt32(Projects > 0 ? 1 : 0);
    return Bytes;
}

// A signed file without project records whose entries use project numbers up
// to HighestProject (the last entry uses it), so that the reader generates
// HighestProject captions.
inline std::string MakeGeneratedProjectsFile(std::uint32_t Entries, std::int32_t HighestProject) {
    std::string Bytes;
    TByteWriter Out(Bytes);
    TRandom Random(7);
    PutSignedHeader(Out);
    Out.PutUInt32(Entries);
    for (std::uint32_t Index = 0; Index < Entries; ++Index) {
        const bool Last = Index + 1 == Entries;
        PutEntry(Out, Random, Index, Last ? HighestProject : static_cast<std::int32_t>(Index % 3));
    }
    Out.PutUInt32(0);
    Out.PutInt32(0);
    return Bytes;
}

constexpr std::size_t KLegacyRecordBytes = 280;

// A legacy file of Records 280-byte records; bytes after the comment are noise.
inline std::string MakeLegacyFile(std::uint32_t Records) {
    std::string Bytes;
    Bytes.reserve(std::size_t(Records) * KLegacyRecordBytes);
    TByteWriter Out(Bytes);
    TRandom Random(Records);
    for (std::uint32_t Index = 0; Index < Records; ++Index) {
        double Start = 0;
        double End = 0;
        MakeTimes(Random, Index, Start, End);
        Out.PutDouble(Start);
        Out.PutDouble(End);
        Out.PutUInt32(Random.Next());
        Out.PutUInt32(Random.Next());
        std::string Comment = MakeComment(Random);
        if (Comment.size() > 255)
            Comment.resize(255);
        Bytes.push_back(static_cast<char>(Comment.size()));
        Comment.resize(255, 'x');
        Out.PutText(Comment);
    }
    return Bytes;
}

} // namespace kvconv::bench
