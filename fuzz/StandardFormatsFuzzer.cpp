// The XML, JSON and workbook documents of any source the loader accepts:
// whatever bytes its captions and comments hold, expat and nlohmann's parser
// read them, and every part of the workbook inflates with zlib to well-formed
// XML of the checksum its archive gives.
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

std::string documentIn(const Store& store, std::string_view format) {
    DocumentOptions options;
    options.format = testsupport::documentFormatNamed(format);
    return documentOf(store, options);
}

bool isWellFormedXml(const std::string& document) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    const bool parsed = XML_Parse(parser, document.data(), static_cast<int>(document.size()),
                                  XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return parsed;
}

std::uint32_t little(const std::string& bytes, std::size_t at, std::size_t width) {
    require(at + width <= bytes.size(), "a field inside the archive");
    std::uint32_t value = 0;
    for (std::size_t index = width; index-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[at + index]);
    return value;
}

std::string inflated(const std::string& bytes, std::size_t at, std::size_t size) {
    require(at + size <= bytes.size(), "a member inside the archive");
    z_stream stream{};
    require(inflateInit2(&stream, -MAX_WBITS) == Z_OK, "zlib starts");
    std::string text;
    char buffer[65536];
    stream.next_in = reinterpret_cast<const Bytef*>(bytes.data() + at);
    stream.avail_in = static_cast<uInt>(size);
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        text.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    require(status == Z_STREAM_END && stream.avail_in == 0, "a member is one deflate stream");
    return text;
}

// Every member of the workbook, through the archive's directory.
void checkWorkbook(const std::string& archive) {
    require(archive.size() >= 22, "an archive has its end record");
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
        const std::size_t data =
            local + 30 + little(archive, local + 26, 2) + little(archive, local + 28, 2);
        const std::string text = inflated(archive, data, deflatedSize);
        require(text.size() == size, "a member as long as the directory says");
        require(crc32_z(0, reinterpret_cast<const Bytef*>(text.data()), text.size()) == checksum,
                "a member of the checksum the directory gives");
        require(name.size() > 4 && (name.ends_with(".xml") || name.ends_with(".rels")),
                "every member is XML");
        require(isWellFormedXml(text), "every member is well-formed XML");
        at += 46 + nameLength + extraLength + commentLength;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pinMemoryBudget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Store store;
    try {
        if (loadSource(store, asBytes(data, size), SourceWay::Mapped).refusal)
            return 0;
        const std::string xml = documentIn(store, "xml");
        require(isWellFormedXml(xml), "the XML document is well-formed");
        const nlohmann::json json = nlohmann::json::parse(documentIn(store, "json"));
        require(json.at("entries").is_array() && json.at("projects").size() == store.projectCount(),
                "the JSON document holds every project");
        checkWorkbook(documentIn(store, "xlsx"));
    } catch (const std::bad_alloc&) {
    } catch (const ConversionError& error) {
        require(std::string_view(error.what()) == kTextInvalidFloat,
                "a document fails only for a time that has no text");
    }
    return 0;
}
