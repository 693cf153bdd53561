// The XML, JSON and workbook documents of any source the loader accepts:
// whatever bytes its captions and comments hold, expat and nlohmann's parser
// read them, and every part of the workbook inflates with zlib to well-formed
// XML of the checksum its archive gives. The Timewarrior import is a JSON
// array sorted by start whose texts hold nothing its reader breaks on, and
// the calendar's lines end in CR LF within 75 octets, folded between characters.
#include "FuzzSupport.h"

#include "base/ConversionError.h"

#include <expat.h>
#include <nlohmann/json.hpp>
#define ZLIB_CONST
#include <zlib.h>

#include <cstring>
#include <new>

using namespace kvconv;
using namespace kvconv::fuzz;

namespace {

// Renders the loaded store in the format of that name. Exceptions raised while writing pass
// through to the entry point, which decides which of them are acceptable.
std::string documentIn(const Store& store, std::string_view format) {
    DocumentOptions options;
    options.format = testsupport::documentFormatNamed(format);
    return documentOf(store, options);
}

// Hands expat the whole document as its final chunk, so one that stops before its root element
// closes fails instead of waiting for more input.
bool isWellFormedXml(const std::string& document) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    const bool parsed = XML_Parse(parser, document.data(), static_cast<int>(document.size()),
                                  XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return parsed;
}

// Reads a little-endian field of at most four bytes: 50 4B 03 04 gives 0x04034b50. The bounds
// check comes first, so a wrong offset in the archive stops the run instead of reading past its
// end.
std::uint32_t little(const std::string& bytes, std::size_t at, std::size_t width) {
    require(at + width <= bytes.size(), "a field inside the archive");
    std::uint32_t value = 0;
    // Goes from the last byte to the first, since the last is the most significant. The cast below
    // keeps bytes from 0x80 on from being sign-extended.
    for (std::size_t index = width; index-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[at + index]);
    return value;
}

std::string inflated(const std::string& bytes, std::size_t at, std::size_t size) {
    require(at + size <= bytes.size(), "a member inside the archive");
    z_stream stream{};
    // Negative window bits select raw deflate data, which is how a zip archive stores its members,
    // without zlib's own header and checksum.
    require(inflateInit2(&stream, -MAX_WBITS) == Z_OK, "zlib starts");
    std::string text;
    char buffer[65536];
    stream.next_in = reinterpret_cast<const Bytef*>(bytes.data() + at);
    stream.avail_in = static_cast<uInt>(size);
    int status = Z_OK;
    // Each round refills the same buffer. Input that ends too early makes inflate return an error
    // once it can no longer progress, so the loop also ends for a truncated member.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        // Appended before the status is looked at, because the round that returns Z_STREAM_END can
        // still deliver bytes.
        text.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    // Unread input would mean that the directory's compressed size reaches past the end of the
    // stream.
    require(status == Z_STREAM_END && stream.avail_in == 0, "a member is one deflate stream");
    return text;
}

// Every member of the workbook, through the archive's directory.
void checkWorkbook(const std::string& archive) {
    require(archive.size() >= 22, "an archive has its end record");
    // The end record is 22 bytes long when no archive comment follows it, so its signature is
    // expected at exactly this offset.
    const std::size_t end = archive.size() - 22;
    require(little(archive, end, 4) == 0x06054b50, "the end record closes the archive");
    const std::size_t members = little(archive, end + 10, 2);
    std::size_t at = little(archive, end + 16, 4);
    for (std::size_t member = 0; member < members; ++member) {
        require(little(archive, at, 4) == 0x02014b50, "a directory entry");
        const std::uint32_t checksum = little(archive, at + 16, 4);
        const std::size_t deflatedSize = little(archive, at + 20, 4);
        const std::size_t size = little(archive, at + 24, 4);
        const std::size_t nameLength = little(archive, at + 28, 2);
        const std::size_t extraLength = little(archive, at + 30, 2);
        const std::size_t commentLength = little(archive, at + 32, 2);
        const std::size_t local = little(archive, at + 42, 4);
        const std::string name = archive.substr(at + 46, nameLength);
        require(little(archive, local, 4) == 0x04034b50, "a member's header");
        // The member's own header gives the name and extra lengths here, as its extra field may
        // differ from the directory's. With a 19-byte name and no extra field the data starts at
        // local + 49.
        const std::size_t data =
            local + 30 + little(archive, local + 26, 2) + little(archive, local + 28, 2);
        const std::string text = inflated(archive, data, deflatedSize);
        require(text.size() == size, "a member as long as the directory says");
        require(crc32_z(0, reinterpret_cast<const Bytef*>(text.data()), text.size()) == checksum,
                "a member of the checksum the directory gives");
        require(name.size() > 4 && (name.ends_with(".xml") || name.ends_with(".rels")),
                "every member is XML");
        require(isWellFormedXml(text), "every member is well-formed XML");
        // A directory entry is 46 fixed bytes followed by its three variable fields; an 11-byte
        // name alone puts the next entry 57 bytes on.
        at += 46 + nameLength + extraLength + commentLength;
    }
}

// Sorted by start, no end before its start, one tag that is not empty, and
// neither a backslash nor a line break in a text.
void checkTimewarrior(const std::string& document) {
    // Malformed JSON throws an exception that the entry point does not catch, so it ends the run
    // like a violated property.
    const nlohmann::json intervals = nlohmann::json::parse(document);
    require(intervals.is_array(), "the Timewarrior import is an array");
    std::string previous;
    const auto isOneLine = [](const std::string& text) {
        return text.find_first_of("\\\n\r") == std::string::npos;
    };
    for (const nlohmann::json& interval : intervals) {
        const std::string start = interval.at("start");
        // Compared as text, with equal starts allowed; the empty initial value lets the first
        // interval pass.
        require(start >= previous, "the intervals are sorted by start");
        require(interval.at("end").get<std::string>() >= start,
                "no interval ends before it starts");
        previous = start;
        const nlohmann::json& tags = interval.at("tags");
        require(tags.size() == 1 && !tags[0].get<std::string>().empty() &&
                    isOneLine(tags[0].get<std::string>()),
                "one tag, not empty, on one line");
        if (interval.contains("annotation"))
            require(isOneLine(interval.at("annotation").get<std::string>()),
                    "the annotation on one line");
    }
}

void checkCalendar(const std::string& calendar) {
    std::size_t at = 0;
    while (at < calendar.size()) {
        const std::size_t end = calendar.find("\r\n", at);
        require(end != std::string::npos, "every line of the calendar ends in CR LF");
        const std::string_view line(calendar.data() + at, end - at);
        require(line.size() <= 75, "no line of the calendar is longer than 75 octets");
        // The search stopped at the first CR LF pair, so a CR or LF found inside the line stands
        // alone.
        require(line.find_first_of("\r\n") == std::string_view::npos, "no bare line break");
        // A leading space marks a continuation line; it counts towards the 75 octets but is
        // skipped to reach the first octet of the text.
        const std::size_t first = line.starts_with(' ') ? 1 : 0;
        // UTF-8 continuation bytes have the form 10xxxxxx. If a fold split C3 A9, the next line
        // would start with A9, and A9 & C0 is 80, which fails. Lines with no text pass.
        require(line.size() <= first || (static_cast<unsigned char>(line[first]) & 0xC0) != 0x80,
                "a line is folded between characters");
        at = end + 2;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pinMemoryBudget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Store store;
    // One try block spans loading and every format, so the first document that runs out of memory
    // or meets a time without a text ends this input, and the later formats are not checked.
    try {
        if (loadSource(store, asBytes(data, size), SourceWay::Mapped).refusal)
            return 0;
        const std::string xml = documentIn(store, "xml");
        require(isWellFormedXml(xml), "the XML document is well-formed");
        const nlohmann::json json = nlohmann::json::parse(documentIn(store, "json"));
        // The count comes from the store and not from its list of projects, so generated captions
        // have to appear in the document too.
        require(json.at("entries").is_array() && json.at("projects").size() == store.projectCount(),
                "the JSON document holds every project");
        checkWorkbook(documentIn(store, "xlsx"));
        checkTimewarrior(documentIn(store, "timewarrior"));
        checkCalendar(documentIn(store, "ics"));
    } catch (const std::bad_alloc&) {
    } catch (const ConversionError& error) {
        require(std::string_view(error.what()) == kTextInvalidFloat,
                "a document fails only for a time that has no text");
    }
    return 0;
}
