// Little-endian fields of the source formats, whatever the host's byte order.
#pragma once

#include <bit>
#include <cstdint>

namespace kvconv {

// Bytes are taken singly, so the pointer needs no alignment, only four readable bytes: 18 01 00 00
// gives 0x118, or 280.
inline std::uint32_t decodeUInt32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline std::int32_t decodeInt32(const unsigned char* bytes) {
    // Keeps the bits as two's complement: FF FF FF FF gives -1.
    return static_cast<std::int32_t>(decodeUInt32(bytes));
}

inline double decodeDouble(const unsigned char* bytes) {
    // The low half comes first, so eight bytes must be readable.
    const std::uint64_t bits = static_cast<std::uint64_t>(decodeUInt32(bytes)) |
                               static_cast<std::uint64_t>(decodeUInt32(bytes + 4)) << 32;
    return std::bit_cast<double>(bits);
}

} // namespace kvconv
