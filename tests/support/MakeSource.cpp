// kvconv-make-source: the one program that makes source files for the scripts
// (seed corpus, benchmarks, screenshots), so that no script writes the source
// format by hand.
//   kvconv-make-source FILE < DESCRIPTION
//   kvconv-make-source signed FILE ENTRIES PROJECTS
//   kvconv-make-source generated FILE ENTRIES HIGHEST_PROJECT
//   kvconv-make-source legacy FILE RECORDS
// The last three write the generated large sources of SourceGenerator.h. A
// description has one field a line, written in that order; "#" begins a
// comment line, and TEXT is UTF-8, written as Windows-1252:
//   header [VERSION [FLAG]]     the six bytes of a signed file (default 1 0)
//   u32 NUMBER                  a count, as 4 bytes (decimal, 0x hex, or negative)
//   time TIME                   8 bytes: a day number (38000.375), a local time
//                               "YYYY-MM-DD hh:mm[:ss]", nan or inf
//   text TEXT                   the bytes of TEXT, without a length
//   hex HEX                     bytes given as hex digits
//   extra HEX                   the 4 bytes that later entries carry unread (default 00000000)
//   entry START END PROJECT [COMMENT]   a version-1 entry record
//   project [CAPTION]           a version-1 project record
//   legacy START END [COMMENT]  a 280-byte record of the older format
//   cut LENGTH                  keeps the first LENGTH bytes written so far
#include "SourceGenerator.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace kvconv::testsupport;

int usage() {
    std::fputs("usage: kvconv-make-source FILE < DESCRIPTION\n"
               "       kvconv-make-source signed FILE ENTRIES PROJECTS\n"
               "       kvconv-make-source generated FILE ENTRIES HIGHEST_PROJECT\n"
               "       kvconv-make-source legacy FILE RECORDS\n",
               stderr);
    return 64;
}

bool parseCount(const char* text, std::uint32_t limit, std::uint32_t& value) {
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || parsed > limit)
        return false;
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

// The first word of `rest`, taken off it.
std::string_view takeWord(std::string_view& rest) {
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const std::size_t end = rest.find(' ');
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    if (!rest.empty())
        rest.remove_prefix(1);
    return word;
}

std::optional<std::int64_t> parseNumber(std::string_view word) {
    const std::string text(word);
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (*end != '\0')
        return std::nullopt;
    return value;
}

// Days since 30 December 1899 of a local time "YYYY-MM-DD hh:mm[:ss]", from
// its whole seconds, as the application stores a time.
std::optional<double> parseDateTime(std::string_view date, std::string_view clock) {
    unsigned year = 0;
    unsigned month = 0;
    unsigned day = 0;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
    const std::string dateText(date);
    const std::string clockText(clock);
    char tail = 0;
    if (std::sscanf(dateText.c_str(), "%4u-%2u-%2u%c", &year, &month, &day, &tail) != 3)
        return std::nullopt;
    const int fields =
        std::sscanf(clockText.c_str(), "%2u:%2u:%2u%c", &hour, &minute, &second, &tail);
    if (fields != 2 && fields != 3)
        return std::nullopt;
    const std::chrono::year_month_day calendarDay{std::chrono::year(static_cast<int>(year)),
                                                  std::chrono::month(month), std::chrono::day(day)};
    if (!calendarDay.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    constexpr std::chrono::sys_days kEpoch = std::chrono::year_month_day{
        std::chrono::year(1899), std::chrono::December, std::chrono::day(30)};
    const std::int64_t days = (std::chrono::sys_days(calendarDay) - kEpoch).count();
    const std::int64_t seconds =
        days * 86400 + std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
    return static_cast<double>(seconds) / 86400;
}

// A time field: a day number, a local date and clock (two words), nan or inf.
std::optional<double> takeTime(std::string_view& rest) {
    const std::string_view word = takeWord(rest);
    if (word == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    if (word == "inf")
        return std::numeric_limits<double>::infinity();
    if (word.size() == 10 && word[4] == '-')
        return parseDateTime(word, takeWord(rest));
    const std::string text(word);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0')
        return std::nullopt;
    return value;
}

// The Windows-1252 byte of each code point from U+0080 to U+009F's places.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// UTF-8 text as Windows-1252 bytes; nothing for a character that has none.
std::optional<std::string> windows1252(std::string_view utf8) {
    std::string bytes;
    for (std::size_t index = 0; index < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[index]);
        std::uint32_t point = lead;
        std::size_t length = 1;
        if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            point = lead & 0x0F;
        } else if (lead >= 0xC0 && lead < 0xE0) {
            length = 2;
            point = lead & 0x1F;
        } else if (lead >= 0x80) {
            return std::nullopt; // no Windows-1252 character lies beyond U+FFFF
        }
        if (index + length > utf8.size())
            return std::nullopt;
        for (std::size_t next = 1; next < length; ++next)
            point = (point << 6) | (static_cast<unsigned char>(utf8[index + next]) & 0x3F);
        index += length;
        if (point < 0x80 || (point >= 0xA0 && point <= 0xFF)) {
            bytes.push_back(static_cast<char>(point));
            continue;
        }
        bool found = false;
        for (std::size_t place = 0; place < 32 && !found; ++place)
            if (kWindows1252High[place] != 0 && kWindows1252High[place] == point) {
                bytes.push_back(static_cast<char>(0x80 + place));
                found = true;
            }
        if (!found)
            return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> parseHex(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (std::size_t index = 0; index < hex.size(); index += 2) {
        const std::string pair(hex.substr(index, 2));
        char* end = nullptr;
        const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
        if (*end != '\0' || pair.find_first_of("+- ") != std::string::npos)
            return std::nullopt;
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

// One line of a description appended to `bytes`; false for a line it cannot take.
bool describe(std::string_view line, std::string& bytes, std::string& extra) {
    std::string_view rest = line;
    const std::string_view field = takeWord(rest);
    if (field.empty() || field[0] == '#')
        return true;
    if (field == "header") {
        const std::string_view version = takeWord(rest);
        const std::string_view flag = takeWord(rest);
        const auto versionNumber =
            version.empty() ? std::optional<std::int64_t>(1) : parseNumber(version);
        const auto flagNumber = flag.empty() ? std::optional<std::int64_t>(0) : parseNumber(flag);
        if (!versionNumber || !flagNumber || !rest.empty())
            return false;
        bytes += signedHeader(static_cast<std::uint8_t>(*versionNumber),
                              static_cast<std::uint8_t>(*flagNumber));
        return true;
    }
    if (field == "u32") {
        const auto number = parseNumber(takeWord(rest));
        if (!number || !rest.empty())
            return false;
        appendUInt32(bytes, static_cast<std::uint32_t>(*number));
        return true;
    }
    if (field == "time") {
        const auto time = takeTime(rest);
        if (!time || !rest.empty())
            return false;
        appendDouble(bytes, *time);
        return true;
    }
    if (field == "text" || field == "project") {
        const auto text = windows1252(rest);
        if (!text)
            return false;
        if (field == "project")
            bytes += projectRecord(*text);
        else
            bytes += *text;
        return true;
    }
    if (field == "hex" || field == "extra") {
        const auto hex = parseHex(takeWord(rest));
        if (!hex || !rest.empty() || (field == "extra" && hex->size() != 4))
            return false;
        if (field == "extra")
            extra = *hex;
        else
            bytes += *hex;
        return true;
    }
    if (field == "entry" || field == "legacy") {
        const auto start = takeTime(rest);
        const auto end = takeTime(rest);
        const auto project = field == "entry" ? parseNumber(takeWord(rest)) : std::int64_t(0);
        const auto comment = windows1252(rest);
        if (!start || !end || !project || !comment)
            return false;
        if (field == "legacy") {
            if (comment->size() > 255)
                return false;
            bytes += legacyRecord({*start, *end, *comment, 0, 0});
            return true;
        }
        appendDouble(bytes, *start);
        appendDouble(bytes, *end);
        appendInt32(bytes, static_cast<std::int32_t>(*project));
        bytes += extra;
        appendInt32(bytes, static_cast<std::int32_t>(comment->size()));
        bytes += *comment;
        return true;
    }
    if (field == "cut") {
        const auto length = parseNumber(takeWord(rest));
        if (!length || *length < 0 || static_cast<std::uint64_t>(*length) > bytes.size() ||
            !rest.empty())
            return false;
        bytes.resize(static_cast<std::size_t>(*length));
        return true;
    }
    return false;
}

int describedSource(const char* path) {
    std::string bytes;
    std::string extra(4, '\0');
    std::string line;
    for (unsigned number = 1; std::getline(std::cin, line); ++number) {
        if (!describe(line, bytes, extra)) {
            std::fprintf(stderr, "kvconv-make-source: line %u cannot be taken: %s\n", number,
                         line.c_str());
            return 65;
        }
    }
    return writeGeneratedFile(path, bytes) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2)
        return describedSource(argv[1]);
    if (argc < 4)
        return usage();
    const std::string_view kind = argv[1];
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::string bytes;
    if (kind == "signed" && argc == 5 && parseCount(argv[3], UINT32_MAX, first) &&
        parseCount(argv[4], INT32_MAX, second)) {
        bytes = generatedSignedFile(first, second);
    } else if (kind == "generated" && argc == 5 && parseCount(argv[3], UINT32_MAX, first) &&
               parseCount(argv[4], INT32_MAX, second) && first > 0) {
        bytes = generatedCaptionsFile(first, static_cast<std::int32_t>(second));
    } else if (kind == "legacy" && argc == 4 && parseCount(argv[3], UINT32_MAX, first)) {
        bytes = generatedLegacyFile(first);
    } else {
        return usage();
    }
    return writeGeneratedFile(argv[2], bytes) ? 0 : 1;
}
