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

inline void appendUInt32(std::string& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

inline void appendInt32(std::string& bytes, std::int32_t value) {
    appendUInt32(bytes, static_cast<std::uint32_t>(value));
}

inline void appendDouble(std::string& bytes, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    appendUInt32(bytes, static_cast<std::uint32_t>(bits));
    appendUInt32(bytes, static_cast<std::uint32_t>(bits >> 32));
}

// The six header bytes of a signed file.
inline std::string signedHeader(std::uint8_t version = 1, std::uint8_t flag = 0) {
    return std::string("\x03kvf", 4) + static_cast<char>(version) + static_cast<char>(flag);
}

// One entry as a version-1 file stores it. CommentLength, when set, is written
// instead of the comment's real length (for negative or lying lengths); the
// comment bytes are written either way.
struct SourceEntry {
    double startTime = 0.0;
    double endTime = 0.0;
    std::int32_t project = 0;
    std::string comment;
    std::array<std::uint8_t, 4> extra{};
    std::optional<std::int32_t> commentLength;
};

// The 24 fixed bytes of an entry record, without the comment length.
inline std::string entryFixedBytes(const SourceEntry& entry) {
    std::string bytes;
    appendDouble(bytes, entry.startTime);
    appendDouble(bytes, entry.endTime);
    appendInt32(bytes, entry.project);
    bytes.append(reinterpret_cast<const char*>(entry.extra.data()), entry.extra.size());
    return bytes;
}

inline std::string entryRecord(const SourceEntry& entry) {
    std::string bytes = entryFixedBytes(entry);
    appendInt32(bytes,
                entry.commentLength.value_or(static_cast<std::int32_t>(entry.comment.size())));
    bytes += entry.comment;
    return bytes;
}

inline std::string projectRecord(std::string_view caption) {
    std::string bytes;
    appendInt32(bytes, static_cast<std::int32_t>(caption.size()));
    bytes += caption;
    return bytes;
}

// Everything a version-1 body holds. The counts, when set, are written instead
// of the real number of records (for files whose counts lie).
struct Version1Content {
    std::vector<SourceEntry> entries;
    std::vector<std::string> captions;
    std::int32_t defaultProject = 0;
    std::optional<std::uint32_t> entryCount;
    std::optional<std::uint32_t> projectCount;
};

inline std::string version1Body(const Version1Content& content) {
    std::string bytes;
    appendUInt32(bytes,
                 content.entryCount.value_or(static_cast<std::uint32_t>(content.entries.size())));
    for (const SourceEntry& entry : content.entries)
        bytes += entryRecord(entry);
    appendUInt32(
        bytes, content.projectCount.value_or(static_cast<std::uint32_t>(content.captions.size())));
    for (const std::string& caption : content.captions)
        bytes += projectRecord(caption);
    appendInt32(bytes, content.defaultProject);
    return bytes;
}

// A whole signed file: header and body.
inline std::string version1File(const Version1Content& content) {
    return signedHeader() + version1Body(content);
}

inline constexpr std::size_t kLegacyRecordBytes = 280;

// One record of the older headerless format. Ignored and Filler fill the bytes
// that must have no effect: offsets 16 to 23, and the comment field after the
// comment's own bytes.
struct LegacyRecord {
    double startTime = 0.0;
    double endTime = 0.0;
    std::string comment; // at most 255 bytes
    char ignored = 0;
    char filler = 0;
};

inline std::string legacyRecord(const LegacyRecord& entry) {
    std::string bytes;
    appendDouble(bytes, entry.startTime);
    appendDouble(bytes, entry.endTime);
    bytes.append(8, entry.ignored);
    const std::size_t length = entry.comment.size() < 255 ? entry.comment.size() : 255;
    bytes.push_back(static_cast<char>(length));
    bytes.append(entry.comment, 0, length);
    bytes.resize(kLegacyRecordBytes, entry.filler);
    return bytes;
}

inline std::string legacyFile(const std::vector<LegacyRecord>& entries) {
    std::string bytes;
    for (const LegacyRecord& entry : entries)
        bytes += legacyRecord(entry);
    return bytes;
}

// A small store in file form: three projects, the second one the default, an
// entry of project 0 standing between entries of projects 1 and 2, and a
// project without entries. SampleDocument() is exactly what it converts to.
inline Version1Content sampleContent() {
    Version1Content content;
    content.entries = {
        {38001.3125, 38001.5, 1, "Angebot geschrieben", {}, {}},
        {38000.375, 38000.5, 0, "", {}, {}},
        {38002.25, 38002.291666666664, 2, "", {}, {}},
    };
    content.captions = {"Intern", "Kunde", "Urlaub"};
    content.defaultProject = 2;
    return content;
}

// 60 000 entries of 60-byte comments: about 5 MB of source whose entries
// cannot all fit when a test leaves the engine 2 MiB of memory.
inline Version1Content contentTooLargeForTwoMebibytes() {
    Version1Content content;
    for (int index = 0; index < 60000; ++index)
        content.entries.push_back(
            {38000 + index / 50.0, 38000 + index / 49.0, 0, std::string(60, 'k'), {}, {}});
    return content;
}

inline std::string sampleDocument() {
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
