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

// A word of more characters than this (a run without a space) is broken by
// the timesheet itself: pango's own breaking of a word within a line takes
// time that grows with the square of the word's length (16 KiB: 0.6 s).
constexpr std::size_t kLongestWord = 1024;
// The pieces such a word is broken into: far shorter than a line, so that a
// line of it lacks fewer than 4 characters of a full one (pieces of 1, as
// full as pango's own lines, took twice as long; pieces of 8 no less).
constexpr std::size_t kWordPiece = 4;

// Puts a zero-width space (U+200B, a place to break that draws nothing) after
// every kWordPiece characters of each word of `utf8` longer than
// kLongestWord; returns how many were put in.
std::size_t breakLongWords(std::string& utf8);
// Zero-width spaces in the first `bytes` bytes of `utf8`.
std::size_t breaksBefore(std::string_view utf8, std::size_t bytes);
// The words longer than kLongestWord in a store text (one byte a character).
std::uint64_t longWordsIn(std::string_view bytes);

} // namespace kvconv::timesheet
