// A zip archive written front to back to a document sink, as an office
// document package is: every member deflated, its CRC-32 and sizes in a data
// descriptor after its data (general purpose flag bit 3: the sink cannot go
// back), the central directory and its end records at the end, zip64 records
// where a value passes their 32-bit fields. A member's data may be deflated
// in parts on several threads: each part is its own deflate stream flushed
// to a byte boundary, so that the parts, laid one after the other, are one
// stream.
#pragma once

#include "document/DocumentSink.h"
#include "kvconv/DocumentFormats.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct z_stream_s;

namespace kvconv {

// One part of a member's data as the archive holds it (deflated, or stored
// as it is), with what its data descriptor needs.
struct MemberPart {
    std::string bytes;
    std::uint32_t checksum = 0; // CRC-32 of the part's own bytes
    std::uint64_t size = 0;     // bytes before deflating
};

// How a member's data are held, by the compression method's number.
enum class ZipMethod : std::uint16_t { Stored = 0, Deflated = 8 };

// `text` as the next part of a stored member.
void storePart(std::string_view text, MemberPart& part);

// Deflates parts, one deflater per thread.
class PartDeflater {
public:
    PartDeflater();
    ~PartDeflater();
    PartDeflater(const PartDeflater&) = delete;
    PartDeflater& operator=(const PartDeflater&) = delete;

    // `text` as the next part of a member; `endsMember` for its last part.
    void deflate(std::string_view text, bool endsMember, MemberPart& part);

private:
    z_stream_s* m_stream;
};

class ZipArchive {
public:
    explicit ZipArchive(DocumentSink& sink);

    // A member written in parts, of `method` (PartDeflater's, storePart's);
    // it gets zip64 sizes only where its own sizes pass 4 GiB.
    void beginMember(std::string_view name, ZipMethod method = ZipMethod::Deflated);
    void append(const MemberPart& part);
    void endMember();

    // A small member, deflated whole on the calling thread.
    void addMember(std::string_view name, std::string_view text);
    // A small member stored as it is, its CRC-32 and sizes in its local file
    // header (as an OpenDocument package's first member, "mimetype", must be).
    void addStoredMember(std::string_view name, std::string_view text);

    // The central directory and its end; the archive is complete.
    void finish();

private:
    struct Member {
        std::string name;
        std::uint64_t localHeaderOffset = 0;
        std::uint64_t uncompressedSize = 0;
        std::uint64_t compressedSize = 0;
        std::uint32_t crc32 = 0;
        ZipMethod method = ZipMethod::Deflated;
        bool zip64 = false;
        bool hasDataDescriptor = true;
    };

    void putLocalFileHeader(const Member& member);
    void put(const std::string& bytes);

    DocumentSink& m_sink;
    std::uint64_t m_written = 0;
    std::vector<Member> m_members;
};

} // namespace kvconv
