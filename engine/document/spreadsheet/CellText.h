// A caption or comment as a spreadsheet's text cell holds it (xlsx and ods): UTF-8, control
// characters replaced, markup escaped, at most the characters a cell holds.
#pragma once

#include "kvconv/DocumentFormats.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvconv {

class ByteTranslation;

// The most characters a cell holds.
inline constexpr std::size_t kCellCharacters = 32767;

// What the texts of a sheet cost: characters replaced, texts cut.
struct TextCounts {
    std::uint64_t replaced = 0;
    std::uint64_t cut = 0;
};

// Adds what the threads' texts cost to the document's counts.
inline void addTextCounts(DocumentCounts& counts, const std::vector<TextCounts>& texts) {
    for (const TextCounts& each : texts) {
        counts.replacedCharacters += each.replaced;
        counts.textsCut += each.cut;
    }
}

// Appends the <is> element of an inline text cell holding `bytes`, the
// store's Windows-1252 text. A text that "_xHHHH_" could be read in gets its
// "_" escaped (a workbook reads the pattern as an escaped character), and a
// text longer than a cell holds is cut to its first kCellCharacters characters.
void appendCellText(std::string& out, std::string_view bytes, TextCounts& counts);

// How each byte of the store's text becomes a cell's characters: UTF-8,
// control characters replaced (counted), nothing escaped; for a format that
// adds its own escapes.
const ByteTranslation& cellCharacters();

// Appends a file name as XML character data for a document's properties:
// its UTF-8 kept, a byte that is no part of a UTF-8 character and a control
// character replaced by U+FFFD (the name is the system's bytes, not the
// store's), markup escaped.
void appendNameXml(std::string& out, std::string_view name);

// The most bytes appendCellText writes for a text of `bytes` bytes.
std::uint64_t cellTextBound(std::size_t bytes);

} // namespace kvconv
