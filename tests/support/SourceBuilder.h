// Source files of both formats, built byte by byte from plain descriptions, so
// that a test states its fixture in a few lines and no binary file is needed.
// Standard C++ only: the fuzzers and benchmarks include it too.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvconv::testsupport {

inline void AppendUInt32(std::string& Bytes, std::uint32_t Value) {
    for (int Shift = 0; Shift < 32; Shift += 8)
        Bytes.push_back(static_cast<char>((Value >> Shift) & 0xFF));
}

inline void AppendInt32(std::string& Bytes, std::int32_t Value) {
    AppendUInt32(Bytes, static_cast<std::uint32_t>(Value));
}

inline void AppendDouble(std::string& Bytes, double Value) {
    std::uint64_t Bits = 0;
    std::memcpy(&Bits, &Value, sizeof Bits);
    AppendUInt32(Bytes, static_cast<std::uint32_t>(Bits));
    AppendUInt32(Bytes, static_cast<std::uint32_t>(Bits >> 32));
}

// The six header bytes of a signed file.
inline std::string SignedHeader(std::uint8_t Version = 1, std::uint8_t Flag = 0) {
    return std::string("\x03kvf", 4) + static_cast<char>(Version) + static_cast<char>(Flag);
}

// One entry as a version-1 file stores it. CommentLength, when set, is written
// instead of the comment's real length (for negative or lying lengths); the
// comment bytes are written either way.
struct TSourceEntry {
    double StartTime = 0.0;
    double EndTime = 0.0;
    std::int32_t Project = 0;
    std::string Comment;
    std::array<std::uint8_t, 4> Extra{};
    std::optional<std::int32_t> CommentLength;
};

// The 24 fixed bytes of an entry record, without the comment length.
inline std::string EntryFixedBytes(const TSourceEntry& Entry) {
    std::string Bytes;
    AppendDouble(Bytes, Entry.StartTime);
    AppendDouble(Bytes, Entry.EndTime);
    AppendInt32(Bytes, Entry.Project);
    Bytes.append(reinterpret_cast<const char*>(Entry.Extra.data()), Entry.Extra.size());
    return Bytes;
}

inline std::string EntryRecord(const TSourceEntry& Entry) {
    std::string Bytes = EntryFixedBytes(Entry);
    AppendInt32(Bytes,
                Entry.CommentLength.value_or(static_cast<std::int32_t>(Entry.Comment.size())));
    Bytes += Entry.Comment;
    return Bytes;
}

inline std::string ProjectRecord(std::string_view Caption) {
    std::string Bytes;
    AppendInt32(Bytes, static_cast<std::int32_t>(Caption.size()));
    Bytes += Caption;
    return Bytes;
}

// Everything a version-1 body holds. The counts, when set, are written instead
// of the real number of records (for files whose counts lie).
struct TVersion1Content {
    std::vector<TSourceEntry> Entries;
    std::vector<std::string> Captions;
    std::int32_t DefaultProject = 0;
    std::optional<std::uint32_t> EntryCount;
    std::optional<std::uint32_t> ProjectCount;
};

inline std::string Version1Body(const TVersion1Content& Content) {
    std::string Bytes;
    AppendUInt32(Bytes,
                 Content.EntryCount.value_or(static_cast<std::uint32_t>(Content.Entries.size())));
    for (const TSourceEntry& Entry : Content.Entries)
        Bytes += EntryRecord(Entry);
    AppendUInt32(
        Bytes, Content.ProjectCount.value_or(static_cast<std::uint32_t>(Content.Captions.size())));
    for (const std::string& Caption : Content.Captions)
        Bytes += ProjectRecord(Caption);
    AppendInt32(Bytes, Content.DefaultProject);
    return Bytes;
}

// A whole signed file: header and body.
inline std::string Version1File(const TVersion1Content& Content) {
    return SignedHeader() + Version1Body(Content);
}

inline constexpr std::size_t KLegacyRecordBytes = 280;

// One record of the older headerless format. Ignored and Filler fill the bytes
// that must have no effect: offsets 16 to 23, and the comment field after the
// comment's own bytes.
struct TLegacyEntry {
    double StartTime = 0.0;
    double EndTime = 0.0;
    std::string Comment; // at most 255 bytes
    char Ignored = 0;
    char Filler = 0;
};

inline std::string LegacyRecord(const TLegacyEntry& Entry) {
    std::string Bytes;
    AppendDouble(Bytes, Entry.StartTime);
    AppendDouble(Bytes, Entry.EndTime);
    Bytes.append(8, Entry.Ignored);
    const std::size_t Length = Entry.Comment.size() < 255 ? Entry.Comment.size() : 255;
    Bytes.push_back(static_cast<char>(Length));
    Bytes.append(Entry.Comment, 0, Length);
    Bytes.resize(KLegacyRecordBytes, Entry.Filler);
    return Bytes;
}

inline std::string LegacyFile(const std::vector<TLegacyEntry>& Entries) {
    std::string Bytes;
    for (const TLegacyEntry& Entry : Entries)
        Bytes += LegacyRecord(Entry);
    return Bytes;
}

// A small store in file form: three projects, the second one the default, an
// entry of project 0 standing between entries of projects 1 and 2, and a
// project without entries. SampleDocument() is exactly what it converts to.
inline TVersion1Content SampleContent() {
    TVersion1Content Content;
    Content.Entries = {
        {38001.3125, 38001.5, 1, "Angebot geschrieben", {}, {}},
        {38000.375, 38000.5, 0, "", {}, {}},
        {38002.25, 38002.291666666664, 2, "", {}, {}},
    };
    Content.Captions = {"Intern", "Kunde", "Urlaub"};
    Content.DefaultProject = 2;
    return Content;
}

inline std::string SampleDocument() {
    return "<kvx version=\"1.0\">\r\n"
           "<data>\r\n"
           "<item starttime=\"20040114090000\" endtime=\"20040114120000\">\r\n"
           "<comment/>\r\n"
           "</item>\r\n"
           "<project caption=\"Intern\">\r\n"
           "<item starttime=\"20040115073000\" endtime=\"20040115120000\">\r\n"
           "<comment><![CDATA[Angebot geschrieben]]></comment>\r\n"
           "</item>\r\n"
           "</project>\r\n"
           "<project caption=\"Kunde\" default=\"1\">\r\n"
           "<item starttime=\"20040116060000\" endtime=\"20040116070000\">\r\n"
           "<comment/>\r\n"
           "</item>\r\n"
           "</project>\r\n"
           "<project caption=\"Urlaub\">\r\n"
           "</project>\r\n"
           "</data>\r\n"
           "</kvx>";
}

} // namespace kvconv::testsupport
