// Texts made safe for pango and cairo before they are laid out or written:
// the libraries take only valid UTF-8 without noncharacters (cairo refuses
// them, and a refused text leaves its surface failed), and deep nests of
// bidirectional embeddings and isolates have broken the reordering library
// underneath pango.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvconv::timesheet {

// Nested embeddings, overrides and isolates kept; the ones deeper in are left
// out (with the terminators that close them), which changes only how far
// such a text is reordered.
constexpr int kBidiDepthKept = 8;

struct SafeText {
    std::string utf8;
    // Characters replaced by U+FFFD or left out.
    std::uint64_t replaced = 0;
};

// The text given as UTF-8 (a name, a file name), with each byte that begins
// no UTF-8 character, each control character and each noncharacter (U+FFFE,
// U+FFFF and their kin in every plane, U+FDD0 to U+FDEF) made U+FFFD, and
// the bidirectional controls beyond kBidiDepthKept left out.
SafeText safeText(std::string_view given);

} // namespace kvconv::timesheet
