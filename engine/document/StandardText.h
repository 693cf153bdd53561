// What the documents for everyday tools share: UTF-8 text decoded from the
// store's Windows-1252 bytes (the five bytes it leaves undefined standing for
// the code points of the same number, until a format replaces them as
// control characters), dates as "YYYY-MM-DD hh:mm:ss" and plain decimal
// numbers.
#pragma once

#include "model/Store.h"
#include "time/Timestamp.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kvconv {

class PieceText;

// How each byte of a caption or comment is written in one kind of text:
// bytes marked plain are copied, every other byte is replaced by its text.
class ByteTranslation {
public:
    // Windows-1252 decoded to UTF-8.
    ByteTranslation();
    // `byte` written as `text` (at most 8 bytes); `counted` marks a replacement worth telling.
    void set(unsigned char byte, std::string_view text, bool counted = false);

    // Appends `text` translated; returns how many bytes were counted as replaced.
    std::uint64_t append(std::string& out, std::string_view text) const;
    // The same into a piece of the document, which is handed on to its sink
    // whenever it reaches kPieceBound on the way.
    std::uint64_t append(PieceText& out, std::string_view text) const;

private:
    std::uint64_t appendPart(std::string& out, std::string_view text) const;

    std::array<bool, 256> m_plain{};
    std::array<bool, 256> m_counted{};
    std::array<std::uint8_t, 256> m_length{};
    std::array<std::array<char, 8>, 256> m_text{};
};

// A piece of the document whose text has grown to this many bytes is handed
// on before it grows further, so that one long comment or a long list of
// captions never takes more memory than this (and what one step adds to it).
inline constexpr std::size_t kPieceBound = std::size_t(4) << 20;
// Long texts are written in parts of this many bytes, each followed by a look
// at the piece's size.
inline constexpr std::size_t kTextPart = std::size_t(256) << 10;

// Appends `text` unchanged, in parts, into a piece of the document, which is
// handed on to its sink whenever it reaches kPieceBound on the way.
void appendInParts(PieceText& out, std::string_view text);

// U+FFFD, for the characters a format cannot hold.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Makes the control characters other than tab, LF and CR U+FFFD, counted as
// replaced: those below 0x20, which XML 1.0 forbids and spreadsheets and
// data-frame readers drop or stop at, and those replaceDeleteAndC1 replaces.
void replaceControlCharacters(ByteTranslation& translation);
// Makes DEL (0x7F) and the C1 control characters U+FFFD, counted as replaced:
// the five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// would otherwise stand for the C1 code points of their number, which no
// reader shows and XML 1.0 advises against.
void replaceDeleteAndC1(ByteTranslation& translation);

inline char* putBytes(char* out, std::string_view bytes) {
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

// A time as the standard formats show it: its timestamp text, and the whole
// second that text shows, counted from the start of day number 0 (1 January
// of year 1 is day 1). Only a date of the years 1 to 9999 is shown; a time
// outside them is written empty.
struct ShownTime {
    char digits[kMaxTimestampLength];
    std::size_t length = 0;
    std::int64_t second = 0;
    bool hasDate = false;
};
ShownTime showTime(double value);

// "YYYY-MM-DD hh:mm:ss" with `between` in place of the space, written to
// `out` (kDateTimeLength bytes); nothing for a time without a date.
inline constexpr std::size_t kDateTimeLength = 19;
std::size_t putDateTime(char* out, const ShownTime& time, char between);

// The seconds from `start` to `end` as their texts show them (whole
// seconds, negative when the end comes first); false when either shows no
// date, and the duration is then written empty.
bool shownDuration(const ShownTime& start, const ShownTime& end, std::int64_t& seconds);

// Seconds as "[-]h:mm:ss" (hours as many digits as they need), at most
// kNumberLength bytes.
inline constexpr std::size_t kNumberLength = 32;
char* putDuration(char* out, std::int64_t seconds);
// Seconds as hours with six decimals ("[-]1.500000"): the sum of thousands
// of rows stays within a thousandth of an hour of the exact total.
char* putHours(char* out, std::int64_t seconds, char decimalPoint);
char* putSignedNumber(char* out, std::int64_t number);

void appendNumber(std::string& out, std::uint64_t number);

// The project number the document gives as default, 0 for none.
std::size_t documentDefaultProject(const Store& store);

} // namespace kvconv
