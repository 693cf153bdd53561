// Little-endian fields of the source formats, whatever the host's byte order.
#pragma once

#include <bit>
#include <cstdint>

namespace kvconv {

// Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more would
// otherwise reach an int's sign bit. Bytes 01 02 00 00 give 513.
inline std::uint32_t DecodeUInt32(const unsigned char* Bytes) {
    return static_cast<std::uint32_t>(Bytes[0]) | static_cast<std::uint32_t>(Bytes[1]) << 8 |
           static_cast<std::uint32_t>(Bytes[2]) << 16 | static_cast<std::uint32_t>(Bytes[3]) << 24;
}

inline std::int32_t DecodeInt32(const unsigned char* Bytes) {
    return static_cast<std::int32_t>(DecodeUInt32(Bytes));
}

// Needs eight readable bytes, low half first.
inline double DecodeDouble(const unsigned char* Bytes) {
    const std::uint64_t Bits = static_cast<std::uint64_t>(DecodeUInt32(Bytes)) |
                               static_cast<std::uint64_t>(DecodeUInt32(Bytes + 4)) << 32;
    return std::bit_cast<double>(Bits);
}

} // namespace kvconv
