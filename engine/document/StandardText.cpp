/*
 * Turns stored bytes, times and numbers into the text that document formats write. Text goes
 * through a 256-entry table: the constructor fills it with UTF-8, set() overrides single bytes,
 * and after that append() only reads it. Times take two steps: showTime() makes a ShownTime, which
 * putDateTime() and shownDuration() then use without going back to the raw value. The put
 * functions write to a caller's buffer without a terminating zero and report where the text ends,
 * either as a pointer or as a length.
 */
#include "document/StandardText.h"

#include "document/DocumentPieces.h"

#include <charconv>

namespace kvconv {

namespace {

// The code points of the bytes 0x80 to 0x9F in Windows-1252; the five it
// leaves undefined keep their own number.
constexpr std::array<std::uint16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// 0x80 gives 0x20AC through the table, while 0xE4 lies above its range and is already its own code
// point.
std::uint16_t codePointOf(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
}

// Three bytes suffice for 16 bits. 0x20AC becomes E2 82 AC: the top 4 bits go into the first byte,
// then 6 bits into each of the others.
std::size_t putUtf8(char* out, std::uint16_t codePoint) {
    if (codePoint < 0x80) {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 3;
}

} // namespace

ByteTranslation::ByteTranslation() {
    for (unsigned byte = 0; byte < 256; ++byte) {
        m_plain[byte] = byte < 0x80;
        m_length[byte] = static_cast<std::uint8_t>(
            putUtf8(m_text[byte].data(), codePointOf(static_cast<unsigned char>(byte))));
    }
}

// A later call for the same byte replaces the earlier text and its counted mark, so the order of
// calls decides which one holds.
void ByteTranslation::set(unsigned char byte, std::string_view text, bool counted) {
    m_plain[byte] = false;
    m_counted[byte] = counted;
    m_length[byte] = static_cast<std::uint8_t>(text.size());
    std::memcpy(m_text[byte].data(), text.data(), text.size());
}

std::uint64_t ByteTranslation::append(std::string& out, std::string_view text) const {
    return appendPart(out, text);
}

std::uint64_t ByteTranslation::append(PieceText& out, std::string_view text) const {
    // A long text grows the piece by up to eight times its size: it goes in parts.
    std::uint64_t counted = 0;
    // Each byte is translated on its own, so a cut can fall anywhere. A text of 600 KiB goes as
    // 256, 256 and 88 KiB.
    while (text.size() > kTextPart) {
        counted += appendPart(out, text.substr(0, kTextPart));
        text.remove_prefix(kTextPart);
        out.deliverIfLong();
    }
    counted += appendPart(out, text);
    // Many short texts grow a piece too: the captions of a long project list in a document's head.
    out.deliverIfLong();
    return counted;
}

void appendInParts(PieceText& out, std::string_view text) {
    while (text.size() > kTextPart) {
        out.append(text.substr(0, kTextPart));
        text.remove_prefix(kTextPart);
        out.deliverIfLong();
    }
    out.append(text);
    out.deliverIfLong();
}

// Plain bytes are gathered into runs and copied together. With '&' set to "&amp;", "a&b" appends
// "a", then "&amp;", and leaves runStart at 2 for the final "b".
std::uint64_t ByteTranslation::appendPart(std::string& out, std::string_view text) const {
    std::uint64_t counted = 0;
    std::size_t runStart = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (m_plain[byte])
            continue;
        out.append(text.data() + runStart, index - runStart);
        out.append(m_text[byte].data(), m_length[byte]);
        counted += m_counted[byte] ? 1 : 0;
        runStart = index + 1;
    }
    // The run after the last replaced byte is still pending here; it is the whole text if nothing
    // was replaced.
    out.append(text.data() + runStart, text.size() - runStart);
    return counted;
}

void replaceControlCharacters(ByteTranslation& translation) {
    for (unsigned byte = 0; byte < 0x20; ++byte)
        if (byte != '\t' && byte != '\n' && byte != '\r')
            translation.set(static_cast<unsigned char>(byte), kReplacementCharacter, true);
    replaceDeleteAndC1(translation);
}

void replaceDeleteAndC1(ByteTranslation& translation) {
    translation.set(0x7F, kReplacementCharacter, true);
    // A byte that maps to its own number is one the table leaves undefined: 0x81 is replaced, 0x80
    // keeps its translation.
    for (unsigned byte = 0x80; byte < 0xA0; ++byte)
        if (codePointOf(static_cast<unsigned char>(byte)) == byte)
            translation.set(static_cast<unsigned char>(byte), kReplacementCharacter, true);
}

ShownTime showTime(double value) {
    ShownTime time;
    std::int64_t instant = 0;
    time.length = formatTimestampTo(value, time.digits, instant);
    // Days before year 1 show the year 0000, days after 9999 a longer year.
    time.hasDate = time.length == 14 && std::memcmp(time.digits, "0000", 4) != 0;
    // Rounds milliseconds down, also below zero, where plain division would round towards zero: -1
    // gives -1, -1000 gives -1 and -1001 gives -2.
    time.second = instant >= 0 ? instant / 1000 : -((999 - instant) / 1000);
    return time;
}

std::size_t putDateTime(char* out, const ShownTime& time, char between) {
    if (!time.hasDate)
        return 0;
    char* cursor = putBytes(out, {time.digits, 4});
    const char* rest = time.digits + 4;
    const char separators[5] = {'-', '-', between, ':', ':'};
    // Each separator precedes two digits of the fourteen, so 4 + 5 x 3 gives the 19 bytes of
    // kDateTimeLength.
    for (std::size_t field = 0; field < 5; ++field) {
        *cursor++ = separators[field];
        cursor = putBytes(cursor, {rest + 2 * field, 2});
    }
    return static_cast<std::size_t>(cursor - out);
}

// `seconds` is set even when the result is false, so callers must test the result before using it.
bool shownDuration(const ShownTime& start, const ShownTime& end, std::int64_t& seconds) {
    seconds = end.second - start.second;
    return start.hasDate && end.hasDate;
}

namespace {

// Negating in unsigned arithmetic also covers the smallest 64-bit value, whose magnitude no
// std::int64_t can hold.
std::uint64_t magnitudeOf(std::int64_t number) {
    return number < 0 ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
}

// Needs room for 20 bytes, the digits of the largest 64-bit number.
char* putUnsigned(char* out, std::uint64_t number) {
    return std::to_chars(out, out + 20, number).ptr;
}

// Holds only for numbers below 100; putDuration() passes remainders of 60.
char* putTwo(char* out, std::uint64_t number) {
    *out++ = static_cast<char>('0' + number / 10);
    *out++ = static_cast<char>('0' + number % 10);
    return out;
}

} // namespace

char* putSignedNumber(char* out, std::int64_t number) {
    if (number < 0)
        *out++ = '-';
    return putUnsigned(out, magnitudeOf(number));
}

// The sign is written once and the fields come from the magnitude: -3725 gives "-1:02:05".
char* putDuration(char* out, std::int64_t seconds) {
    const std::uint64_t magnitude = magnitudeOf(seconds);
    if (seconds < 0)
        *out++ = '-';
    out = putUnsigned(out, magnitude / 3600);
    *out++ = ':';
    out = putTwo(out, magnitude / 60 % 60);
    *out++ = ':';
    return putTwo(out, magnitude % 60);
}

char* putHours(char* out, std::int64_t seconds, char decimalPoint) {
    // Millionths of an hour: seconds x 10^6 / 3600 = seconds x 2500 / 9, halves away from zero.
    const std::uint64_t scaled = magnitudeOf(seconds) * 2500;
    // A remainder of 5 or more out of 9 rounds up: one second is 2500 / 9 = 277 remainder 7, hence
    // 278 millionths.
    const std::uint64_t millionths = scaled / 9 + (scaled % 9 >= 5 ? 1 : 0);
    if (seconds < 0 && millionths != 0)
        *out++ = '-';
    out = putUnsigned(out, millionths / 1000000);
    *out++ = decimalPoint;
    char digits[6];
    std::uint64_t fraction = millionths % 1000000;
    // Filling from the last place keeps leading zeros: 278 becomes "000278".
    for (int place = 5; place >= 0; --place) {
        digits[place] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    return putBytes(out, {digits, 6});
}

void appendNumber(std::string& out, std::uint64_t number) {
    char digits[20];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// Project numbers count from 1, so the count itself is still valid: with three projects 3 is kept,
// while 4 and -1 give 0.
std::size_t documentDefaultProject(const Store& store) {
    return store.defaultProject > 0 &&
                   static_cast<std::size_t>(store.defaultProject) <= store.projectCount()
               ? static_cast<std::size_t>(store.defaultProject)
               : 0;
}

} // namespace kvconv
