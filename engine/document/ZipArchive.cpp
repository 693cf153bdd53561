/*
 * Writes a ZIP archive to a sink from front to back, never returning to bytes already delivered.
 * PartDeflater turns a piece of text into a raw deflate fragment with its size and CRC-32, and
 * ZipArchive joins such fragments into members. The order of calls is beginMember, append for each
 * part, endMember, and finish once after the last member; only a member's last part may be
 * deflated with endsMember set. The running count m_written gives the offsets that the central
 * directory needs, so everything sent to the sink must be counted there.
 */
#include "ZipArchive.h"

#include "ConversionError.h"
#include "UserTexts.h"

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

// Signatures are written low byte first, so this one appears in the archive as 50 4B 03 04, which
// begins with the letters PK.
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kDescriptor = 0x08074b50;
constexpr std::uint32_t kDirectoryHeader = 0x02014b50;
constexpr std::uint32_t kWideEnd = 0x06064b50;
constexpr std::uint32_t kWideEndLocator = 0x07064b50;
constexpr std::uint32_t kEnd = 0x06054b50;
constexpr std::uint16_t kWideField = 0x0001;
// The format version a reader needs, times ten: 2.0 for deflate, 4.5 for the 64-bit fields.
constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kWideVersion = 45;
// Flag bit 3: the checksum and sizes stand in a descriptor after the data, as they are unknown
// when the header goes out.
constexpr std::uint16_t kSizesFollow = 0x0008;
constexpr std::uint16_t kDeflated = 8;
// Every member's time is 1 January 1980, 00:00 (the earliest there is), so
// that the same source always gives the same bytes.
constexpr std::uint16_t kTime = 0;
// The day fills bits 0 to 4, the month bits 5 to 8, and the years since 1980 the bits above, here
// 0.
constexpr std::uint16_t kDate = (1 << 5) | 1;
// This value is itself the mark for "see the 64-bit field", so comparisons use >=: a size of
// exactly 0xFFFFFFFF already needs the wide form.
constexpr std::uint64_t kNarrowLimit = 0xFFFFFFFF;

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

// A 32-bit field, or its mark that the 64-bit field holds the value.
std::uint32_t narrow(std::uint64_t value) {
    return value >= kNarrowLimit ? 0xFFFFFFFF : static_cast<std::uint32_t>(value);
}

[[noreturn]] void deflateFailed(int status) {
    if (status == Z_MEM_ERROR)
        throw std::bad_alloc();
    throw ConversionError(kTextStreamWriteError, FileError::Step::WriteTarget, 0);
}

} // namespace

// Negative window bits give raw deflate data without zlib's own header and trailer, as ZIP members
// require. The zeroed stream makes zlib use its default allocator.
PartDeflater::PartDeflater() : m_stream(new z_stream{}) {
    const int status =
        deflateInit2(m_stream, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (status != Z_OK) {
        // The destructor does not run when a constructor throws, so the stream is freed here.
        delete m_stream;
        deflateFailed(status);
    }
}

PartDeflater::~PartDeflater() {
    deflateEnd(m_stream);
    delete m_stream;
}

// Overwrites part with the compressed text. The reset makes each part independent of those
// deflated before it, while the object's buffers are reused.
void PartDeflater::deflate(std::string_view text, bool endsMember, DeflatedPart& part) {
    part.size = text.size();
    part.checksum = static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
    const int reset = deflateReset(m_stream);
    if (reset != Z_OK)
        deflateFailed(reset);
    // A part not at the member's end is flushed to a byte boundary without
    // ending the stream, so that the next part's blocks continue it.
    const int finish = endsMember ? Z_FINISH : Z_SYNC_FLUSH;
    // zlib counts input and output in uInt, so both are offered in slices of at most 1 GiB: a text
    // of 2.5 GiB goes in as 1, 1 and 0.5.
    constexpr std::size_t kMostIn = std::size_t(1) << 30;
    // Only a first estimate; the loop enlarges the buffer when it runs short.
    part.bytes.resize(deflateBound(m_stream, static_cast<uLong>(std::min(text.size(), kMostIn))) +
                      16);
    std::size_t used = 0;
    std::size_t consumed = 0;
    for (;;) {
        const std::size_t in = std::min(text.size() - consumed, kMostIn);
        const bool lastIn = consumed + in == text.size();
        m_stream->next_in = reinterpret_cast<const Bytef*>(text.data() + consumed);
        m_stream->avail_in = static_cast<uInt>(in);
        // Growing may move the buffer, so next_out is set anew from data() on every round.
        if (part.bytes.size() - used < 64)
            part.bytes.resize(part.bytes.size() * 2);
        const std::size_t room = std::min(part.bytes.size() - used, kMostIn);
        m_stream->next_out = reinterpret_cast<Bytef*>(part.bytes.data() + used);
        m_stream->avail_out = static_cast<uInt>(room);
        // Flushing or finishing is requested only with the last slice; earlier slices just
        // continue the stream.
        const int status = ::deflate(m_stream, lastIn ? finish : Z_NO_FLUSH);
        used += room - m_stream->avail_out;
        consumed += in - m_stream->avail_in;
        if (status == Z_STREAM_END)
            break;
        // Z_BUF_ERROR only says that this call could make no progress, which is no failure.
        if (status != Z_OK && status != Z_BUF_ERROR)
            deflateFailed(status);
        // A flush is complete once it left room in the output.
        if (lastIn && finish == Z_SYNC_FLUSH && m_stream->avail_in == 0 && m_stream->avail_out != 0)
            break;
    }
    part.bytes.resize(used);
}

ZipArchive::ZipArchive(DocumentSink& sink) : m_sink(sink) {}

void ZipArchive::put(const std::string& bytes) {
    m_sink.deliver(bytes.data(), bytes.size());
    m_written += bytes.size();
}

// The choice between 32-bit and 64-bit sizes must be made here, before the data are known, because
// the header is delivered at once and the descriptor must match it.
void ZipArchive::beginMember(std::string_view name, bool mayPass4GiB) {
    Member member;
    member.name = name;
    // Taken before the header is delivered, since the directory must point at the header's first
    // byte.
    member.offset = m_written;
    member.wide = mayPass4GiB;
    std::string header;
    put32(header, kLocalHeader);
    put16(header, member.wide ? kWideVersion : kVersion);
    put16(header, kSizesFollow);
    put16(header, kDeflated);
    put16(header, kTime);
    put16(header, kDate);
    put32(header, 0);
    put32(header, member.wide ? 0xFFFFFFFF : 0);
    put32(header, member.wide ? 0xFFFFFFFF : 0);
    put16(header, static_cast<std::uint16_t>(name.size()));
    // The extra field takes 20 bytes: 2 for its id, 2 for its length and 16 for two 64-bit sizes,
    // left zero until the descriptor.
    put16(header, member.wide ? 20 : 0);
    header += name;
    if (member.wide) {
        put16(header, kWideField);
        put16(header, 16);
        put64(header, 0);
        put64(header, 0);
    }
    m_members.push_back(std::move(member));
    m_open = true;
    put(header);
}

// Needs a member begun before. Parts must arrive in text order, since their bytes are joined as
// they come.
void ZipArchive::append(const DeflatedPart& part) {
    Member& member = m_members.back();
    // Derives the checksum of the joined text from both checksums and the second length, without
    // the text: after 1000 bytes, a part of 500 is combined with length 500. The member's size
    // must therefore be raised only afterwards.
    member.checksum = member.size == 0
                          ? part.checksum
                          : static_cast<std::uint32_t>(crc32_combine(
                                member.checksum, part.checksum, static_cast<z_off_t>(part.size)));
    member.size += part.size;
    member.deflatedSize += part.bytes.size();
    m_sink.deliver(part.bytes.data(), part.bytes.size());
    m_written += part.bytes.size();
}

void ZipArchive::endMember() {
    Member& member = m_members.back();
    // A member announced as small that grew past 4 GiB cannot be described:
    // fail rather than write an archive no program can open.
    if (!member.wide && (member.size >= kNarrowLimit || member.deflatedSize >= kNarrowLimit))
        throw ConversionError(kTextStreamWriteError, FileError::Step::WriteTarget, 0);
    std::string descriptor;
    put32(descriptor, kDescriptor);
    put32(descriptor, member.checksum);
    // The descriptor is 24 bytes for a wide member and 16 otherwise. The deflated size comes
    // first, unlike in the directory's 64-bit field.
    if (member.wide) {
        put64(descriptor, member.deflatedSize);
        put64(descriptor, member.size);
    } else {
        put32(descriptor, static_cast<std::uint32_t>(member.deflatedSize));
        put32(descriptor, static_cast<std::uint32_t>(member.size));
    }
    m_open = false;
    put(descriptor);
}

// Deflates the whole text before the header is written, so a failure in compression leaves the
// archive as it was.
void ZipArchive::addMember(std::string_view name, std::string_view text) {
    PartDeflater deflater;
    DeflatedPart part;
    deflater.deflate(text, true, part);
    beginMember(name);
    append(part);
    endMember();
}

void ZipArchive::finish() {
    const std::uint64_t directoryOffset = m_written;
    std::string directory;
    for (const Member& member : m_members) {
        // Follows what the local header announced, not the real size: a wide member of 100 bytes
        // still gets 64-bit sizes here.
        const bool wideSizes = member.wide;
        const bool wideOffset = member.offset >= kNarrowLimit;
        std::string extra;
        // The field holds just the values whose 32-bit places carry the mark, in this fixed order.
        // A small member that starts at 5 GiB has only its offset here, 8 bytes.
        if (wideSizes || wideOffset) {
            std::string values;
            if (wideSizes) {
                put64(values, member.size);
                put64(values, member.deflatedSize);
            }
            if (wideOffset)
                put64(values, member.offset);
            put16(extra, kWideField);
            put16(extra, static_cast<std::uint16_t>(values.size()));
            extra += values;
        }
        const bool wide = wideSizes || wideOffset;
        put32(directory, kDirectoryHeader);
        put16(directory, wide ? kWideVersion : kVersion);
        put16(directory, wide ? kWideVersion : kVersion);
        put16(directory, kSizesFollow);
        put16(directory, kDeflated);
        put16(directory, kTime);
        put16(directory, kDate);
        put32(directory, member.checksum);
        put32(directory, wideSizes ? 0xFFFFFFFF : static_cast<std::uint32_t>(member.deflatedSize));
        put32(directory, wideSizes ? 0xFFFFFFFF : static_cast<std::uint32_t>(member.size));
        put16(directory, static_cast<std::uint16_t>(member.name.size()));
        put16(directory, static_cast<std::uint16_t>(extra.size()));
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, narrow(member.offset));
        directory += member.name;
        directory += extra;
    }
    const std::uint64_t members = m_members.size();
    // Measured now, because the end records below are appended to the same string and are not part
    // of the directory's size.
    const std::uint64_t directorySize = directory.size();
    if (members >= 0xFFFF || directorySize >= kNarrowLimit || directoryOffset >= kNarrowLimit) {
        const std::uint64_t wideEndOffset = directoryOffset + directorySize;
        put32(directory, kWideEnd);
        // The bytes of this record after this field: two versions of 2, two disk numbers of 4 and
        // four values of 8 make 44.
        put64(directory, 44);
        put16(directory, kWideVersion);
        put16(directory, kWideVersion);
        put32(directory, 0);
        put32(directory, 0);
        put64(directory, members);
        put64(directory, members);
        put64(directory, directorySize);
        put64(directory, directoryOffset);
        // Lets a reader that starts from the end of the archive find the 64-bit record: its disk,
        // its offset and the number of disks.
        put32(directory, kWideEndLocator);
        put32(directory, 0);
        put64(directory, wideEndOffset);
        put32(directory, 1);
    }
    // Written in either case. Each field is marked by itself: with 70000 members the counts become
    // 0xFFFF, while a small size and offset keep their real values.
    put32(directory, kEnd);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, members >= 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(members));
    put16(directory, members >= 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(members));
    put32(directory, narrow(directorySize));
    put32(directory, narrow(directoryOffset));
    put16(directory, 0); // comment
    put(directory);
}

} // namespace kvconv
