#include "document/spreadsheet/ZipArchive.h"

#include "base/ConversionError.h"
#include "texts/ConversionTexts.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <new>

namespace kvconv {

namespace {

// The fastest level: the data are a spreadsheet's XML, which it still packs
// to about a tenth, and the default level would take most of the run.
// Measured: at level 6 a workbook of a million entries takes 5.5 s instead of 3.3 s (mean of 5).
constexpr int kDeflateLevel = 1;

// The records and fields of the zip format, named as its application note
// (APPNOTE.TXT) names them.
constexpr std::uint32_t kLocalFileHeaderSignature = 0x04034b50;
constexpr std::uint32_t kDataDescriptorSignature = 0x08074b50;
constexpr std::uint32_t kCentralFileHeaderSignature = 0x02014b50;
constexpr std::uint32_t kZip64EndOfCentralDirectorySignature = 0x06064b50;
constexpr std::uint32_t kZip64EndOfCentralDirectoryLocatorSignature = 0x07064b50;
constexpr std::uint32_t kEndOfCentralDirectorySignature = 0x06054b50;
// The header ID of the zip64 extended information extra field.
constexpr std::uint16_t kZip64ExtraFieldId = 0x0001;
// Size of the zip64 end of central directory record after its first 12 bytes.
constexpr std::uint64_t kZip64EndOfCentralDirectorySize = 44;
// Version needed to extract: 1.0 for a stored member, 2.0 for deflate, 4.5
// for zip64 fields.
constexpr std::uint16_t kVersionStored = 10;
constexpr std::uint16_t kVersionDeflate = 20;
constexpr std::uint16_t kVersionZip64 = 45;
// General purpose bit flag, bit 3: the CRC-32 and sizes are zero in the local
// file header and follow the data in a data descriptor.
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
// Every member's last modification is 1 January 1980, 00:00 (the earliest
// there is), so that the same source always gives the same bytes.
constexpr std::uint16_t kLastModFileTime = 0;
constexpr std::uint16_t kLastModFileDate = (1 << 5) | 1;
// A 32-bit field of this value says that the zip64 field holds the value;
// a 16-bit count of 0xFFFF the same for the zip64 end record.
constexpr std::uint64_t kZip64Mark32 = 0xFFFFFFFF;
constexpr std::uint64_t kZip64Mark16 = 0xFFFF;

void put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void put32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

void put64(std::string& out, std::uint64_t value) {
    for (int shift = 0; shift < 64; shift += 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// A 32-bit field, or its mark that the zip64 field holds the value.
std::uint32_t field32(std::uint64_t value) {
    return value >= kZip64Mark32 ? 0xFFFFFFFF : static_cast<std::uint32_t>(value);
}

std::uint16_t versionNeeded(ZipMethod method) {
    return method == ZipMethod::Stored ? kVersionStored : kVersionDeflate;
}

[[noreturn]] void deflateFailed(int status) {
    if (status == Z_MEM_ERROR)
        throw std::bad_alloc();
    throw ConversionError(kTextStreamWriteError, FileError::Step::WriteTarget, 0);
}

} // namespace

PartDeflater::PartDeflater() : m_stream(new z_stream{}) {
    const int status =
        deflateInit2(m_stream, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (status != Z_OK) {
        delete m_stream;
        deflateFailed(status);
    }
}

PartDeflater::~PartDeflater() {
    deflateEnd(m_stream);
    delete m_stream;
}

void PartDeflater::deflate(std::string_view text, bool endsMember, MemberPart& part) {
    part.size = text.size();
    part.checksum = static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
    const int reset = deflateReset(m_stream);
    if (reset != Z_OK)
        deflateFailed(reset);
    // A part not at the member's end is flushed to a byte boundary without
    // ending the stream, so that the next part's blocks continue it.
    const int finish = endsMember ? Z_FINISH : Z_SYNC_FLUSH;
    constexpr std::size_t kMostIn = std::size_t(1) << 30;
    part.bytes.resize(deflateBound(m_stream, static_cast<uLong>(std::min(text.size(), kMostIn))) +
                      16);
    std::size_t used = 0;
    std::size_t consumed = 0;
    for (;;) {
        const std::size_t in = std::min(text.size() - consumed, kMostIn);
        const bool lastIn = consumed + in == text.size();
        m_stream->next_in = reinterpret_cast<const Bytef*>(text.data() + consumed);
        m_stream->avail_in = static_cast<uInt>(in);
        if (part.bytes.size() - used < 64)
            part.bytes.resize(part.bytes.size() * 2);
        const std::size_t room = std::min(part.bytes.size() - used, kMostIn);
        m_stream->next_out = reinterpret_cast<Bytef*>(part.bytes.data() + used);
        m_stream->avail_out = static_cast<uInt>(room);
        const int status = ::deflate(m_stream, lastIn ? finish : Z_NO_FLUSH);
        used += room - m_stream->avail_out;
        consumed += in - m_stream->avail_in;
        if (status == Z_STREAM_END)
            break;
        if (status != Z_OK && status != Z_BUF_ERROR)
            deflateFailed(status);
        // A flush is complete once it left room in the output.
        if (lastIn && finish == Z_SYNC_FLUSH && m_stream->avail_in == 0 && m_stream->avail_out != 0)
            break;
    }
    part.bytes.resize(used);
}

void storePart(std::string_view text, MemberPart& part) {
    part.bytes.assign(text);
    part.size = text.size();
    part.checksum = static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
}

ZipArchive::ZipArchive(DocumentSink& sink) : m_sink(sink) {}

void ZipArchive::put(const std::string& bytes) {
    m_sink.deliver(bytes.data(), bytes.size());
    m_written += bytes.size();
}

void ZipArchive::beginMember(std::string_view name, ZipMethod method) {
    Member member;
    member.name = name;
    member.localHeaderOffset = m_written;
    member.method = method;
    m_members.push_back(std::move(member));
    putLocalFileHeader(m_members.back());
}

void ZipArchive::putLocalFileHeader(const Member& member) {
    // Where a data descriptor follows the data (general purpose flag bit 3),
    // the header's CRC-32 and sizes are zero. The header never has zip64
    // fields, as streaming writers do it: whether a member needs them is
    // known only once its data are written, and readers refuse zip64 fields
    // that a small member does not need.
    const bool known = !member.hasDataDescriptor;
    std::string header;
    put32(header, kLocalFileHeaderSignature);
    put16(header, versionNeeded(member.method));
    put16(header, member.hasDataDescriptor ? kFlagDataDescriptor : 0); // general purpose bit flag
    put16(header, static_cast<std::uint16_t>(member.method));          // compression method
    put16(header, kLastModFileTime);
    put16(header, kLastModFileDate);
    put32(header, known ? member.crc32 : 0);
    put32(header, known ? static_cast<std::uint32_t>(member.compressedSize) : 0);
    put32(header, known ? static_cast<std::uint32_t>(member.uncompressedSize) : 0);
    put16(header, static_cast<std::uint16_t>(member.name.size())); // file name length
    put16(header, 0);                                              // extra field length
    header += member.name;
    put(header);
}

void ZipArchive::append(const MemberPart& part) {
    Member& member = m_members.back();
    member.crc32 = member.uncompressedSize == 0
                       ? part.checksum
                       : static_cast<std::uint32_t>(crc32_combine(member.crc32, part.checksum,
                                                                  static_cast<z_off_t>(part.size)));
    member.uncompressedSize += part.size;
    member.compressedSize += part.bytes.size();
    m_sink.deliver(part.bytes.data(), part.bytes.size());
    m_written += part.bytes.size();
}

void ZipArchive::endMember() {
    Member& member = m_members.back();
    // The data descriptor, with its signature; with 8-byte sizes where a size
    // passes the 4-byte fields (the central directory then has them in its
    // zip64 field too).
    member.zip64 = member.uncompressedSize >= kZip64Mark32 || member.compressedSize >= kZip64Mark32;
    std::string descriptor;
    put32(descriptor, kDataDescriptorSignature);
    put32(descriptor, member.crc32);
    if (member.zip64) {
        put64(descriptor, member.compressedSize);
        put64(descriptor, member.uncompressedSize);
    } else {
        put32(descriptor, static_cast<std::uint32_t>(member.compressedSize));
        put32(descriptor, static_cast<std::uint32_t>(member.uncompressedSize));
    }
    put(descriptor);
}

void ZipArchive::addMember(std::string_view name, std::string_view text) {
    PartDeflater deflater;
    MemberPart part;
    deflater.deflate(text, true, part);
    beginMember(name);
    append(part);
    endMember();
}

void ZipArchive::addStoredMember(std::string_view name, std::string_view text) {
    // Small: its sizes pass no 32-bit field.
    if (text.size() >= kZip64Mark32)
        throw ConversionError(kTextStreamWriteError, FileError::Step::WriteTarget, 0);
    Member member;
    member.name = name;
    member.localHeaderOffset = m_written;
    member.method = ZipMethod::Stored;
    member.hasDataDescriptor = false;
    member.crc32 = static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
    member.uncompressedSize = text.size();
    member.compressedSize = text.size();
    m_members.push_back(std::move(member));
    putLocalFileHeader(m_members.back());
    m_sink.deliver(text.data(), text.size());
    m_written += text.size();
}

void ZipArchive::finish() {
    const std::uint64_t centralDirectoryOffset = m_written;
    std::string directory;
    for (const Member& member : m_members) {
        // The zip64 extended information extra field holds, in this order,
        // the values whose 32-bit fields are marked.
        const bool zip64Sizes = member.zip64;
        const bool zip64Offset = member.localHeaderOffset >= kZip64Mark32;
        std::string extra;
        if (zip64Sizes || zip64Offset) {
            std::string values;
            if (zip64Sizes) {
                put64(values, member.uncompressedSize);
                put64(values, member.compressedSize);
            }
            if (zip64Offset)
                put64(values, member.localHeaderOffset);
            put16(extra, kZip64ExtraFieldId);
            put16(extra, static_cast<std::uint16_t>(values.size()));
            extra += values;
        }
        const std::uint16_t version = extra.empty() ? versionNeeded(member.method) : kVersionZip64;
        // The central directory's file header.
        put32(directory, kCentralFileHeaderSignature);
        put16(directory, version); // version made by
        put16(directory, version); // version needed to extract
        put16(directory, member.hasDataDescriptor ? kFlagDataDescriptor : 0);
        put16(directory, static_cast<std::uint16_t>(member.method));
        put16(directory, kLastModFileTime);
        put16(directory, kLastModFileDate);
        put32(directory, member.crc32);
        put32(directory,
              zip64Sizes ? 0xFFFFFFFF : static_cast<std::uint32_t>(member.compressedSize));
        put32(directory,
              zip64Sizes ? 0xFFFFFFFF : static_cast<std::uint32_t>(member.uncompressedSize));
        put16(directory, static_cast<std::uint16_t>(member.name.size()));
        put16(directory, static_cast<std::uint16_t>(extra.size()));
        put16(directory, 0); // file comment length
        put16(directory, 0); // disk number start
        put16(directory, 0); // internal file attributes
        put32(directory, 0); // external file attributes
        put32(directory, field32(member.localHeaderOffset));
        directory += member.name;
        directory += extra;
    }
    const std::uint64_t entries = m_members.size();
    const std::uint64_t centralDirectorySize = directory.size();
    if (entries >= kZip64Mark16 || centralDirectorySize >= kZip64Mark32 ||
        centralDirectoryOffset >= kZip64Mark32) {
        const std::uint64_t zip64EndOffset = centralDirectoryOffset + centralDirectorySize;
        // The zip64 end of central directory record ...
        put32(directory, kZip64EndOfCentralDirectorySignature);
        put64(directory, kZip64EndOfCentralDirectorySize);
        put16(directory, kVersionZip64); // version made by
        put16(directory, kVersionZip64); // version needed to extract
        put32(directory, 0);             // number of this disk
        put32(directory, 0);             // disk where the central directory starts
        put64(directory, entries);       // entries on this disk
        put64(directory, entries);       // entries in all
        put64(directory, centralDirectorySize);
        put64(directory, centralDirectoryOffset);
        // ... and its locator.
        put32(directory, kZip64EndOfCentralDirectoryLocatorSignature);
        put32(directory, 0); // disk of the zip64 end record
        put64(directory, zip64EndOffset);
        put32(directory, 1); // total number of disks
    }
    // The end of central directory record.
    const std::uint16_t entries16 =
        entries >= kZip64Mark16 ? 0xFFFF : static_cast<std::uint16_t>(entries);
    put32(directory, kEndOfCentralDirectorySignature);
    put16(directory, 0); // number of this disk
    put16(directory, 0); // disk where the central directory starts
    put16(directory, entries16);
    put16(directory, entries16);
    put32(directory, field32(centralDirectorySize));
    put32(directory, field32(centralDirectoryOffset));
    put16(directory, 0); // comment length
    put(directory);
}

} // namespace kvconv
